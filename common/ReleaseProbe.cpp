#include "common/ReleaseProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "log/Messages.h"

namespace {

struct Release {
  const char* marker;
  const char* name;
  int code;
};

const Release kReleases[] = {
    {"AC1003", "AutoCAD Release 2.22", 8},
    {"AC1004", "AutoCAD Release 9", 9},
    {"AC1006", "AutoCAD Release 10", 10},
    {"AC1009", "AutoCAD Release 11/12", 11},
    {"AC1012", "AutoCAD Release 13", 13},
    {"AC1014", "AutoCAD Release 14", 14},
    {"AC1015", "AutoCAD 2000/2000i/2002", 2000},
    {"AC1018", "AutoCAD 2004/2005/2006", 2004},
    {"AC1021", "AutoCAD 2007/2008/2009", 2007},
    {"AC1024", "AutoCAD 2010/2011/2012", 2010},
    {"AC1027", "AutoCAD 2013/2014/2015/2016/2017", 2013},
    {"AC1032", "AutoCAD 2018/2019/2020/2021/2022/2023", 2018},
};

// A DXF file that names no release but is made of sections is taken as the oldest release.
const char* const kOldestDxfMarker = "AC1003";

const char kBinaryDxfSentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // followed by a zero byte
constexpr size_t kSentinelLength = 22;
// How much of a file the probe reads: the header section of any real drawing lies within it.
constexpr size_t kProbedPrefix = size_t{1} << 20;

std::string TrimmedUpper(std::string line) {
  size_t first = line.find_first_not_of(" \t\r\n");
  size_t last = line.find_last_not_of(" \t\r\n");
  line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
  MakeUpper(line);
  return line;
}

// The bytes that follow a group code's value in binary DXF, by the code's value type. 0 means a
// zero-terminated string, -1 a binary chunk with a length byte in front.
int BinaryValueSize(int code) {
  if ((code >= 0 && code <= 9) || (code >= 100 && code <= 109) || (code >= 300 && code <= 309) ||
      (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || (code >= 410 && code <= 419) ||
      (code >= 430 && code <= 439) || (code >= 470 && code <= 481) || code == 999 ||
      (code >= 1000 && code <= 1003) || (code >= 1005 && code <= 1009))
    return 0;
  if ((code >= 310 && code <= 319) || code == 1004) return -1;
  if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
      (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
    return 8;
  if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
      (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070))
    return 2;
  if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
    return 4;
  if (code >= 160 && code <= 169) return 8;
  if (code >= 290 && code <= 299) return 1;
  return 0;  // an unknown code: read as text
}

// Reads group codes and values of a binary DXF file.
class BinaryDxfReader {
 public:
  explicit BinaryDxfReader(std::istream& in) : in_(in) {}

  // Decides the width of the group codes from the first group (0, "SECTION").
  bool Start() {
    int a = in_.get(), b = in_.peek();
    if (a != 0) return false;
    wideCodes_ = b == 0;
    if (wideCodes_) in_.get();
    return ReadString(value_) && value_ == "SECTION";
  }

  // The next group code with its value when it is text; false at the end or on bad data.
  bool Next(int& code, std::string& text) {
    text.clear();
    if (wideCodes_) {
      int lo = in_.get(), hi = in_.get();
      if (!in_) return false;
      code = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    } else {
      int c = in_.get();
      if (!in_) return false;
      code = c;
      if (c == 255) {  // an escaped code of two bytes
        int lo = in_.get(), hi = in_.get();
        if (!in_) return false;
        code = lo | (hi << 8);
      }
    }
    int size = BinaryValueSize(code);
    if (size == 0) return ReadString(text);
    if (size < 0) {
      int length = in_.get();
      if (!in_) return false;
      in_.ignore(length);
      return static_cast<bool>(in_);
    }
    in_.ignore(size);
    return static_cast<bool>(in_);
  }

 private:
  bool ReadString(std::string& out) {
    out.clear();
    int c;
    while ((c = in_.get()) != std::char_traits<char>::eof()) {
      if (c == 0) return true;
      if (out.size() > 65536) return false;  // not a DXF string
      out += static_cast<char>(c);
    }
    return false;
  }

  std::istream& in_;
  bool wideCodes_ = true;
  std::string value_;
};

// $ACADVER of a binary DXF file; sections tells whether the file starts with a section.
std::string BinaryDxfMarker(std::istream& in, bool& sections) {
  BinaryDxfReader reader(in);
  sections = reader.Start();
  if (!sections) return std::string();
  int code;
  std::string text;
  while (reader.Next(code, text)) {
    if (code == 9 && TrimmedUpper(text) == "$ACADVER") {
      if (reader.Next(code, text)) return TrimmedUpper(text);
      return std::string();
    }
    if (code == 0 && text == "ENDSEC") break;  // the header is the first section
  }
  return std::string();
}

// Whether a text DXF file starts with the group 0 "SECTION" (comment groups 999 skipped).
bool TextDxfStartsWithSection(std::istream& in) {
  std::string code, value;
  bool first = true;
  while (std::getline(in, code)) {
    std::string c = TrimmedUpper(code);
    if (first && c.rfind("\xEF\xBB\xBF", 0) == 0) c = TrimmedUpper(c.substr(3));
    first = false;
    if (c.empty()) continue;
    if (!std::getline(in, value)) return false;
    if (c == "999") continue;
    return c == "0" && TrimmedUpper(value) == "SECTION";
  }
  return false;
}

// $ACADVER of a text DXF file, read line by line (the name in any letter case).
std::string TextDxfMarker(std::istream& in, bool& sections) {
  sections = TextDxfStartsWithSection(in);
  in.clear();
  in.seekg(0);
  std::string line;
  while (std::getline(in, line)) {
    std::string upper = line;
    MakeUpper(upper);
    if (upper.find("$ACADVER") != std::string::npos) {
      std::string codeLine, value;
      if (!std::getline(in, codeLine) || !std::getline(in, value)) return std::string();
      MakeUpper(value);
      return value;
    }
    if (TrimmedUpper(line) == "ENDSEC") break;  // the header is the first section
  }
  return std::string();
}

}  // namespace

int CheckDwgVersion(const OdString& fileName) {
  std::string marker;
  return DetectDwgVersion(DecodeToUtf8(fileName), marker);
}

int DetectDwgVersion(const std::string& fileName, std::string& marker) {
  marker.clear();
  std::string ext = RightString(fileName, 3);
  MakeLower(ext);
  if (ext != "dwg" && ext != "dxf") return kProbeNotDwgOrDxfName;

  // Only the head of the file is read: the release is in its first section, and a file without
  // end (a device, a huge sparse file) must not be read whole. Opened without waiting, and read
  // only when it is a regular file (a FIFO or a device never ends, or never begins).
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A run that ends here must say why: the file is missing or cannot be read.
    PrintMessage("Unable to open file", fileName + " (" + std::strerror(errno) + ")");
    return kProbeCannotOpen;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    PrintMessage("Input File is not a regular file", fileName);
    return kProbeCannotOpen;
  }
  std::string head(kProbedPrefix, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  head.resize(got);
  std::istringstream in(head);
  if (ext == "dwg") {
    char bytes[6];
    in.read(bytes, sizeof(bytes));
    marker.assign(bytes, static_cast<size_t>(in.gcount()));
  } else {
    char head[kSentinelLength] = {};
    in.read(head, kSentinelLength);
    bool binary = in.gcount() == static_cast<std::streamsize>(kSentinelLength) &&
                  std::memcmp(head, kBinaryDxfSentinel, kSentinelLength) == 0;
    if (!binary) {
      in.clear();
      in.seekg(0);
    }
    bool sections = false;
    marker = binary ? BinaryDxfMarker(in, sections) : TextDxfMarker(in, sections);
    if (marker.empty() && sections) marker = kOldestDxfMarker;
  }

  // DWG files are read from R13 on; the older organisation of DWG files is not.
  const bool olderDwg = ext == "dwg" && (marker.rfind("AC1.", 0) == 0 || marker.rfind("AC2.", 0) == 0 ||
                                         (marker.rfind("AC10", 0) == 0 && marker.size() == 6 && marker < "AC1012"));
  if (olderDwg) {
    PrintMessage("DWG files of releases before R13 are not supported", marker);
    return kProbeUnsupported;
  }
  for (const auto& r : kReleases) {
    if (marker.find(r.marker) != std::string::npos) {
      VerboseMessage(r.name);
      return r.code;
    }
  }
  if (marker.find("AC10") != std::string::npos)
    PrintMessage("Unsupported AutoCAD Version: ", marker);
  else
    PrintMessage("Input File is not a DWG File", fileName);
  return kProbeUnsupported;
}
