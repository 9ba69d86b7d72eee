// The W2D opcode reader. Binary opcodes are single bytes followed by little-endian operands
// whose points are relative to the previous point; ASCII opcodes are letters followed by
// absolute decimal operands; extended opcodes are "(Name ...)" (ASCII, skipped by matching
// parentheses when unknown) and "{size opcode ... }" (binary, skipped by their size). A zlib
// opcode switches the rest of the stream to compressed data until the compressed part ends.
#include "kit/dwf/W2dReader.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "kit/kernel/OdError.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
// Angles are stored in 65536ths of a full turn.
double turnToRadians(double value) { return value * kTwoPi / 65536.0; }

// Extended binary opcodes.
enum : OdUInt16 {
  kExColorMap = 0x0001,
  kExImageBitonal = 0x0002,
  kExImageGroup3X = 0x0003,
  kExImageIndexed = 0x0004,
  kExImageMapped = 0x0005,
  kExImageRGB = 0x0006,
  kExImageRGBA = 0x0007,
  kExImageJPEG = 0x0008,
  kExImageGroup4 = 0x0009,
  kExImagePNG = 0x000C,
  kExImageGroup4X = 0x000D,
  kExLzCompression = 0x0010,
  kExZlibCompression = 0x0011,
  kExLzCompressionOld = 0x0123,
  kExTextHAlign = 371,
  kExTextVAlign = 373,
};

// Revisions at which the format changed.
constexpr int kRevisionFontStringFixed = 31;
// Revisions are compared as major * 100 + minor, so "00.32" is 32 and "06.00" is 600, and a
// package stream passes all the earlier thresholds.
constexpr int kRevisionTextAttributesRemoved = 32;
constexpr int kRevisionColorRgba = 33;
constexpr int kRevisionNewColorMap = 38;
constexpr int kRevisionContourViewports = 42;
constexpr int kRevisionPackage = 600;

// The zero byte counts as blank, so padding with zeros between opcodes is stepped over.
bool isWhitespace(OdUInt8 b) { return b == 0 || b == 9 || b == 10 || b == 13 || b == 32; }
// "{" lies just above "z", so an opcode name also ends where a binary block begins.
bool isTokenChar(OdUInt8 b) { return b >= '!' && b <= 'z' && b != '(' && b != ')'; }

// The default colour map of streams from revision 38 on: the system colours, a 6x6x6 colour
// cube, a grey ramp and the system colours again.
std::vector<W2dColor> defaultColorMap(int revision) {
  std::vector<W2dColor> map(256);
  auto set = [&](int i, int r, int g, int b) {
    map[i].r = static_cast<OdUInt8>(r);
    map[i].g = static_cast<OdUInt8>(g);
    map[i].b = static_cast<OdUInt8>(b);
    map[i].a = 255;
  };
  if (revision < kRevisionNewColorMap) {
    // Older streams used the CAD colour numbers: black, then red, yellow, green, cyan, blue,
    // magenta, white, and greys and hues above.
    static const int basic[8][3] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                    {0, 255, 255}, {0, 0, 255},   {255, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 256; ++i) {
      const int* c = basic[i % 8];
      set(i, c[0], c[1], c[2]);
    }
    return map;
  }
  static const int system1[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},
                                     {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
  static const int system2[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                                     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 10; ++i) set(i, system1[i][0], system1[i][1], system1[i][2]);
  // Entries 10 to 225, with red changing slowest and steps of 51 from 0 to 255. For i = 43 the
  // levels are 1, 1, 1, so entry 53 is (51, 51, 51).
  for (int i = 0; i < 216; ++i) set(10 + i, (i / 36) * 51, ((i / 6) % 6) * 51, (i % 6) * 51);
  // Entries 226 to 245. Dividing by 19 makes the 20 steps run from 0 to 255 inclusive; the second
  // is 255 / 19 = 13. The ten colours set below fill 246 to 255.
  for (int i = 0; i < 20; ++i) {
    int v = i * 255 / 19;
    set(226 + i, v, v, v);
  }
  for (int i = 0; i < 10; ++i) set(246 + i, system2[i][0], system2[i][1], system2[i][2]);
  return map;
}

// Text of 8-bit strings: UTF-8 when the bytes are valid UTF-8, else one character per byte.
std::wstring decodeNarrow(const std::string& s) {
  // It is all or nothing: one malformed sequence discards what was decoded and takes the whole
  // string byte by byte. A final lone 0xE9 announces two more bytes that are not there, so the
  // string falls back and the byte becomes character 0xE9.
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = n >= 0 && i + static_cast<size_t>(n) < s.size();
    // The mask keeps the payload of the lead byte: 0x1F for one following byte, 0x0F for two, 0x07
    // for three.
    unsigned cp = n <= 0 ? c : c & (0x3Fu >> n);
    for (int k = 1; ok && k <= n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!ok) {
      out.clear();
      for (char ch : s) out.push_back(static_cast<unsigned char>(ch));
      return out;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += static_cast<size_t>(n) + 1;
  }
  return out;
}

std::wstring decodeUtf16(const std::vector<OdUInt16>& units) {
  std::wstring out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned u = units[i];
    // A high surrogate followed by a low one is combined and both units are consumed. A surrogate
    // without its partner is kept as it is, and zero units are dropped.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
    } else if (u != 0) {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}

// The bytes of the stream as a chain of pieces: the file's bytes, and after a compression
// opcode the inflated bytes followed by the rest of the file's bytes.
class W2dInput {
 public:
  // The bytes are pointed to, not copied, so they must outlive the reader. m_remaining covers the
  // unread bytes of the current piece and of all later ones.
  W2dInput(const OdUInt8* data, size_t size) { m_pieces.push_back(Piece{data, size, false}); m_remaining = size; }

  bool atEnd() {
    settle();
    return m_remaining == 0;
  }
  size_t remaining() const { return m_remaining; }
  OdUInt8 get() {
    // The position may stand at the end of a piece that is used up, so it is moved to a piece with
    // bytes before one is taken.
    settle();
    if (m_remaining == 0) fail(L"unexpected end of the stream");
    Piece& p = m_pieces[m_current];
    --m_remaining;
    return p.data[m_pos++];
  }
  OdUInt8 peek() {
    settle();
    if (m_remaining == 0) fail(L"unexpected end of the stream");
    return m_pieces[m_current].data[m_pos];
  }
  // Callers test a count from the stream here before they size a vector by it, so a false count
  // fails instead of asking for a huge allocation.
  void need(size_t bytes) {
    if (bytes > m_remaining) fail(L"an operand runs past the end of the stream");
  }
  void skip(size_t bytes) {
    need(bytes);
    // The run may cross from one piece into the next. need() has shown that enough bytes exist, so
    // after settle() each turn makes progress.
    while (bytes > 0) {
      settle();
      Piece& p = m_pieces[m_current];
      size_t n = std::min(bytes, p.size - m_pos);
      m_pos += n;
      m_remaining -= n;
      bytes -= n;
    }
  }
  // Copies across piece borders, so an operand may begin in inflated data and end in the file's
  // bytes. Nothing is consumed when too few bytes are left.
  void read(void* out, size_t bytes) {
    need(bytes);
    auto* o = static_cast<OdUInt8*>(out);
    while (bytes > 0) {
      settle();
      Piece& p = m_pieces[m_current];
      size_t n = std::min(bytes, p.size - m_pos);
      std::memcpy(o, p.data + m_pos, n);
      o += n;
      m_pos += n;
      m_remaining -= n;
      bytes -= n;
    }
  }
  OdUInt8 u8() { return get(); }
  OdUInt16 u16() {
    OdUInt8 b[2];
    read(b, 2);
    return static_cast<OdUInt16>(b[0] | (b[1] << 8));
  }
  OdInt16 i16() { return static_cast<OdInt16>(u16()); }
  OdInt32 i32() {
    OdUInt8 b[4];
    read(b, 4);
    // Each byte is widened to unsigned before its shift, since shifting the top byte into the sign
    // bit of an int would not be well defined.
    return static_cast<OdInt32>(static_cast<OdUInt32>(b[0]) | (static_cast<OdUInt32>(b[1]) << 8) |
                                (static_cast<OdUInt32>(b[2]) << 16) | (static_cast<OdUInt32>(b[3]) << 24));
  }

  // Inflates the zlib stream that starts here; the inflated bytes are read next, then the file's
  // bytes after the compressed part and its closing "}".
  void startInflating(size_t& budget) {
    settle();
    // Nesting is refused, but a second compressed part later in the file's own bytes is accepted,
    // because the rest piece is not marked as inflated.
    if (m_pieces[m_current].inflated) fail(L"compressed data inside compressed data");
    Piece& p = m_pieces[m_current];
    z_stream z{};
    if (inflateInit(&z) != Z_OK) fail(L"zlib could not start");
    auto owned = std::make_unique<std::vector<OdUInt8>>();
    z.next_in = const_cast<Bytef*>(p.data + m_pos);
    z.avail_in = static_cast<uInt>(std::min<size_t>(p.size - m_pos, 0x7FFFFFFF));
    OdUInt8 chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = chunk;
      z.avail_out = sizeof(chunk);
      rc = inflate(&z, Z_NO_FLUSH);
      size_t produced = sizeof(chunk) - z.avail_out;
      // The budget is tested per chunk of at most 65536 bytes and before the chunk is kept, so the
      // buffer cannot grow past it. The caller's budget is reduced in place and thus shared by all
      // compressed parts of the stream.
      if (produced > budget) {
        inflateEnd(&z);
        fail(L"compressed data inflates beyond the size allowed");
      }
      budget -= produced;
      owned->insert(owned->end(), chunk, chunk + produced);
      // Without new input or output another call would change nothing. Leaving with rc other than
      // Z_STREAM_END leads to the error below.
      if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && produced == 0)) break;
    }
    size_t consumed = (p.size - m_pos) - z.avail_in;
    inflateEnd(&z);
    if (rc == Z_NEED_DICT) fail(L"compressed data with a preset dictionary is not supported", eNotImplemented);
    if (rc != Z_STREAM_END) fail(L"damaged compressed data");
    // The compressed part ends with "}".
    size_t after = m_pos + consumed;
    if (after >= p.size || p.data[after] != '}') fail(L"compressed data does not end with }");
    ++after;
    // The bytes after the brace become a piece of their own, to be read once the inflated bytes
    // are used up.
    Piece rest{p.data + after, p.size - after, false};
    Piece inflatedPiece{owned->data(), owned->size(), true};
    // The unread part of the current piece is replaced by the two new pieces. With 100 bytes left,
    // 60 of them compressed, 500 inflated and one brace, the count changes by -100 + 500 + 39.
    m_remaining = m_remaining - (p.size - m_pos) + inflatedPiece.size + rest.size;
    // Shortening the piece to the read position makes settle() step to the inflated bytes next.
    p.size = m_pos;  // the current piece ends here
    // Moving the pointer does not move the vector's bytes, so the address taken in inflatedPiece
    // stays valid.
    m_owned.push_back(std::move(owned));
    // The insertion may reallocate m_pieces, so p must not be used after it.
    m_pieces.insert(m_pieces.begin() + static_cast<long>(m_current) + 1, {inflatedPiece, rest});
  }

  [[noreturn]] void fail(const OdString& what, OdResult code = eInvalidInput) {
    // The offset in the message counts from the start of the current piece, which after a
    // compressed part is not the start of the file.
    throw OdError(code, OdString(L"W2D stream: ") + what + whereNoSettle());
  }

 private:
  struct Piece {
    const OdUInt8* data;
    size_t size;
    bool inflated;
  };
  void settle() {
    // A loop and not a single step, because pieces may be empty. It stops at the last piece, so
    // m_current stays a valid index even at the end of the stream.
    while (m_pos >= m_pieces[m_current].size && m_current + 1 < m_pieces.size()) {
      ++m_current;
      m_pos = 0;
    }
  }
  OdString whereNoSettle() {
    OdString s;
    s.format(L" (offset %llu%ls)", static_cast<unsigned long long>(m_pos),
             m_pieces[m_current].inflated ? L" of inflated data" : L"");
    return s;
  }

  std::vector<Piece> m_pieces;
  // Held through pointers so that the inflated buffers stay where they are while this list grows;
  // m_pieces points into them.
  std::vector<std::unique_ptr<std::vector<OdUInt8>>> m_owned;
  size_t m_current = 0, m_pos = 0, m_remaining = 0;
};

class W2dParser {
 public:
  // The sink, the info and the limits are held by reference and must outlive the parser. The
  // inflation budget is copied, because it is spent as the stream is read.
  W2dParser(const OdUInt8* data, size_t size, W2dSink& sink, W2dStreamInfo& info, const W2dReader::Limits& limits)
      : m_in(data, size), m_sink(sink), m_info(info), m_limits(limits), m_budget(limits.maxDecompressedBytes) {}

  // The header must come first: its revision selects the default colour map and the layout of many
  // operands. The loop ends at the end-of-drawing opcode or when the bytes run out, so a stream
  // without that opcode still ends normally.
  void run() {
    readHeader();
    m_colorMap = defaultColorMap(m_info.revision);
    while (true) {
      eatWhitespace();
      if (m_in.atEnd()) break;
      ++m_info.opcodes;
      OdUInt8 b = m_in.get();
      if (b == '(') {
        if (!extendedAscii()) break;
      } else if (b == '{') {
        // After a compression opcode the loop simply goes on, and its next byte is the first
        // inflated one.
        extendedBinary();
      } else {
        singleByte(b);
      }
    }
  }

 private:
  // ---- basic reading ---------------------------------------------------------------------

  void eatWhitespace() {
    while (!m_in.atEnd() && isWhitespace(m_in.peek())) m_in.get();
  }

  void readHeader() {
    char head[6];
    m_in.read(head, 6);
    if (std::memcmp(head, "(W2D V", 6) == 0) {
      m_info.classic = false;
    } else if (std::memcmp(head, "(DWF V", 6) == 0) {
      m_info.classic = true;
    } else {
      m_in.fail(L"the stream does not begin with (W2D V or (DWF V");
    }
    // "dd.dd)"
    int major = 0, minor = 0, digits = 0;
    // A fifth digit is read but not added and stays in c, so the test for "." rejects it. "06.20)"
    // gives major 6 and minor 20, revision 620.
    OdUInt8 c;
    while (std::isdigit(c = m_in.get()) && digits < 4) major = major * 10 + (c - '0'), ++digits;
    if (c != '.' || digits == 0) m_in.fail(L"the version in the header is malformed");
    digits = 0;
    while (std::isdigit(c = m_in.get()) && digits < 4) minor = minor * 10 + (c - '0'), ++digits;
    if (c != ')' || digits == 0) m_in.fail(L"the version in the header is malformed");
    m_info.revision = major * 100 + minor;
  }

  OdInt32 asciiInt() {
    eatWhitespace();
    OdInt64 sign = 1;
    OdUInt8 c = m_in.peek();
    if (c == '-' || c == '+') {
      m_in.get();
      if (c == '-') sign = -1;
      eatWhitespace();
    }
    // Blanks between a sign and its digits were stepped over above, so "- 5" reads as -5.
    if (!std::isdigit(m_in.peek())) m_in.fail(L"a number was expected");
    OdInt64 v = 0;
    while (!m_in.atEnd() && std::isdigit(m_in.peek())) {
      v = v * 10 + (m_in.get() - '0');
      // Values up to 32 unsigned bits are accepted and wrap in the cast, so 4294967295 becomes -1.
      // Stopping here also keeps v * 10 far from the 64-bit limit.
      if (v > 0xFFFFFFFFLL) m_in.fail(L"a number is too large");
    }
    return static_cast<OdInt32>(sign * v);
  }

  double asciiDouble() {
    eatWhitespace();
    std::string s;
    // Collects the characters a number can hold, 64 at most, and lets strtod judge them. The
    // character that ends the number stays unread.
    while (!m_in.atEnd() && s.size() < 64) {
      OdUInt8 c = m_in.peek();
      if (std::isdigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') s.push_back(static_cast<char>(m_in.get()));
      else break;
    }
    if (s.empty()) m_in.fail(L"a number was expected");
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) m_in.fail(L"a number is malformed");
    return v;
  }

  // ASCII points are absolute and leave m_current alone, so relative points that follow still
  // count from the last binary point or origin.
  W2dPoint asciiPoint() {
    W2dPoint p;
    p.x = asciiInt();
    eatWhitespace();
    if (m_in.get() != ',') m_in.fail(L"a point lacks its comma");
    p.y = asciiInt();
    return p;
  }

  W2dPoint relative16() {
    // The x and y deltas are read in stream order and moved into m_current, which the next
    // relative point starts from. From (100, 200), the deltas (5, -3) and (1, 1) give (105, 197)
    // and (106, 198).
    OdInt16 dx = m_in.i16(), dy = m_in.i16();
    m_current.x += dx;
    m_current.y += dy;
    return m_current;
  }
  W2dPoint relative32() {
    OdInt32 dx = m_in.i32(), dy = m_in.i32();
    // Added as unsigned so that a sum beyond 32 bits wraps, where signed overflow would be
    // undefined.
    m_current.x = static_cast<OdInt32>(static_cast<OdUInt32>(m_current.x) + static_cast<OdUInt32>(dx));
    m_current.y = static_cast<OdInt32>(static_cast<OdUInt32>(m_current.y) + static_cast<OdUInt32>(dy));
    return m_current;
  }

  // A vertex count: one byte, or 0 followed by a 16-bit count above 255.
  size_t count() {
    OdUInt8 b = m_in.u8();
    // A byte of 5 means 5. The bytes 0, 10, 0 mean 256 + 10 = 266. The result is therefore at
    // least 1.
    if (b != 0) return b;
    return 256 + static_cast<size_t>(m_in.u16());
  }

  W2dContour points16(size_t n) {
    // Four bytes per point, two 16-bit deltas, must be there before the vector is allocated. The
    // points have to be read in order, as each builds on the one before.
    m_in.need(n * 4);
    W2dContour pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = relative16();
    return pts;
  }
  W2dContour points32(size_t n) {
    m_in.need(n * 8);
    W2dContour pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = relative32();
    return pts;
  }
  W2dContour pointsAscii(size_t n) {
    // Each ASCII point takes at least three characters.
    m_in.need(n * 3);
    W2dContour pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = asciiPoint();
    return pts;
  }
  size_t asciiCount(size_t minimum) {
    OdInt32 n = asciiInt();
    // This checks the lower bound only, which also rejects negative counts. The upper bound comes
    // from need() in the callers, once they know the smallest size of an item.
    if (n < static_cast<OdInt32>(minimum)) m_in.fail(L"a count is out of range");
    return static_cast<size_t>(n);
  }

  W2dColor rgba() {
    OdUInt8 b[4];
    m_in.read(b, 4);
    W2dColor c;
    // Streams before revision 33 store blue first and red third; later ones store red first. Alpha
    // is last in both.
    if (m_info.revision < kRevisionColorRgba) {
      c.b = b[0], c.g = b[1], c.r = b[2], c.a = b[3];
    } else {
      c.r = b[0], c.g = b[1], c.b = b[2], c.a = b[3];
    }
    return c;
  }

  // "r,g,b,a", or an index into the colour map when allowed.
  W2dColor asciiColor(bool allowIndex) {
    OdInt32 first = asciiInt();
    eatWhitespace();
    // One number has been read when the form is decided: a comma after it means components,
    // anything else means it was an index.
    if (m_in.atEnd() || m_in.peek() != ',') {
      if (!allowIndex) m_in.fail(L"a colour lacks its components");
      return indexed(first);
    }
    W2dColor c;
    auto component = [&](OdInt32 v) {
      if (v < 0 || v > 255) m_in.fail(L"a colour component is out of range");
      return static_cast<OdUInt8>(v);
    };
    c.r = component(first);
    // Takes the comma that was seen above.
    m_in.get();
    c.g = component(asciiInt());
    eatWhitespace();
    if (m_in.get() != ',') m_in.fail(L"a colour lacks its components");
    c.b = component(asciiInt());
    eatWhitespace();
    if (m_in.get() != ',') m_in.fail(L"a colour lacks its components");
    c.a = component(asciiInt());
    return c;
  }

  W2dColor indexed(OdInt32 index) {
    W2dColor c;
    // The index is resolved against the map in force now, so a colour map that arrives later does
    // not change a colour already set. The index itself is kept beside the components, even when
    // it is outside the map.
    if (index >= 0 && static_cast<size_t>(index) < m_colorMap.size()) c = m_colorMap[static_cast<size_t>(index)];
    else c.a = 0;  // an index outside the map is an undefined (clear) colour
    c.index = index;
    return c;
  }

  // A string: 'quoted' (backslash escapes), "hex UTF-16", {binary UTF-16} or a bare word.
  std::wstring string() {
    eatWhitespace();
    OdUInt8 lead = m_in.peek();
    if (lead == '{') {
      m_in.get();
      OdInt32 n = m_in.i32();
      // Each unit takes two bytes, so the length is held against the bytes left before the vector
      // is allocated.
      if (n < 0 || static_cast<size_t>(n) > m_in.remaining() / 2) m_in.fail(L"a string length is out of range");
      std::vector<OdUInt16> units(static_cast<size_t>(n));
      for (auto& u : units) u = m_in.u16();
      if (m_in.get() != '}') m_in.fail(L"a binary string does not end with }");
      return decodeUtf16(units);
    }
    std::string s;
    // The closing mark must equal the opening one, so the other kind of quote may stand inside. A
    // backslash takes the next character literally, including a quote or another backslash.
    if (lead == '\'' || lead == '"') {
      m_in.get();
      bool escaped = false;
      while (true) {
        OdUInt8 c = m_in.get();
        if (escaped) {
          s.push_back(static_cast<char>(c));
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == lead) {
          break;
        } else {
          s.push_back(static_cast<char>(c));
        }
        if (s.size() > 65536) m_in.fail(L"a string is too long");
      }
      if (lead == '"') {
        // Four hexadecimal digits per UTF-16 unit.
        if (s.size() % 4) m_in.fail(L"a hexadecimal string has a broken length");
        // "00410042" is the two units 0x0041 and 0x0042, the text "AB". Upper and lower case
        // digits are both accepted.
        std::vector<OdUInt16> units;
        for (size_t i = 0; i < s.size(); i += 4) {
          unsigned v = 0;
          for (size_t k = 0; k < 4; ++k) {
            int c = static_cast<unsigned char>(s[i + k]);
            int d = std::isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) m_in.fail(L"a hexadecimal string has a bad digit");
            v = v * 16 + static_cast<unsigned>(d);
          }
          units.push_back(static_cast<OdUInt16>(v));
        }
        return decodeUtf16(units);
      }
      return decodeNarrow(s);
    }
    while (!m_in.atEnd()) {
      OdUInt8 c = m_in.peek();
      // The blank or parenthesis that ends a bare word stays unread, because the caller still
      // needs the ")" to find the end of its opcode. The word may be empty.
      if (isWhitespace(c) || c == ')' || c == '(') break;
      s.push_back(static_cast<char>(m_in.get()));
      if (s.size() > 65536) m_in.fail(L"a string is too long");
    }
    return decodeNarrow(s);
  }

  // A word of an ASCII opcode's operands (up to a blank or parenthesis).
  std::string word() {
    // The delimiter is left unread. An empty result means that a parenthesis or the end of the
    // stream comes next, which the font styles use to end their list.
    eatWhitespace();
    std::string s;
    while (!m_in.atEnd() && s.size() < 256) {
      OdUInt8 c = m_in.peek();
      if (isWhitespace(c) || c == ')' || c == '(') break;
      s.push_back(static_cast<char>(m_in.get()));
    }
    return s;
  }

  // Consumes up to and including the ")" that closes the opcode whose "(" was read, stepping over
  // nested parentheses, quoted strings, escapes and binary blocks.
  void skipToClose() {
    // Starts at 1 for the "(" the caller has already read. For the rest of "(A (B) ')')" the depth
    // goes 1, 2, 1 and then 0, as the quoted parenthesis does not count.
    int depth = 1;
    OdUInt8 quote = 0;
    bool escaped = false;
    while (depth > 0) {
      OdUInt8 c = m_in.get();
      // The escape is tested before all else, so an escaped quote does not end a string and an
      // escaped parenthesis does not change the depth.
      if (escaped) {
        escaped = false;
        continue;
      }
      if (c == '\\') {
        escaped = true;
      } else if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (c == '{') {
        // Binary bytes may look like parentheses or quotes, so the block is passed by its size,
        // which includes its closing brace.
        OdInt32 n = m_in.i32();
        if (n <= 0) m_in.fail(L"a binary block inside an opcode has no size");
        m_in.skip(static_cast<size_t>(n));
      }
    }
  }

  // ---- single-byte opcodes -----------------------------------------------------------------

  void singleByte(OdUInt8 op) {
    // These opcodes carry no length, so operands are read in full even when their values are not
    // used. One operand too few or too many would make the next opcode start at the wrong byte.
    switch (op) {
      case 0x03: m_r.color = rgba(); break;                                   // colour (binary RGBA)
      case 'C': m_r.color = indexed(asciiInt()); break;                       // colour index (ASCII)
      case 'c': m_r.color = indexed(m_in.u8()); break;                        // colour index (binary)
      case 'F': m_r.fill = true; break;
      case 'f': m_r.fill = false; break;
      // Visibility stops the drawing methods and nothing else: hidden shapes are still read, move
      // the current point and change attributes.
      case 'V': m_visible = true; break;
      case 'v': m_visible = false; break;
      case 0x17: m_r.lineWeight = m_in.i32(); break;                          // line weight
      case 0xAC: {                                                            // layer by number
        m_r.layerNumber = static_cast<int>(count());
        // Names come from earlier "(Layer ...)" opcodes. A number that was not named there is used
        // as its own name.
        auto it = m_layerNames.find(m_r.layerNumber);
        m_r.layerName = it != m_layerNames.end() ? it->second : std::to_wstring(m_r.layerNumber);
        break;
      }
      case 0xCC: count(); break;                                              // line pattern
      case 'O': {                                                             // origin
        // The origin is absolute. It replaces the point from which the following relative
        // coordinates count.
        m_current.x = m_in.i32();
        m_current.y = m_in.i32();
        break;
      }
      // The second point is relative to the first, and m_current ends on the second.
      case 0x0C: line(points16(2)); break;
      case 'l': line(points32(2)); break;
      case 'L': line(pointsAscii(2)); break;
      case 0x10: polything(points16(count())); break;
      case 'p': polything(points32(count())); break;
      case 'P': polything(pointsAscii(asciiCount(1))); break;
      case 0x14: triangles(points16(count())); break;
      case 't': triangles(points32(count())); break;
      case 'T': triangles(pointsAscii(asciiCount(1))); break;
      case 0x0B: contours(false); break;
      case 'k': contours(true); break;
      case 0x07: gouraudTriangles(false); break;
      case 'g': gouraudTriangles(true); break;
      case 0x11: gouraudPolyline(false); break;
      case 'q': gouraudPolyline(true); break;
      case 0x8D: markers(points16(count())); break;
      case 'm': markers(points32(count())); break;
      case 'M': markers(pointsAscii(asciiCount(1))); break;
      case 'G': asciiInt(); break;                                            // macro index / marker symbol
      case 'S': asciiInt(); break;                                            // macro scale / marker size
      case 's': m_in.i32(); break;
      case 'N': m_in.i32(); break;                                            // object node
      case 'n': m_in.i16(); break;
      case 0x0E: break;
      case 0x12: {                                                            // circle, 16-bit
        W2dPoint c = relative16();
        OdInt32 r = m_in.u16();
        // 0 to 65536 is the full turn.
        ellipse(c, r, r, 0, 65536, 0);
        break;
      }
      case 'r': {                                                             // circle, 32-bit
        W2dPoint c = relative32();
        OdInt32 r = m_in.i32();
        ellipse(c, r, r, 0, 65536, 0);
        break;
      }
      case 'R': {                                                             // circle, ASCII
        W2dPoint c = asciiPoint();
        OdInt32 r = asciiInt();
        ellipse(c, r, r, 0, 65536, 0);
        break;
      }
      case 0x92: {                                                            // circular arc
        W2dPoint c = relative32();
        OdInt32 r = m_in.i32();
        // The end angle has 16 bits and cannot express 65536; ellipse() adds the turn when the end
        // is not above the start.
        OdUInt16 start = m_in.u16(), end = m_in.u16();
        ellipse(c, r, r, start, end, 0);
        break;
      }
      case 'e': {                                                             // ellipse, 32-bit
        W2dPoint c = relative32();
        OdInt32 major = m_in.i32(), minor = m_in.i32();
        OdUInt16 start = m_in.u16(), end = m_in.u16(), tilt = m_in.u16();
        ellipse(c, major, minor, start, end, tilt);
        break;
      }
      case 'E': {                                                             // ellipse, ASCII
        W2dPoint c = asciiPoint();
        W2dPoint axes = asciiPoint();
        ellipse(c, axes.x, axes.y, 0, 65536, 0);
        break;
      }
      case 0x18: case 'x': text(op); break;
      case 0x06: fontBinary(); break;
      default: {
        // An unknown single-byte opcode has no size to skip by, so reading cannot go on. Unknown
        // extended opcodes are stepped over instead.
        OdString what;
        what.format(L"opcode 0x%02X is not supported", op);
        m_in.fail(what, eNotImplemented);
      }
    }
  }

  // ---- drawables -----------------------------------------------------------------------------

  void line(const W2dContour& pts) {
    if (!m_visible) return;
    // Counts shapes handed to the sink; hidden ones have returned above.
    ++m_info.drawables;
    m_sink.polyline(m_r, pts);
  }
  void polything(const W2dContour& pts) {
    if (!m_visible) return;
    ++m_info.drawables;
    // The fill mode chooses between an area and an open line. The points go out as read, without
    // the closing point that drawContours() adds.
    if (m_r.fill) m_sink.polygon(m_r, std::vector<W2dContour>{pts});
    else m_sink.polyline(m_r, pts);
  }
  void triangles(const W2dContour& pts) {
    if (!m_visible) return;
    ++m_info.drawables;
    m_sink.triangles(m_r, pts);
  }
  void markers(const W2dContour& pts) {
    if (!m_visible) return;
    ++m_info.drawables;
    m_sink.markers(m_r, pts);
  }
  void ellipse(W2dPoint c, OdInt32 major, OdInt32 minor, OdUInt32 start, OdUInt32 end, OdUInt32 tilt) {
    if (!m_visible) return;
    // Makes the end larger than the start, so the sweep runs forward through zero: 49152 to 16384
    // becomes 49152 to 81920, from 270 to 450 degrees. Equal angles become a full turn.
    if (end <= start) end += 65536;
    ++m_info.drawables;
    m_sink.ellipse(m_r, c, major, minor, turnToRadians(start), turnToRadians(end), turnToRadians(tilt), m_r.fill);
  }

  std::vector<W2dContour> readContours(bool wide) {
    size_t n = count();
    // All counts come before the first point, and each count takes at least one byte. The total is
    // then checked against the bytes left, so neither vector is sized beyond what the stream can
    // hold.
    m_in.need(n);
    std::vector<size_t> counts(n);
    size_t total = 0;
    for (auto& c : counts) {
      c = count();
      total += c;
    }
    m_in.need(total * (wide ? 8 : 4));
    std::vector<W2dContour> result;
    // The chain of relative points runs on from one contour to the next, so they must be read in
    // this order.
    for (size_t c : counts) result.push_back(wide ? points32(c) : points16(c));
    return result;
  }
  std::vector<W2dContour> readContoursAscii() {
    size_t n = asciiCount(1);
    // A count takes at least a digit and a separator. Unlike the binary form, a contour of no
    // points can be written here.
    m_in.need(n * 2);
    std::vector<size_t> counts(n);
    size_t total = 0;
    for (auto& c : counts) {
      c = asciiCount(0);
      total += c;
    }
    m_in.need(total * 3);
    std::vector<W2dContour> result;
    for (size_t c : counts) result.push_back(pointsAscii(c));
    return result;
  }
  void contours(bool wide) { drawContours(readContours(wide)); }
  void drawContours(const std::vector<W2dContour>& cs) {
    if (!m_visible) return;
    ++m_info.drawables;
    if (m_r.fill) {
      // Filled contours go out together as one polygon, so the sink sees them as a set; unfilled
      // ones become separate lines.
      m_sink.polygon(m_r, cs);
    } else {
      for (const W2dContour& c : cs) {
        W2dContour closed = c;
        // The outline of an area is closed, so the first point is repeated at the end: three
        // points give a line of four. An empty contour has no first point to repeat.
        if (!closed.empty()) closed.push_back(closed.front());
        m_sink.polyline(m_r, closed);
      }
    }
  }

  // Gouraud-shaded shapes are drawn in the average of their vertex colours.
  W2dContour gouraudPoints(bool wide, W2dColor& average) {
    size_t n = count();
    // Each vertex is a point followed by four colour bytes: 8 + 4 when wide, 4 + 4 otherwise.
    m_in.need(n * (wide ? 12 : 8));
    W2dContour pts(n);
    unsigned sum[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
      pts[i] = wide ? relative32() : relative16();
      W2dColor c = rgba();
      sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
    }
    // Whole-number division drops the fraction: reds of 10 and 21 average to 15. The index is -1
    // because the colour does not come from the map.
    if (n) average = W2dColor{OdUInt8(sum[0] / n), OdUInt8(sum[1] / n), OdUInt8(sum[2] / n), OdUInt8(sum[3] / n), -1};
    return pts;
  }
  void gouraudTriangles(bool wide) {
    // gouraudPoints() writes the average straight into the current colour, so the attributes are
    // saved first and put back after drawing. Otherwise the next shape would inherit the average.
    W2dRendition saved = m_r;
    W2dContour pts = gouraudPoints(wide, m_r.color);
    triangles(pts);
    m_r = saved;
  }
  void gouraudPolyline(bool wide) {
    W2dRendition saved = m_r;
    W2dContour pts = gouraudPoints(wide, m_r.color);
    line(pts);
    m_r = saved;
  }

  // ---- text and fonts ----------------------------------------------------------------------

  // Binary text: position and string; the complex form adds overscore and underscore positions,
  // the box and reserved values. The position and then the box corners are relative, each to the
  // point before.
  void text(OdUInt8 op) {
    if (m_info.revision < kRevisionTextAttributesRemoved) {
      obsoleteText(op);
      return;
    }
    W2dPoint delta;
    // The delta is read now but added after all operands, together with the box. The result is the
    // same as adding it at once, since nothing between touches m_current.
    delta.x = m_in.i32();
    delta.y = m_in.i32();
    std::wstring s = string();
    W2dPoint box[4];
    bool hasBox = false;
    if (op == 0x18) {
      skipPositions();  // overscore
      skipPositions();  // underscore
      for (W2dPoint& p : box) {
        p.x = m_in.i32();
        p.y = m_in.i32();
      }
      hasBox = true;
      if (m_info.revision >= kRevisionPackage) skipPositions();  // reserved
    }
    W2dPoint pos = advance(delta);
    if (hasBox)
      for (W2dPoint& p : box) p = advance(p);
    drawText(pos, s, hasBox ? box : nullptr);
  }
  W2dPoint advance(W2dPoint delta) {
    // Wraps like relative32(), but takes a delta that has already been read.
    m_current.x = static_cast<OdInt32>(static_cast<OdUInt32>(m_current.x) + static_cast<OdUInt32>(delta.x));
    m_current.y = static_cast<OdInt32>(static_cast<OdUInt32>(m_current.y) + static_cast<OdUInt32>(delta.y));
    return m_current;
  }
  void skipPositions() {
    size_t n = count();
    if (n == 0) m_in.fail(L"a text option has no count");
    // The count is one more than the number of positions: 1 means none and 3 means two follow.
    // Each position is coded like a count itself.
    for (size_t i = 1; i < n; ++i) count();
  }

  // Text of streams before revision 32, whose text opcodes carry font attributes that stay in
  // force after the text.
  void obsoleteText(OdUInt8 op) {
    if (op == 'x') {
      // The factor is stored in 1024ths, so 1024 is normal width. The cast to unsigned keeps
      // values from 32768 up positive; for the angles below it makes 49152 three quarters of a
      // turn and not a negative one.
      m_r.font.widthScale = static_cast<OdUInt16>(m_in.i16()) / 1024.0;
      m_in.i16();  // spacing
      m_in.i32();  // flags
      m_r.font.oblique = turnToRadians(static_cast<OdUInt16>(m_in.i16()));
      skipPositions();
      skipPositions();
    }
    m_r.font.rotation = turnToRadians(static_cast<OdUInt16>(m_in.i16()));
    m_r.font.height = m_in.i32();
    W2dPoint pos = relative32();
    // Four corners of two 32-bit values are 32 bytes. They are passed over without being added to
    // m_current, so the current point stays on the text.
    if (op == 'x') m_in.skip(32);  // the box as deltas
    size_t n = count();
    // Two bytes per UTF-16 unit, tested before the vector is allocated.
    m_in.need(n * 2);
    std::vector<OdUInt16> units(n);
    for (auto& u : units) u = m_in.u16();
    drawText(pos, decodeUtf16(units), nullptr);
  }

  void drawText(W2dPoint pos, const std::wstring& s, const W2dPoint* box) {
    // An empty string is not drawn, but its opcode has already moved the current point and, in the
    // older form, set the font.
    if (!m_visible || s.empty()) return;
    ++m_info.drawables;
    m_sink.text(m_r, pos, s, box);
  }

  void fontBinary() {
    // The older record has no field mask: the name, the style and two further values are all
    // present, and the name is 8-bit text with a count in front.
    if (m_info.revision < kRevisionFontStringFixed) {
      size_t n = count();
      m_in.need(n);
      std::string name(n, '\0');
      m_in.read(name.data(), n);
      m_r.font.name = decodeNarrow(name);
      OdUInt8 style = m_in.u8();
      m_r.font.bold = style & 1;
      m_r.font.italic = (style & 2) != 0;
      m_in.i32();  // charset
      m_in.i32();  // pitch and family
      return;
    }
    // Each bit tells that a field is present, and the fields follow in the order of the bits.
    // Those left out keep their earlier values; those not used are still read, to keep the
    // position right.
    OdUInt16 fields = m_in.u16();
    if (fields & 0x0001) m_r.font.name = string();
    if (fields & 0x0002) m_in.u8();                          // charset
    if (fields & 0x0004) m_in.u8();                          // pitch
    if (fields & 0x0008) m_in.u8();                          // family
    if (fields & 0x0010) {
      OdUInt8 style = m_in.u8();
      m_r.font.bold = style & 0x01;
      m_r.font.italic = (style & 0x02) != 0;
      m_r.font.underlined = (style & 0x04) != 0;
    }
    if (fields & 0x0020) m_r.font.height = m_in.i32();
    if (fields & 0x0040) m_r.font.rotation = turnToRadians(m_in.u16());
    // 1024 stands for normal width, so 512 gives 0.5.
    if (fields & 0x0080) m_r.font.widthScale = m_in.u16() / 1024.0;
    if (fields & 0x0100) m_in.u16();                         // spacing
    if (fields & 0x0200) m_r.font.oblique = turnToRadians(m_in.u16());
    if (fields & 0x0400) m_in.i32();                         // flags
  }

  // "(Font (Name 'Arial') (Height 120) ...)"
  void fontAscii() {
    while (true) {
      // Each turn takes one "(option ...)", whose own ")" is consumed by skipToClose(). A ")" met
      // here therefore closes the font itself. Options with other names are stepped over, and
      // attributes that are not named keep their values.
      eatWhitespace();
      OdUInt8 c = m_in.get();
      if (c == ')') return;
      if (c != '(') m_in.fail(L"a font option was expected");
      std::string opt = word();
      if (opt == "Name") m_r.font.name = string();
      else if (opt == "Height") m_r.font.height = asciiInt();
      else if (opt == "Rotation") m_r.font.rotation = turnToRadians(static_cast<OdUInt16>(asciiInt()));
      else if (opt == "Widthscale") m_r.font.widthScale = static_cast<OdUInt16>(asciiInt()) / 1024.0;
      else if (opt == "Oblique") m_r.font.oblique = turnToRadians(static_cast<OdUInt16>(asciiInt()));
      else if (opt == "Style") {
        // The style list names what is on, so all three flags are cleared first; "(Style bold)"
        // also ends italic and underline.
        m_r.font.bold = m_r.font.italic = m_r.font.underlined = false;
        while (true) {
          std::string w = word();
          if (w.empty()) break;
          if (w == "bold") m_r.font.bold = true;
          else if (w == "italic") m_r.font.italic = true;
          else if (w == "underlined") m_r.font.underlined = true;
        }
      }
      skipToClose();
    }
  }

  // "(Text x,y 'string' (Bounds ...) ...)"
  void textAscii() {
    // The position and the corners are absolute here and leave m_current unchanged, unlike in the
    // binary text opcodes.
    W2dPoint pos = asciiPoint();
    std::wstring s = string();
    W2dPoint box[4];
    bool hasBox = false;
    while (true) {
      eatWhitespace();
      OdUInt8 c = m_in.get();
      if (c == ')') break;
      if (c != '(') m_in.fail(L"a text option was expected");
      std::string opt = word();
      if (opt == "Bounds") {
        for (W2dPoint& p : box) p = asciiPoint();
        hasBox = true;
      }
      // Consumes the rest of the option with its ")", for the bounds as well as for options that
      // are not used.
      skipToClose();
    }
    drawText(pos, s, hasBox ? box : nullptr);
  }

  // ---- extended ASCII opcodes ----------------------------------------------------------------

  // False at the end of the drawing.
  bool extendedAscii() {
    std::string token;
    while (!m_in.atEnd() && isTokenChar(m_in.peek())) {
      token.push_back(static_cast<char>(m_in.get()));
      if (token.size() > 40) m_in.fail(L"an opcode name is too long");
    }
    if (token == "EndOfDWF") {
      // Nothing after this opcode is read, even when bytes remain.
      skipToClose();
      return false;
    }
    if (token == "Color") {
      m_r.color = asciiColor(true);
      skipToClose();
    } else if (token == "LineWeight") {
      m_r.lineWeight = asciiInt();
      skipToClose();
    } else if (token == "Layer") {
      int number = asciiInt();
      eatWhitespace();
      // The name is optional. When given it is remembered by number, so later opcodes can select
      // the layer by number alone.
      if (m_in.peek() != ')') {
        std::wstring name = string();
        // Bounds the table to 100000 layers; a number already in it can still be renamed.
        if (m_layerNames.size() < 100000 || m_layerNames.count(number)) m_layerNames[number] = name;
      }
      m_r.layerNumber = number;
      auto it = m_layerNames.find(number);
      m_r.layerName = it != m_layerNames.end() ? it->second : std::to_wstring(number);
      skipToClose();
    } else if (token == "ColorMap") {
      size_t n = asciiCount(0);
      if (n > 65535) m_in.fail(L"a colour map is too large");
      // The shortest entry is "0,0,0,0", seven characters.
      m_in.need(n * 7);
      std::vector<W2dColor> map(n);
      // Entries must be full components, because an index would refer to the map that is being
      // replaced. The new map takes effect once all entries are read.
      for (auto& c : map) c = asciiColor(false);
      m_colorMap = std::move(map);
      skipToClose();
    } else if (token == "Background") {
      m_info.background = asciiColor(true);
      m_info.hasBackground = true;
      skipToClose();
    } else if (token == "Circle") {
      W2dPoint c = asciiPoint();
      OdInt32 r = asciiInt();
      W2dPoint angles = asciiPoint();
      if (angles.x < 0 || angles.y < 0) m_in.fail(L"circle angles are negative");
      // The opcode is read to its end before the shape is drawn, so one that is cut off raises an
      // error without reaching the sink.
      skipToClose();
      // The end keeps 17 bits so that 65536 is still a full turn, while a start of 65536 becomes
      // 0.
      ellipse(c, r, r, static_cast<OdUInt32>(angles.x) & 0xFFFF, static_cast<OdUInt32>(angles.y) & 0x1FFFF, 0);
    } else if (token == "Ellipse") {
      W2dPoint c = asciiPoint();
      W2dPoint axes = asciiPoint();
      W2dPoint angles = asciiPoint();
      if (angles.x < 0 || angles.y < 0) m_in.fail(L"ellipse angles are negative");
      OdInt32 tilt = asciiInt();
      skipToClose();
      ellipse(c, axes.x, axes.y, static_cast<OdUInt32>(angles.x) & 0xFFFF, static_cast<OdUInt32>(angles.y) & 0x1FFFF,
              static_cast<OdUInt32>(tilt) & 0xFFFF);
    } else if (token == "Contour") {
      std::vector<W2dContour> cs = readContoursAscii();
      skipToClose();
      drawContours(cs);
    } else if (token == "Text") {
      // The methods for text, fonts, viewports, units and plot information consume the closing ")"
      // themselves, so no skipToClose() follows them here.
      textAscii();
    } else if (token == "Font") {
      fontAscii();
    } else if (token == "TextHAlign") {
      std::string w = word();
      // An unknown word falls back to left, as an unknown vertical word below falls back to the
      // baseline.
      m_r.hAlign = w == "Center" ? W2dHAlign::kCenter : w == "Right" ? W2dHAlign::kRight : W2dHAlign::kLeft;
      skipToClose();
    } else if (token == "TextVAlign") {
      std::string w = word();
      m_r.vAlign = w == "Descentline" ? W2dVAlign::kDescent
                   : w == "Halfline"  ? W2dVAlign::kHalf
                   : w == "Capline"   ? W2dVAlign::kCap
                   : w == "Ascentline" ? W2dVAlign::kAscent
                                       : W2dVAlign::kBaseline;
      skipToClose();
    } else if (token == "Viewport") {
      viewport();
    } else if (token == "Units") {
      units();
    } else if (token == "PlotInfo") {
      plotInfo();
    } else if (token == "View") {
      eatWhitespace();
      OdUInt8 c = m_in.peek();
      // Two corner points are read when a number comes first. In other forms the operands are
      // skipped and the view found earlier stays.
      if (std::isdigit(c) || c == '-' || c == '+') {
        m_info.viewMin = asciiPoint();
        m_info.viewMax = asciiPoint();
        m_info.hasView = true;
      }
      skipToClose();
    } else {
      // Unknown opcodes are counted, so a caller can tell that something was left out.
      ++m_info.skippedOpcodes;
      skipToClose();
    }
    return true;
  }

  // "(Viewport 'name' <contour set> (options))": the clip region of what follows; a viewport
  // without a contour ends clipping.
  void viewport() {
    // The old region is dropped before anything is read, so an empty viewport and one with only a
    // name both leave no clip region.
    m_r.viewport.clear();
    m_r.viewportName.clear();
    eatWhitespace();
    if (m_in.peek() == ')') {
      m_in.get();
      return;
    }
    m_r.viewportName = string();
    eatWhitespace();
    if (m_in.peek() == ')') {
      m_in.get();
      return;
    }
    if (m_info.revision < kRevisionContourViewports) {
      // Before revision 42 the region is one contour, written as a count and ASCII points without
      // a contour opcode.
      m_r.viewport.push_back(pointsAscii(asciiCount(1)));
    } else {
      OdUInt8 c = m_in.get();
      if (c == '(') {
        std::string token = word();
        if (token != "Contour") m_in.fail(L"a viewport lacks its contour");
        m_r.viewport = readContoursAscii();
        // This closes the inner contour; the call at the end of the method closes the viewport.
        skipToClose();
      } else if (c == 'k' || c == 0x0B) {
        // A binary contour set has no parenthesis of its own. Its points are relative, so reading
        // it moves the current point.
        m_r.viewport = readContours(c == 'k');
      } else {
        m_in.fail(L"a viewport lacks its contour");
      }
    }
    skipToClose();
  }

  // A matrix "((a b c d)(e f g h)...)" of up to 16 numbers.
  std::vector<double> matrix() {
    std::vector<double> values;
    eatWhitespace();
    // The matrix is optional: without a "(" nothing is consumed and the result is empty.
    if (m_in.peek() != '(') return values;
    int depth = 0;
    while (true) {
      eatWhitespace();
      OdUInt8 c = m_in.peek();
      if (c == '(') {
        m_in.get();
        // One level holds the matrix and a second its rows. The numbers are gathered in reading
        // order, and a matrix without inner parentheses is read as well.
        if (++depth > 2) m_in.fail(L"a matrix is nested too deeply");
      } else if (c == ')') {
        m_in.get();
        if (--depth == 0) break;
      } else {
        if (values.size() >= 16) m_in.fail(L"a matrix has too many numbers");
        values.push_back(asciiDouble());
      }
    }
    return values;
  }

  void units() {
    m_info.unitsName = string();
    std::vector<double> m = matrix();
    if (m.size() == 16) {
      // Only a full matrix of 16 numbers is taken. With fewer, the name of the units is kept but
      // hasUnits is not set.
      std::copy(m.begin(), m.end(), m_info.unitsMatrix.begin());
      m_info.hasUnits = true;
    }
    skipToClose();
  }

  // "(PlotInfo show [rotation] units width height left bottom right top matrix)"
  void plotInfo() {
    std::vector<std::string> words;
    while (true) {
      eatWhitespace();
      OdUInt8 c = m_in.peek();
      // The words end at the matrix or at the closing parenthesis, and after 13 words in any case;
      // skipToClose() passes over the rest.
      if (c == '(' || c == ')' || words.size() > 12) break;
      words.push_back(word());
      if (words.back().empty()) break;
    }
    skipToClose();
    // show, [rotation or "flipped"], units, width, height, four margins.
    size_t u = words.size() >= 8 && (words[1] == "in" || words[1] == "mm") ? 1 : 2;
    // u is the index of the units word: 2 when a rotation stands before it, as in "show 90 in 36
    // 24". The units and two sizes must be there, or the words are not used.
    if (words.size() < u + 3) return;
    m_info.plotRotation = u == 2 ? std::atoi(words[1].c_str()) : 0;
    // atoi() turns this word into 0, so the quarter turn is set afterwards.
    if (words[1] == "flipped") m_info.plotRotation = 90;
    m_info.paperInMillimetres = words[u] == "mm";
    char* end = nullptr;
    double w = std::strtod(words[u + 1].c_str(), &end);
    double h = std::strtod(words[u + 2].c_str(), &end);
    // strtod gives 0 for a word that is not a number, so such a size is refused here and
    // hasPlotInfo stays as it was.
    if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
      m_info.paperWidth = w;
      m_info.paperHeight = h;
      m_info.hasPlotInfo = true;
    }
  }

  // ---- extended binary opcodes ---------------------------------------------------------------

  void extendedBinary() {
    // The size counts the two opcode bytes, the data and the closing brace.
    OdInt32 size = m_in.i32();
    OdUInt16 op = m_in.u16();
    if (op == kExZlibCompression) {
      // The recorded size is not used here; the end of the compressed part shows while inflating.
      m_in.startInflating(m_budget);
      return;
    }
    if (op == kExLzCompression || op == kExLzCompressionOld)
      m_in.fail(L"LZ-compressed data is not supported", eNotImplemented);
    if (size < 3) m_in.fail(L"a binary opcode has a bad size");
    // A size of 10 leaves 8 bytes: 7 of data and the brace. The test above makes sure at least the
    // brace remains.
    size_t body = static_cast<size_t>(size) - 2;  // the data and the closing "}"
    m_in.need(body);
    switch (op) {
      case kExColorMap: {
        size_t n = m_in.u8();
        // One byte cannot hold 256, so 0 stands for it.
        if (n == 0) n = 256;
        m_colorMap.resize(n);
        // The map is replaced for later index colours; the current colour was resolved when it was
        // set and does not change.
        for (auto& c : m_colorMap) c = rgba();
        closeBrace();
        break;
      }
      case kExImageIndexed: image(W2dImage::kIndexed, body); break;
      case kExImageMapped: image(W2dImage::kMapped, body); break;
      case kExImageRGB: image(W2dImage::kRGB, body); break;
      case kExImageRGBA: image(W2dImage::kRGBA, body); break;
      case kExImageJPEG: image(W2dImage::kJPEG, body); break;
      case kExImagePNG: image(W2dImage::kPNG, body); break;
      case kExImageGroup3X: image(W2dImage::kGroup3X, body); break;
      case kExImageGroup4: image(W2dImage::kGroup4, body); break;
      case kExImageGroup4X: image(W2dImage::kGroup4X, body); break;
      case kExTextHAlign: {
        OdUInt8 v = m_in.u8();
        m_r.hAlign = v == 1 ? W2dHAlign::kCenter : v == 2 ? W2dHAlign::kRight : W2dHAlign::kLeft;
        closeBrace();
        break;
      }
      case kExTextVAlign: {
        OdUInt8 v = m_in.u8();
        // The number 1 and all unlisted numbers mean the baseline.
        m_r.vAlign = v == 0 ? W2dVAlign::kDescent : v == 2 ? W2dVAlign::kHalf : v == 3 ? W2dVAlign::kCap
                     : v == 4 ? W2dVAlign::kAscent : W2dVAlign::kBaseline;
        closeBrace();
        break;
      }
      default:
        ++m_info.skippedOpcodes;
        // The body includes the closing brace, so the next byte read is the next opcode.
        m_in.skip(body);
    }
  }
  void closeBrace() {
    if (m_in.get() != '}') m_in.fail(L"a binary opcode does not end with }");
  }

  // Images: columns, rows, corners (relative), identifier, a colour map for mapped ones, the data
  // size and the data.
  void image(W2dImage::Format format, size_t body) {
    W2dImage im;
    im.format = format;
    im.columns = m_in.u16();
    im.rows = m_in.u16();
    im.minCorner = relative32();
    // Relative to the first corner, so the order of these two lines matters, and the current point
    // ends on this corner.
    im.maxCorner = relative32();
    m_in.i32();  // identifier
    if (format == W2dImage::kMapped || format == W2dImage::kGroup3X || format == W2dImage::kGroup4X) {
      size_t n = m_in.u8();
      if (n == 0) n = 256;
      im.palette.resize(n);
      // The palette uses the same revision-dependent byte order as other binary colours, and a
      // count byte of 0 means 256 here too.
      for (auto& c : im.palette) c = rgba();
    }
    OdInt32 dataSize = m_in.i32();
    if (dataSize < 0 || static_cast<size_t>(dataSize) > m_limits.maxImageBytes) m_in.fail(L"an image's data size is out of range");
    // The extra byte is the closing brace. The size is held against the limit and the stream
    // before the buffer is allocated.
    m_in.need(static_cast<size_t>(dataSize) + 1);
    im.data.resize(static_cast<size_t>(dataSize));
    m_in.read(im.data.data(), im.data.size());
    closeBrace();
    // This format has no palette of its own, so it takes a copy of the colour map in force at this
    // point.
    if (format == W2dImage::kIndexed) im.palette = m_colorMap;
    if (format == W2dImage::kGroup3X || format == W2dImage::kGroup4 || format == W2dImage::kGroup4X) {
      // These formats are read to the end to stay in step with the stream, then counted and not
      // passed to the sink, whether visible or not.
      ++m_info.unsupportedImages;
      return;
    }
    if (!m_visible) return;
    ++m_info.drawables;
    m_sink.image(m_r, im);
  }

  W2dInput m_in;
  W2dSink& m_sink;
  W2dStreamInfo& m_info;
  const W2dReader::Limits& m_limits;
  // What compressed parts may still inflate to, over the whole stream.
  size_t m_budget;
  // The attributes in force, changed by attribute opcodes and handed to the sink with each shape.
  W2dRendition m_r;
  bool m_visible = true;
  // The point that binary coordinates are relative to. Every relative point moves it, so skipping
  // one would shift all that follow.
  W2dPoint m_current;
  std::vector<W2dColor> m_colorMap;
  std::map<int, std::wstring> m_layerNames;
};

}  // namespace

void W2dReader::read(const OdUInt8* data, size_t size, W2dSink& sink, W2dStreamInfo& info, const Limits& limits) {
  // Shapes go to the sink while the stream is read, so when an error is raised the sink and the
  // info hold what came before it.
  W2dParser parser(data, size, sink, info, limits);
  parser.run();
}

bool W2dReader::isW2dStream(const OdUInt8* data, size_t size) {
  // Tests the same two openings that the parser's header accepts, but not the version after them,
  // so a stream that passes here can still be rejected by read().
  return size >= 6 && (std::memcmp(data, "(W2D V", 6) == 0 || std::memcmp(data, "(DWF V", 6) == 0);
}
