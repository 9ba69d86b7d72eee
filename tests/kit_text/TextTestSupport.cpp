/*
 * Builds synthetic SHX fonts in memory, finds installed fonts, and writes temporary files and runs
 * Python scripts for the text tests. Both font builders collect numbered byte records with the
 * header as record 0, then write signature, counts, index and record bodies through the
 * little-endian helpers. The box font is made by one of these builders, loaded from memory and
 * cached, and the box style carries it. Temporary files, scripts and their output share one
 * directory that is made on first use.
 */
#include "tests/kit_text/TextTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit/text/OdFontServices.h"
#include "kit/text/OdKnownFonts.h"

extern char** environ;

namespace {
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}
// Low byte first, so 258 becomes 02 01; bits above the lower sixteen are dropped.
void put16(std::vector<unsigned char>& out, int v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<unsigned char>& out, unsigned v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}
// mkdtemp writes the chosen name over the six X characters in place, so tmpl holds the real path
// afterwards. The static keeps later calls in the same directory; if none can be made, /tmp itself
// serves.
std::string tempDir() {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kv_text_test_XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
  }
  return dir;
}
}  // namespace

std::string samplesDir() { return kvtest::SamplesDir(); }

std::string dejaVuFont(const char* fileName) {
  std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + fileName;
  return exists(path) ? path : std::string();
}

// The number of the last shape is written as the end of the range, so pass the shapes in ascending
// order.
std::vector<unsigned char> makeShapesFont(int above, int below, int mode,
                                          const std::vector<std::pair<int, std::vector<int>>>& shapes) {
  std::vector<std::pair<int, std::vector<unsigned char>>> records;
  std::vector<unsigned char> header = {'T', 'E', 'S', 'T', 0, static_cast<unsigned char>(above),
                                       static_cast<unsigned char>(below), static_cast<unsigned char>(mode), 0};
  records.emplace_back(0, header);
  for (const auto& [number, codes] : shapes) {
    std::vector<unsigned char> rec = {0};  // empty name
    // The mask turns negative steps into two's complement bytes: -4 becomes 252.
    for (int c : codes) rec.push_back(static_cast<unsigned char>(c & 0xFF));
    rec.push_back(0);
    records.emplace_back(number, rec);
  }
  std::string sig = "AutoCAD-86 shapes 1.0\r\n\x1a";
  std::vector<unsigned char> out(sig.begin(), sig.end());
  put16(out, records.front().first);
  put16(out, records.back().first);
  put16(out, static_cast<int>(records.size()));
  for (const auto& r : records) {
    put16(out, r.first);
    // The length counts the empty name's 0 and the closing 0: the codes 2, 8, 6, 0 make a record
    // of 6 bytes.
    put16(out, static_cast<int>(r.second.size()));
  }
  for (const auto& r : records) out.insert(out.end(), r.second.begin(), r.second.end());
  out.push_back('E');
  out.push_back('O');
  out.push_back('F');
  return out;
}

std::vector<unsigned char> makeBigFont(int above, const std::vector<std::pair<int, int>>& leadRanges,
                                       const std::vector<std::pair<int, std::vector<int>>>& shapes) {
  std::vector<std::pair<int, std::vector<unsigned char>>> records;
  records.emplace_back(0, std::vector<unsigned char>{'B', 'I', 'G', 0, static_cast<unsigned char>(above), 0, 0, 0, 0});
  for (const auto& [number, codes] : shapes) {
    std::vector<unsigned char> rec = {0};
    for (int c : codes) rec.push_back(static_cast<unsigned char>(c & 0xFF));
    rec.push_back(0);
    records.emplace_back(number, rec);
  }
  std::string sig = "AutoCAD-86 bigfont 1.0\r\n\x1a";
  std::vector<unsigned char> out(sig.begin(), sig.end());
  put16(out, 8);
  put16(out, static_cast<int>(records.size()));
  put16(out, static_cast<int>(leadRanges.size()));
  for (const auto& r : leadRanges) {
    put16(out, r.first);
    put16(out, r.second);
  }
  // An index entry takes 2 + 2 + 4 = 8 bytes, so the first body starts right behind the whole
  // index. The 9 header bytes then put the second body 9 further on.
  size_t offset = out.size() + records.size() * 8;
  for (const auto& r : records) {
    put16(out, r.first);
    put16(out, static_cast<int>(r.second.size()));
    put32(out, static_cast<unsigned>(offset));
    offset += r.second.size();
  }
  for (const auto& r : records) out.insert(out.end(), r.second.begin(), r.second.end());
  return out;
}

std::string writeTempFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = tempDir() + "/" + name;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string runPython(const std::string& script, const std::vector<std::string>& args) {
  std::string scriptPath = tempDir() + "/script.py";
  std::string outPath = tempDir() + "/script.out";
  {
    // The inner scope closes the stream, so the script is fully written before the child starts.
    std::ofstream f(scriptPath);
    f << script;
  }
  std::vector<std::string> argv = {"/usr/bin/python3", scriptPath};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers refer to the strings in argv, which must not change until the spawn is done.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to a file, not a pipe, so waiting for the child cannot block on a full pipe.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::string();
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A signal or a non-zero exit code discards whatever the script printed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::string();
  std::ifstream in(outPath);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool haveWindowsFontMetrics() {
  for (const wchar_t* family : {L"Arial", L"Times New Roman", L"Courier New"}) {
    OdFontPtr font = odFontServices()->matchTrueTypeFont(family);
    if (font.isNull()) return false;
    if (font->getFamilyName().iCompare(family) != 0 && odStandInCapHeight(family, false, false, font->getFamilyName()) == 0)
      return false;
  }
  return true;
}

bool haveEzdxf() { return kvtest::HaveEzdxf(); }

OdShxFontPtr boxFont() {
  static OdShxFontPtr font;
  if (font.isNull()) {
    // Code 8 moves by the next two numbers, 2 lifts the pen and 1 lowers it. "g" goes to (0,-2)
    // with the pen up, draws to (4,4), then moves by (2,-4) to end at (6,0), the start of the next
    // cell.
    auto bytes = makeShapesFont(6, 2, 0,
                                {{32, {2, 8, 6, 0}},
                                 {63, {2, 8, 6, 0}},
                                 {65, {8, 4, 0, 8, 0, 6, 8, -4, 0, 8, 0, -6, 2, 8, 6, 0}},
                                 {103, {2, 8, 0, -2, 1, 8, 4, 6, 2, 8, 2, -4}}});
    font = OdShxFont::loadFromMemory(bytes.data(), bytes.size(), L"box.shx");
  }
  return font;
}

OdGiTextStyle boxStyle() {
  OdGiTextStyle style;
  style.setFileName(L"box.shx");
  // The font comes from memory, so box.shx is just a name here.
  style.setLoadedFont(boxFont());
  style.setPreLoaded(true);
  return style;
}
