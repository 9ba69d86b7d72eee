// JSON report helpers of the data-mining modes.
#include "datamining/JsonReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "log/Messages.h"

namespace {

// The length of the UTF-8 sequence starting at i, or 0 when the bytes there are no valid one.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  // The byte is made unsigned because a plain char may be negative from 0x80 up, which would upset
  // the comparisons.
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  unsigned minimum = 0;
  unsigned code = 0;
  if (c < 0x80) return 1;
  // The lead byte gives the length, its payload bits and the smallest code that needs that length.
  // For C3 A9 the code starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  if ((c & 0xE0) == 0xC0) { length = 2; minimum = 0x80; code = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { length = 3; minimum = 0x800; code = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { length = 4; minimum = 0x10000; code = c & 0x07; }
  else return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, codes beyond Unicode and surrogate halves. C0 80, for example, decodes
  // to 0, below the minimum of 0x80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

int SeparatorPosition(const OdString& name) {
  const int slash = name.reverseFind(L'/');
  const int backslash = name.reverseFind(L'\\');
  return slash > backslash ? slash : backslash;
}

}  // namespace

std::string EscapeJsonText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t length = Utf8SequenceLength(utf8, i);
    // A lone E9 becomes C3 A9, so the output is valid UTF-8 whatever the input. Only one byte is
    // consumed, and the next is tested as a new start.
    if (length == 0) {
      // A stray byte: the Latin-1 character of that byte.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(utf8, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        // The escape takes six characters and the terminator, which fits the buffer of eight.
        if (c < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof(buffer), "\\u%04X", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out;
}

std::string JsonString(const std::string& utf8) { return "\"" + EscapeJsonText(utf8) + "\""; }

std::string JsonString(const OdString& text) { return JsonString(OdStringToUtf8(text)); }

// Default stream formatting keeps six significant digits: 12.5 stays 12.5, and 1234.5678 becomes
// 1234.57.
std::string JsonNumber(double value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

OdString FinalExtension(const OdString& name) {
  const int dot = name.reverseFind(L'.');
  // A dot before the last separator belongs to a folder, so "a.b/plan" has no extension.
  // "plan.dwg" gives "dwg", without the dot.
  if (dot < 0 || dot < SeparatorPosition(name)) return OdString();
  return name.mid(dot + 1);
}

OdString ReplaceFinalExtension(const OdString& name, const OdString& replacement) {
  const int dot = name.reverseFind(L'.');
  // The old dot is cut off with the extension, so the replacement must bring its own. A name
  // without an extension simply gets it appended.
  if (dot < 0 || dot < SeparatorPosition(name)) return name + replacement;
  return name.left(dot) + replacement;
}

// Writes to a temporary file and renames it over the target, so an earlier report stays whole
// until the new one is complete. The temporary file lies in the same folder because rename cannot
// cross file systems.
bool WriteReportFile(const OdString& name, const std::string& text) {
  const std::string path = DecodeToUtf8(name);
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  bool written = descriptor >= 0;
  if (written) {
    size_t done = 0;
    while (written && done < text.size()) {
      const ssize_t n = ::write(descriptor, text.data() + done, text.size() - done);
      // An interrupted write is tried again, and a short one continues from done. A result of 0
      // counts as failure, which keeps the loop from running forever.
      if (n < 0 && errno == EINTR) continue;
      written = n > 0;
      if (written) done += static_cast<size_t>(n);
    }
    // The report gets the permissions of any file the program creates.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp creates the file for its owner alone; with a mask of 022 this makes it 0644. The
    // call stands before "&& written" here and in the next line, so that the descriptor is closed
    // even after a failed write.
    written = ::fchmod(descriptor, 0666 & ~mask) == 0 && written;
    written = ::close(descriptor) == 0 && written;
    written = written && std::rename(temporary.c_str(), path.c_str()) == 0;
  }
  // Saved before std::remove, which may change errno.
  const int reason = errno;
  if (descriptor >= 0 && !written) std::remove(temporary.c_str());
  if (!written) PrintMessage("Unable to write report", path + " (" + std::strerror(reason) + ")");
  return written;
}

bool WriteReportFile(const OdString& name, const std::function<void(std::ostream&)>& write) {
  const std::string path = DecodeToUtf8(name);
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  bool written = descriptor >= 0;
  int reason = errno;
  if (written) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    written = ::fchmod(descriptor, 0666 & ~mask) == 0;
    ::close(descriptor);
    if (written) {
      // The callback needs a stream, so the file is opened again by name. The descriptor served
      // only to create it and set its permissions.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      write(out);
      // Buffered output may fail only when it reaches the file, so it is flushed before the state
      // is tested, and the state is tested again after closing.
      out.flush();
      written = out.good();
      out.close();
      written = written && !out.fail();
    }
    // A stream failure need not set errno, so EIO stands in when it is 0.
    if (!written) reason = errno ? errno : EIO;
    written = written && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
      reason = errno ? errno : reason;
      std::remove(temporary.c_str());
    }
  }
  if (!written) PrintMessage("Unable to write report", path + " (" + std::strerror(reason) + ")");
  return written;
}
