// Splitting DXF bytes into groups: the ASCII form (a code line, a value line) and the binary
// form (little-endian codes and values after the binary sentinel).
#pragma once

#include <charconv>
#include <cstring>

#include "kit/db/DbDxfFiler.h"
#include "kit/kernel/OdError.h"

class OdDxfTokenizer {
 public:
  static constexpr size_t kSentinelSize = 22;
  static bool hasBinarySentinel(const char* data, size_t size) {
    return size >= kSentinelSize && std::memcmp(data, "AutoCAD Binary DXF\r\n\x1a\0", kSentinelSize) == 0;
  }

  OdDxfTokenizer(const char* data, size_t size);

  bool isBinary() const { return m_binary; }
  // Reads the next group; false at the end of the data. A malformed group raises OdError
  // (eDxfSyntaxError) naming the line or byte offset.
  bool next(OdDbDxfItem& item) { return m_binary ? nextBinary(item) : nextAscii(item); }
  // After a failure: moves to where reading can go on (ASCII: after the bad line; binary: the
  // next 0 group that names an object). False at the end of the data.
  bool resync();
  // Where the reading stands (a line number, or a byte offset in a binary file).
  OdUInt64 position() const { return m_binary ? static_cast<OdUInt64>(m_p - m_begin) : m_line; }
  OdString where(OdUInt64 pos) const;

 private:
  bool nextAscii(OdDbDxfItem& item);
  bool nextBinary(OdDbDxfItem& item);
  [[noreturn]] void fail(OdUInt64 pos, const OdString& what) const;
  void parseAsciiValue(OdDbDxfItem& item, const char* v, size_t n, OdUInt64 line) const;

  const char* m_begin;
  const char* m_p;
  const char* m_end;
  OdUInt64 m_line = 1;
  bool m_binary = false;
  bool m_byteCodes = false;  // binary files before R13: 1-byte group codes
};
