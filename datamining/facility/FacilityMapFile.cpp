// Reading the facility map file with the fast C++ CSV parser's line reader and its quoted-field
// rules (";" between fields, '"' around a field, a doubled quote inside one).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-truncation"
#include <libfccp/csv.h>
#pragma GCC diagnostic pop

#include "datamining/facility/FacilityMapFile.h"

#include "common/FileRoutines.h"
#include "common/TextConversions.h"
#include "log/Messages.h"

namespace {

using FieldRules = io::double_quote_escape<';', '"'>;

// The first `wanted` fields of a line (fewer when the line has fewer); the line is changed in
// place. Throws the reader's error for a quote that is not closed.
std::vector<std::string> SplitFields(char* line, size_t wanted) {
  std::vector<std::string> fields;
  while (line && fields.size() < wanted) {
    char* begin = line;
    char* end = begin + (FieldRules::find_next_column_end(begin) - begin);
    line = *end == '\0' ? nullptr : end + 1;
    *end = '\0';
    FieldRules::unescape(begin, end);
    fields.emplace_back(begin, end);
  }
  return fields;
}

std::string FolderOf(const std::string& path) {
  std::string folder, name, extension;
  SplitPath(path, folder, name, extension);
  return folder;
}

// The map file's name in a folder as SplitPath gives it (with its separator, or empty).
std::string InFolder(const std::string& folder) {
  if (folder.empty()) return kFacilityMapFileName;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + kFacilityMapFileName;
}

}  // namespace

std::vector<std::string> FacilityMapFileCandidates(const OdString& parameterFile, const OdString& foundParameterFile,
                                                   const std::string& jsonParameters) {
  std::vector<std::string> candidates;
  auto add = [&](const std::string& path) {
    for (const std::string& known : candidates)
      if (known == path) return;
    candidates.push_back(path);
  };
  add(InFolder(FolderOf(DecodeToUtf8(parameterFile))));
  if (!foundParameterFile.isEmpty()) add(InFolder(FolderOf(DecodeToUtf8(foundParameterFile))));
  // An inline document has no folder.
  const size_t start = jsonParameters.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && jsonParameters[start] != '{') add(InFolder(FolderOf(jsonParameters)));
  return candidates;
}

bool ReadFacilityMapFile(const std::string& path, std::map<OdString, OdString>& entries) {
  if (!IsFile(path)) return false;
  if (GetFileSize(path) > kLargestFacilityMapFile) {
    PrintMessage("QuorvadataAcadEx.map.CFG is too large", path);
    return false;
  }
  try {
    io::LineReader reader(path);
    while (char* line = reader.next_line()) {
      std::vector<std::string> fields;
      try {
        fields = SplitFields(line, 4);
      } catch (const io::error::base&) {
        PrintMessage("Malformed row in QuorvadataAcadEx.map.CFG, line", static_cast<int>(reader.get_file_line()));
        continue;
      }
      if (fields.size() < 4 || fields[2].empty() || fields[3].empty()) continue;
      const std::string key = fields[2].substr(0, fields[2].find(','));
      entries.emplace(DecodeUnicodeEscapes(key), DecodeUnicodeEscapes(fields[3]));
    }
  } catch (const io::error::can_not_open_file&) {
    return false;
  } catch (const std::exception& error) {
    PrintMessage("Error reading QuorvadataAcadEx.map.CFG", error.what());
  }
  return true;
}
