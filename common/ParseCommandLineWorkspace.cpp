// The workspace file: external-reference folders appended to the store's XrefPath.
#include <fstream>

#include "common/CommonRoutines.h"
#include "common/ParseCommandLine.h"

// Appends a folder for each marked line to XrefPath, in file order. A missing name or an unopened
// file gives 0, reading through to the end gives 1.
int CParseCommandLine::ReadWorkspaceFile() {
  if (WorkspaceFileName.isEmpty()) return 0;

  std::string server = ToAsciiString(ServerPath, L"\\u", L"");
  // The marker replaced below includes its own backslash, so the server path must end in a
  // separator: "C:/srv" turns "MS_RFDIR > (your server path)\refs" into "C:/srv/refs".
  if (!server.empty() && server.back() != '\\' && server.back() != '/') server += '/';

  OdString fileName = WorkspaceFile();
  std::string name = ToAsciiString(fileName, L"\\u", L"");
  std::string path = DecodeToUtf8(fileName);
  std::ifstream in;
  if (IsRegularFile(path)) in.open(path);
  if (!in.is_open()) {
    PrintMessage("Error Opening Workspace File", name);
    return 0;
  }

  static const std::string kServerMarker = "MS_RFDIR > (your server path)\\";
  static const std::string kMarker = "MS_RFDIR > ";
  std::string line;
  while (std::getline(in, line)) {
    // Files written on Windows end their lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first blank line ends the reading; folders appended before it stay in XrefPath.
    if (line.empty()) return 0;
    if (line[0] == '#') continue;
    // Tested before kMarker, which is the beginning of this marker and would otherwise match
    // first, leaving "(your server path)\" in the folder.
    size_t at = line.rfind(kServerMarker);
    if (at != std::string::npos) {
      if (server.empty()) {
        PrintMessage("Server Path Not Defined");
        continue;
      }
      line.replace(at, kServerMarker.size(), server);
    } else if ((at = line.rfind(kMarker)) != std::string::npos) {
      line.erase(at, kMarker.size());
    } else {
      continue;
    }
    XrefPath += L";";
    XrefPath += ToWide(line);
    VerboseMessage("Add to XREF Path", line);
  }
  if (in.bad()) PrintMessage("Error while reading workspace file", name);
  return 1;
}
