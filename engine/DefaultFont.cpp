// The default TrueType font and big font by the drawing's code page, from the code-page map file
// "kv_codepage_map.csv" in the working folder or from the built-in table.
// The reader copies file names into fixed buffers on purpose (cut at their limit).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-truncation"
#include <libfccp/csv.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "engine/Kv2017.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "log/Messages.h"
#include "translate/TransDatabase.h"

// Names of the kit's code pages by id, and the default font of each.
const std::array<std::string, 46> CodePageNames = {
    "CP_UNDEFINED", "CP_ASCII",     "CP_8859_1",    "CP_8859_2",    "CP_8859_3",    "CP_8859_4",
    "CP_8859_5",    "CP_8859_6",    "CP_8859_7",    "CP_8859_8",    "CP_8859_9",    "CP_DOS437",
    "CP_DOS850",    "CP_DOS852",    "CP_DOS855",    "CP_DOS857",    "CP_DOS860",    "CP_DOS861",
    "CP_DOS863",    "CP_DOS864",    "CP_DOS865",    "CP_DOS869",    "CP_DOS932",    "CP_MACINTOSH",
    "CP_BIG5",      "CP_KSC5601",   "CP_JOHAB",     "CP_DOS866",    "CP_ANSI_1250", "CP_ANSI_1251",
    "CP_ANSI_1252", "CP_GB2312",    "CP_ANSI_1253", "CP_ANSI_1254", "CP_ANSI_1255", "CP_ANSI_1256",
    "CP_ANSI_1257", "CP_ANSI_874",  "CP_ANSI_932",  "CP_ANSI_936",  "CP_ANSI_949",  "CP_ANSI_950",
    "CP_ANSI_1361", "CP_ANSI_1200", "CP_ANSI_1258", "CP_UTF_8"};

namespace {

const char* const kBuiltInFonts[46] = {
    "",              "arial",         "arial",         "arial",         "arial",         "arial",
    "arial",         "arial",         "arial",         "arial",         "arial",         "arial",
    "arial",         "arial",         "arial unicode", "arial",         "arial unicode", "arial unicode",
    "arial unicode", "simplified arabic", "arial unicode", "arial unicode", "ms gothic",  "arial",
    "simsun",        "nanum gothic",  "batang",        "arial unicode", "arial unicode", "arial unicode",
    "arial",         "simsun",        "arial unicode", "arial unicode", "david",         "arabic",
    "arial unicode", "norasi",        "ms gothic",     "simsun",        "batang",        "batang",
    "batang",        "arial",         "calibri",       "arial"};

std::array<std::pair<std::string, std::string>, 46> BuildFontTable() {
  std::array<std::pair<std::string, std::string>, 46> table;
  for (size_t i = 0; i < table.size(); ++i) table[i] = {CodePageNames[i], kBuiltInFonts[i]};
  return table;
}

void RemoveQuotes(std::string& text) { text.erase(std::remove(text.begin(), text.end(), '"'), text.end()); }

// The font the map file gives for the code page; false when the file names none for it. A file
// the reader cannot accept is reported and gives none.
bool MapFileFont(const char* fileName, const std::string& codePage, std::string& font) {
  try {
    io::CSVReader<2> reader(fileName);
    reader.read_header(io::ignore_extra_column, "codepage", "font");
    std::string page, name;
    while (reader.read_row(page, name)) {
      RemoveQuotes(page);
      RemoveQuotes(name);
      if (EqualsNoCase(page, codePage)) {
        font = name;
        return true;
      }
    }
  } catch (const std::exception& error) {
    PrintMessage("Error reading kv_codepage_map.csv", error.what());
  }
  return false;
}

}  // namespace

const std::array<std::pair<std::string, std::string>, 46> DefaultFontByCodePage = BuildFontTable();
const int WideCodePageIds[21] = {14, 19, 21, 22, 24, 25, 26, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44};
// The code-page map file, read from the working folder.
const char* CodePageMapFile = "kv_codepage_map.csv";

int CKv2017::DefineDefaultFont() {
  TraceScope trace("DefineDefaultFont");
  if (m_kit.Database.isNull()) return 0;
  const int id = static_cast<int>(m_kit.Database->getDWGCODEPAGE());
  if (id >= 1 && id <= 45) {
    if (m_defaultFont.iCompare("Arial") == 0 || m_defaultFont.isEmpty()) {
      const std::string& name = CodePageNames[static_cast<size_t>(id)];
      VerboseMessage("CodePage", name);
      const OdString builtIn(DefaultFontByCodePage[static_cast<size_t>(id)].second.c_str());
      std::string mapped;
      if (fileExists(CodePageMapFile, false) && MapFileFont(CodePageMapFile, name, mapped))
        SetDefaultFont(OdString(mapped.c_str()));
      else
        SetDefaultFont(builtIn);
    }
    if (m_defaultBigFont.isEmpty()) {
      switch (id) {
        case 22: case 38: m_defaultBigFont = L"bigfont.shx"; break;
        case 24: case 31: case 39: m_defaultBigFont = L"hztxt.shx"; break;
        case 40: case 42: m_defaultBigFont = L"hgtxt.shx"; break;
        case 41: m_defaultBigFont = L"china.shx"; break;
        default: break;
      }
    }
  }
  if (IsInArray(id, WideCodePageIds, 21)) DrawingCodePageIsWide = true;
  return 0;
}
