#include "app/DwfLayerFix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "log/Messages.h"

namespace {

const char kHeader[] = "(DWF V00.55)";

// Writes the bytes to a temporary file beside the path and renames it over the path (a device,
// pipe or link at the path is written through instead).
bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  if (!CanReplaceByRename(path)) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
  }
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; give it the rights a newly created file would have (or
  // those of the file it replaces).
  struct stat existing;
  mode_t mode;
  if (::stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ok = ::fchmod(fd, mode) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace

bool FixDwfLayerNames(const char* inputPath, const char* outputPath, bool overwrite, bool quiet) {
  const std::string input = inputPath ? inputPath : "";
  const std::string output = outputPath ? outputPath : "";
  std::ifstream in(input, std::ios::binary);
  if (!in.is_open()) {
    PrintMessage("Could not open input DWF file", input);
    return false;
  }
  if (!overwrite && fileExists(output, false)) {
    PrintMessage("Output File Exists but -over[write] parameter was not defined");
    PrintMessage("Program terminating");
    return false;
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (content.rfind(kHeader, 0) != 0) return false;

  bool changed = false;
  size_t p = content.find("(Layer");
  while (p != std::string::npos) {
    size_t q = content.find(')', p);
    std::string entry = content.substr(p, q == std::string::npos ? std::string::npos : q - p + 1);
    std::vector<std::string> pieces;
    SplitQuoted(pieces, entry, " ");
    if (pieces.size() == 3 && pieces[2] == "'')") {
      std::string renamed = entry;
      // The empty name '' becomes the layer number, still between its quotes.
      ReplaceAll(renamed, "''", "'" + pieces[1] + "'");
      if (renamed != entry) {
        ReplaceAll(content, entry, renamed);
        if (!quiet) WriteStdoutLine("Replacing \"" + entry + "\" with \"" + renamed + "\"");
        changed = true;
      }
    }
    p = content.find("(Layer", p + 1);
  }
  if (!changed) return false;
  if (!ReplaceFileContents(output, content)) {
    PrintMessage("Could not open output DWF file", output);
    return false;
  }
  return true;
}
