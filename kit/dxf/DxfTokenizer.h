// Splitting DXF bytes into groups: the ASCII form (a code line, a value line) and the binary
// form (little-endian codes and values after the binary sentinel).
#pragma once

#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <span>

#include "kit/db/DbDxfFiler.h"
#include "kit/kernel/OdError.h"

class OdDxfTokenizer {
 public:
  static constexpr size_t kSentinelSize = 22;
  static bool hasBinarySentinel(const char* data, size_t size) {
    return size >= kSentinelSize && std::memcmp(data, "AutoCAD Binary DXF\r\n\x1a\0", kSentinelSize) == 0;
  }

  OdDxfTokenizer(const char* data, size_t size);
  ~OdDxfTokenizer();

  bool isBinary() const { return m_binary; }
  // Reads the next group; false at the end of the data. A malformed group raises OdError
  // (eDxfSyntaxError) naming the line or byte offset.
  bool next(OdDbDxfItem& item) {
    if (m_aheadPos != m_aheadEnd) {
      item = *m_aheadPos++;
      m_line = item.where + 2;
      return true;
    }
    if (m_ahead) return nextAhead(item);
    return m_binary ? nextBinary(item) : nextAscii(item);
  }
  // Read ahead: the groups from here up to the next 0 group (`items`), and that 0 group
  // (`next`), when all lie in the piece at hand and none is a comment (999). They stay valid
  // until the next call of next() or takeObject(). False (nothing taken) otherwise.
  bool takeObject(std::span<const OdDbDxfItem>& items, const OdDbDxfItem*& next) {
    const OdDbDxfItem* p = nullptr;
    if (m_aheadZeros) {
      // The piece's 0 groups were listed as it was read (it holds no comment).
      while (m_aheadZeros != m_aheadZerosEnd && *m_aheadZeros < m_aheadPos) ++m_aheadZeros;
      if (m_aheadZeros == m_aheadZerosEnd) return false;
      p = *m_aheadZeros++;
    } else {
      for (p = m_aheadPos; p != m_aheadEnd && p->code != 0; ++p)
        if (p->code == 999) return false;
      if (p == m_aheadEnd) return false;
    }
    items = std::span<const OdDbDxfItem>(m_aheadPos, p);
    next = p;
    m_aheadPos = p + 1;
    m_line = p->where + 2;
    return true;
  }
  // ASCII files: the groups from here to the end are split on up to `threads` worker threads
  // ahead of the reading, in pieces of about `pieceBytes`; next() hands them out in file order.
  // Every group, line number and message is what reading on one thread gives: a piece that
  // meets a malformed group stops there, and the reading goes on from that group on this
  // thread (the rest read ahead is dropped). Binary files and threads < 2 read on one thread.
  // `releasePages` (may be empty) is told of the bytes behind the piece before the one being
  // read, as the reading moves on.
  void readAhead(unsigned threads, size_t pieceBytes, const std::function<void(size_t, size_t)>& releasePages = {});
  // After a failure: moves to where reading can go on (ASCII: after the bad line; binary: the
  // next 0 group that names an object). False at the end of the data.
  bool resync();
  // Where the reading stands (a line number, or a byte offset in a binary file).
  OdUInt64 position() const { return m_binary ? static_cast<OdUInt64>(m_p - m_begin) : m_line; }
  OdString where(OdUInt64 pos) const;

 private:
  struct ReadAhead;
  // A tokenizer for the worker threads: from p (at the start of line `line`) to the end.
  OdDxfTokenizer(const char* begin, const char* end, const char* p, OdUInt64 line);
  bool nextAhead(OdDbDxfItem& item);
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
  // Reading ahead: the groups of the current piece not handed out yet.
  std::unique_ptr<ReadAhead> m_ahead;
  const OdDbDxfItem* m_aheadPos = nullptr;
  const OdDbDxfItem* m_aheadEnd = nullptr;
  const OdDbDxfItem* const* m_aheadZeros = nullptr;  // the piece's 0 groups not passed yet
  const OdDbDxfItem* const* m_aheadZerosEnd = nullptr;
  std::function<void(size_t, size_t)> m_releasePages;
  static constexpr size_t kReleaseRun = size_t{4} << 20;  // the bytes given back at once (at least)
  size_t m_released = 0;  // the bytes told to m_releasePages
};
