/*
 * Reads compiled shape files of three kinds into a table of shape definitions by number, and turns
 * those definitions into polylines when a glyph is asked for. parse picks the reader by the
 * signature and makes sure that there is a usable height; it must finish before glyphs are asked
 * for. A character goes through shapeForCharacter to a shape number, and a fresh OdShxRenderer
 * then interprets that shape's bytes, following subshapes through the same table. Finished glyphs,
 * the substitute for missing ones and the width of a blank are cached on first use, so even const
 * calls change the font object.
 */
#include "kit/text/OdShxFont.h"

#include <cmath>
#include <cstring>

#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdStreamBuf.h"

ODRX_DEFINE_MEMBERS(OdShxFont, OdFont, L"")

namespace {

constexpr double kPi = 3.14159265358979323846;
// Ends subshapes that call each other in a circle; run itself turns away a shape that calls itself
// directly.
constexpr int kMaxSubshapeDepth = 8;
constexpr size_t kMaxStack = 64;
constexpr int kMaxCommands = 200000;  // per glyph, against looping definitions

// Unit vectors of the 16 directions of a vector code (direction 0 east, 4 north, 8 west, C south;
// the odd directions lie on the unit square, not on the circle).
const double kDirX[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
const double kDirY[16] = {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5};

// Put together byte by byte, so the data needs no alignment and the machine's byte order doesn't
// matter. The callers check that the bytes are there.
unsigned u16le(const OdUInt8* p) { return p[0] | (p[1] << 8); }
unsigned u32le(const OdUInt8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24); }

// Splits a shape record into its name and its definition bytes.
bool splitRecord(const OdUInt8* rec, size_t len, OdString& name, std::vector<OdUInt8>& codes) {
  // Without a zero in the record the name takes all of it and the definition is empty, which later
  // draws nothing.
  size_t n = 0;
  while (n < len && rec[n]) ++n;
  std::string bytes(reinterpret_cast<const char*>(rec), n);
  name = OdString(bytes);
  if (n < len) ++n;  // the terminating zero
  codes.assign(rec + n, rec + len);
  return true;
}

// Characters with a second home in shape fonts: fonts of 8-bit characters keep the degree,
// plus/minus and diameter signs as shapes 256, 257 and 258 (older ones as 127, 128 and 129).
int classicSymbol(OdChar ch) {
  // The result is an offset that shapeForCharacter adds to 256 or 127: plus/minus gives 1, hence
  // shape 257 or 128.
  switch (ch) {
    case 0x00B0: return 0;
    case 0x00B1: return 1;
    case 0x00D8: case 0x00F8: case 0x2205: case 0x2300: return 2;
    default: return -1;
  }
}
}  // namespace

// Interprets shape definition bytes into polylines.
class OdShxRenderer {
 public:
  OdShxRenderer(const OdShxFont& font, bool vertical, OdTextGlyph& out)
      : m_font(font), m_vertical(vertical), m_out(out) {}

  // Calls itself for subshapes. Position, pen, scale, stack and command count are members, so a
  // subshape goes on from its caller's state and leaves its own behind. A number without a shape
  // draws nothing.
  void run(OdUInt32 number, int depth) {
    auto it = m_font.m_shapes.find(number);
    if (it == m_font.m_shapes.end()) return;
    const std::vector<OdUInt8>& c = it->second.codes;
    size_t i = 0;
    // A shape starts with the pen down; a subshape goes on with the pen as it is.
    if (depth == 0) m_penDown = true;
    bool skip = false;
    // Past the end it gives 0 and moves i beyond the size, so a definition cut off within a
    // command reads zeros and the loops stop.
    auto u8 = [&]() -> unsigned { return i < c.size() ? c[i++] : (i = c.size() + 1, 0u); };
    auto s8 = [&]() -> int { return static_cast<OdInt8>(u8()); };
    while (i < c.size()) {
      // The count covers the subshapes too and is never set back, so once it is passed each outer
      // level also returns at its next command.
      if (++m_commands > kMaxCommands) return;
      unsigned code = u8();
      // A skipped command still reads its operands and only leaves out the effect; otherwise its
      // operands would be taken for commands. The skip holds for a single command.
      bool exec = !skip;
      skip = false;
      if (code >= 0x10) {
        // The high four bits are the length and the low four the direction: 0x24 moves by (0, 2),
        // 0x21 by (2, 1).
        if (exec) displace(kDirX[code & 0xF] * (code >> 4), kDirY[code & 0xF] * (code >> 4));
        continue;
      }
      switch (code) {
        case 0: return;
        case 1: if (exec) m_penDown = true; break;
        case 2: if (exec) { m_penDown = false; flush(); } break;
        case 3: { unsigned n = u8(); if (exec && n) m_scale /= n; break; }
        // A zero is ignored here and in the next command, since it would divide by zero or shrink
        // all that follows to a point. Factors multiply up: divide by 2, then multiply by 3, gives
        // a scale of 1.5.
        case 4: { unsigned n = u8(); if (exec && n) m_scale *= n; break; }
        case 5: if (exec && m_stack.size() < kMaxStack) m_stack.push_back(m_pos); break;
        case 6:
          if (exec && !m_stack.empty()) {
            // The polyline has to end before the jump, or the next line would be joined to it from
            // the old position.
            flush();
            m_pos = m_stack.back();
            m_stack.pop_back();
          }
          break;
        case 7: {
          OdUInt32 sub = 0;
          double subScale = 0;
          OdGeVector2d offset;
          if (m_font.m_kind == OdShxFont::kUnifont) {
            // High byte first, unlike the little-endian numbers of the file's tables.
            sub = u8() << 8;
            sub |= u8();
          } else if (m_font.m_kind == OdShxFont::kBigfont) {
            sub = u8();
            if (sub == 0) {  // extended form: number, origin, width and height of the cell
              sub = u8() << 8;
              sub |= u8();
              offset.x = s8();
              offset.y = s8();
              u8();
              unsigned h = u8();
              // Fits the subshape to its cell by height: a cell of 12 in a font of height 24 gives
              // 0.5. While parse is still looking for the height, m_above is 0 and the subshape is
              // drawn unscaled.
              if (m_font.m_above > 0 && h) subScale = h / m_font.m_above;
            }
          } else {
            sub = u8();
          }
          if (exec && depth < kMaxSubshapeDepth && sub != number) {
            double scale = m_scale;
            if (subScale > 0) {
              // The origin is an offset in the caller's scale, so it is applied before the scale
              // changes, and the flush keeps the jump from being drawn.
              flush();
              m_pos += offset * m_scale;
              m_scale *= subScale;
            }
            run(sub, depth + 1);
            // Only the form with a cell puts the scale back; after a plain subshape the scale
            // stays as that shape left it.
            if (subScale > 0) m_scale = scale;
          }
          break;
        }
        case 8: {
          int dx = s8(), dy = s8();
          if (exec) displace(dx, dy);
          break;
        }
        case 9:
          while (i < c.size()) {
            int dx = s8(), dy = s8();
            // The pair of zeros ends the list. A list cut short ends as well, because missing
            // bytes read as zeros.
            if (dx == 0 && dy == 0) break;
            if (exec) displace(dx, dy);
          }
          break;
        case 10: {
          unsigned r = u8(), oct = u8();
          if (exec) octantArc(r, oct);
          break;
        }
        case 11: {
          unsigned so = u8(), eo = u8(), rh = u8(), rl = u8(), oct = u8();
          if (exec) fractionalArc(so, eo, (rh << 8) | rl, oct);
          break;
        }
        case 12: {
          int dx = s8(), dy = s8(), b = s8();
          if (exec) bulgeArc(dx, dy, b);
          break;
        }
        case 13:
          while (i < c.size()) {
            int dx = s8(), dy = s8();
            // Tested before the bulge is read, as the closing pair has no third byte.
            if (dx == 0 && dy == 0) break;
            int b = s8();
            if (exec) bulgeArc(dx, dy, b);
          }
          break;
        case 14:
          // The command after this one is meant for vertical text only, so horizontal rendering
          // passes over it.
          if (exec && !m_vertical) skip = true;
          break;
        default: break;  // 15: not a command
      }
    }
  }

  // Must follow run, or the last polyline is lost. The advance is the place where the pen stopped;
  // vertical text runs downwards, so a pen ending at y = -30 gives a vertical advance of 30.
  void finish() {
    flush();
    m_out.advance = m_pos.x;
    m_out.verticalAdvance = -m_pos.y;
  }

 private:
  void displace(double dx, double dy) {
    OdGePoint2d to(m_pos.x + dx * m_scale, m_pos.y + dy * m_scale);
    if (m_penDown) lineTo(to);
    m_pos = to;
  }
  // Begins a polyline at m_pos when none is open, and leaves m_pos alone: the callers move it
  // afterwards.
  void lineTo(const OdGePoint2d& to) {
    if (m_current.isEmpty()) m_current.append(m_pos);
    m_current.append(to);
  }
  void flush() {
    if (m_current.size() >= 2) {
      for (const OdGePoint2d& p : m_current) m_out.bounds.addPoint(p);
      m_out.contours.push_back(m_current);
    } else if (m_current.size() == 1) {
      m_out.bounds.addPoint(m_current[0]);
    }
    m_current.clear();
  }
  // An arc around center from angle a0 (degrees) by sweep (degrees, positive counter-clockwise).
  void arc(const OdGePoint2d& center, double radius, double a0, double sweep) {
    double s = a0 * kPi / 180, w = sweep * kPi / 180;
    OdGePoint2d end(center.x + radius * std::cos(s + w), center.y + radius * std::sin(s + w));
    if (m_penDown && radius > 0) {
      // Steps of at most 10 degrees and at least two of them: 45 degrees give 4.5, rounded up to 5
      // segments.
      int n = std::max(2, static_cast<int>(std::ceil(std::fabs(w) / (kPi / 18))));
      for (int k = 1; k < n; ++k) {
        double a = s + w * k / n;
        lineTo(OdGePoint2d(center.x + radius * std::cos(a), center.y + radius * std::sin(a)));
        m_pos = m_current.last();
      }
      lineTo(end);
    }
    // The position moves to the end of the arc even with the pen up, so what follows starts in the
    // same place either way.
    m_pos = end;
  }
  void arcFromHere(double radius, double a0, double sweep) {
    double s = a0 * kPi / 180;
    // The current point lies on the circle at angle a0, so the centre is one radius back from it:
    // from (0, 0) with radius 10 and angle 0 it is (-10, 0).
    OdGePoint2d center(m_pos.x - radius * std::cos(s), m_pos.y - radius * std::sin(s));
    arc(center, radius, a0, sweep);
  }
  void octantArc(unsigned r, unsigned oct) {
    // The top bit means clockwise, the next three bits give the starting octant and the low four
    // the number of octants, 0 for a full circle. 0x12 starts at 45 degrees and sweeps 90; 0x92
    // starts there too and sweeps -90.
    bool cw = (oct & 0x80) != 0;
    int start = (oct >> 4) & 7;
    int span = oct & 0xF;
    if (span == 0) span = 8;
    arcFromHere(r * m_scale, start * 45.0, (cw ? -45.0 : 45.0) * span);
  }
  void fractionalArc(unsigned so, unsigned eo, unsigned r, unsigned oct) {
    bool cw = (oct & 0x80) != 0;
    int start = (oct >> 4) & 7;
    int span = oct & 0xF;
    if (span == 0) span = 8;
    // Offsets count in 256ths of an octant, and an end offset of 0 stands for the whole of the
    // last octant.
    if (eo == 0) eo = 256;
    const double unit = 45.0 / 256.0;
    double a0, a1;
    if (!cw) {
      a0 = start * 45.0 + so * unit;
      // The span counts the octants touched, so the last one starts at start + span - 1. Start 1,
      // span 2 and both offsets 128 give 67.5 to 112.5 degrees. The loop adds full turns until the
      // sweep is positive; the clockwise branch mirrors this.
      a1 = (start + span - 1) * 45.0 + eo * unit;
      while (a1 <= a0) a1 += 360;
    } else {
      a0 = start * 45.0 - so * unit;
      a1 = (start - span + 1) * 45.0 - eo * unit;
      while (a1 >= a0) a1 -= 360;
    }
    arcFromHere(r * m_scale, a0, a1 - a0);
  }
  void bulgeArc(int dx, int dy, int b) {
    if (b == 0 || !m_penDown) {
      displace(dx, dy);
      return;
    }
    OdGePoint2d from = m_pos;
    OdGePoint2d to(m_pos.x + dx * m_scale, m_pos.y + dy * m_scale);
    double chord = from.distanceTo(to);
    // Both ends coincide, so there is no direction for the arc and the division by the chord below
    // would fail.
    if (chord <= 0) return;
    // The bulge is the tangent of a quarter of the included angle: 127 gives 1, a half circle
    // counter-clockwise, and -127 the same clockwise. For a chord of 10 the radius is then 5.
    double bulge = b / 127.0;
    double theta = 4 * std::atan(bulge);  // included angle, signed
    double radius = chord / (2 * std::sin(std::fabs(theta) / 2));
    OdGePoint2d mid((from.x + to.x) / 2, (from.y + to.y) / 2);
    OdGeVector2d along = (to - from) / chord;
    OdGeVector2d left(-along.y, along.x);
    // Distance from the chord's middle to the centre, on the left for a counter-clockwise arc.
    double d = radius * std::cos(std::fabs(theta) / 2);
    if (std::fabs(theta) > kPi) d = -d;
    OdGePoint2d center = mid + left * (theta > 0 ? d : -d);
    double a0 = std::atan2(from.y - center.y, from.x - center.x) * 180 / kPi;
    arc(center, radius, a0, theta * 180 / kPi);
    // Sets the exact end point in place of the one computed by sine and cosine, so rounding
    // doesn't build up over a chain of arcs.
    m_pos = to;
  }

  const OdShxFont& m_font;
  bool m_vertical;
  OdTextGlyph& m_out;
  OdGePoint2d m_pos;
  bool m_penDown = true;
  double m_scale = 1;
  // Saved positions only: restoring one changes neither scale nor pen.
  std::vector<OdGePoint2d> m_stack;
  OdGePoint2dArray m_current;
  int m_commands = 0;
};

OdSmartPtr<OdShxFont> OdShxFont::load(const OdString& path) {
  OdSmartPtr<OdRdFileBuf> file = OdRdFileBuf::createObject(path);
  // The data only has to last through parsing, as names and definitions are copied into the
  // shapes.
  const std::span<const char> data = file->data();
  return loadFromMemory(data.data(), data.size(), path);
}

OdSmartPtr<OdShxFont> OdShxFont::loadFromMemory(const void* data, size_t size, const OdString& path) {
  OdSmartPtr<OdShxFont> font(new OdShxFont());
  // Set before parsing because the errors thrown there name the path.
  font->m_filePath = path;
  font->m_fileName = odFontFileStem(path);
  font->parse(static_cast<const OdUInt8*>(data), size);
  return font;
}

void OdShxFont::parse(const OdUInt8* data, size_t size) {
  auto bad = [&](const char* why) {
    throw OdError(eInvalidInput, OdString(why) + L": " + m_filePath);
  };
  static const char kSig[] = "AutoCAD-86 ";
  if (size < 32 || std::memcmp(data, kSig, sizeof(kSig) - 1) != 0) bad("Not a compiled shape file");
  // The signature line ends with CR LF and the byte 0x1A.
  size_t pos = 0;
  while (pos < 40 && pos < size && data[pos] != 0x1A) ++pos;
  if (pos >= 40 || pos >= size) bad("Not a compiled shape file");
  ++pos;
  std::string sig(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
  // The kind follows the 11 characters of the signature already compared.
  if (sig.compare(11, 6, "shapes") == 0) {
    m_kind = kShapes;
    parseShapes(data, size, pos);
  } else if (sig.compare(11, 7, "unifont") == 0) {
    m_kind = kUnifont;
    parseUnifont(data, size, pos);
  } else if (sig.compare(11, 7, "bigfont") == 0) {
    m_kind = kBigfont;
    parseBigfont(data, size, pos);
  } else {
    bad("Unknown kind of compiled shape file");
  }
  if (m_shapes.empty()) bad("Compiled shape file without shapes");
  if (m_above <= 0) {
    // A header without a height (some big fonts): the height of the tallest of the first glyphs.
    m_above = 0;
    int n = 0;
    for (auto it = m_shapes.begin(); it != m_shapes.end() && n < 32; ++it, ++n) {
      // Calls render and not shape, so glyphs drawn before the height is known don't get into the
      // cache.
      OdTextGlyph g = render(it->first, false);
      if (g.bounds.isValidExtents()) m_above = std::max(m_above, g.bounds.maxPoint().y);
    }
    // Keeps the height above zero, for the division in extended subshapes and for the blank width
    // derived from it.
    if (m_above <= 0) m_above = 1;
  }
}

void OdShxFont::parseShapes(const OdUInt8* data, size_t size, size_t pos) {
  if (pos + 6 > size) throw OdError(eInvalidInput, OdString(L"Truncated shape file: ") + m_filePath);
  unsigned count = u16le(data + pos + 4);
  pos += 6;
  // The records follow the table of 4-byte entries back to back and have no offsets of their own:
  // with two shapes they begin 8 bytes after the table's start. Each length is needed to find the
  // next record, so the loop can't go on past a broken one.
  size_t recordPos = pos + static_cast<size_t>(count) * 4;
  for (unsigned k = 0; k < count && pos + 4 <= size; ++k, pos += 4) {
    unsigned number = u16le(data + pos), len = u16le(data + pos + 2);
    if (recordPos + len > size) break;  // truncated file: keep what is whole
    Shape shape;
    splitRecord(data + recordPos, len, shape.name, shape.codes);
    recordPos += len;
    // Shape 0 describes the font and is not stored, which lets 0 mean "no shape" elsewhere in the
    // class.
    if (number == 0) {
      readFontHeader(shape);
      m_familyName = shape.name;
      continue;
    }
    m_shapes.emplace(number, std::move(shape));
  }
}

void OdShxFont::readFontHeader(const Shape& header) {
  const std::vector<OdUInt8>& c = header.codes;
  m_hasFontHeader = true;
  // A short header sets only the fields it has bytes for and leaves the others as they were.
  if (c.size() >= 1) m_above = c[0];
  if (c.size() >= 2) m_below = c[1];
  if (c.size() >= 3) m_mode = c[2];
}

void OdShxFont::parseUnifont(const OdUInt8* data, size_t size, size_t pos) {
  if (pos + 6 > size) throw OdError(eInvalidInput, OdString(L"Truncated shape file: ") + m_filePath);
  size_t count = u32le(data + pos);
  unsigned infoLen = u16le(data + pos + 4);
  pos += 6;
  if (pos + infoLen > size) throw OdError(eInvalidInput, OdString(L"Truncated shape file: ") + m_filePath);
  Shape info;
  splitRecord(data + pos, infoLen, info.name, info.codes);
  readFontHeader(info);
  m_familyName = info.name;
  pos += infoLen;
  // Starts at 1 because the count includes the information record just read. Here number and
  // length stand directly before each record, with no table in front.
  for (size_t k = 1; k < count && pos + 4 <= size; ++k) {
    unsigned number = u16le(data + pos), len = u16le(data + pos + 2);
    pos += 4;
    if (pos + len > size) break;
    Shape shape;
    splitRecord(data + pos, len, shape.name, shape.codes);
    pos += len;
    if (number) m_shapes.emplace(number, std::move(shape));
  }
}

void OdShxFont::parseBigfont(const OdUInt8* data, size_t size, size_t pos) {
  if (pos + 6 > size) throw OdError(eInvalidInput, OdString(L"Truncated shape file: ") + m_filePath);
  unsigned count = u16le(data + pos + 2);
  unsigned ranges = u16le(data + pos + 4);
  pos += 6;
  for (unsigned k = 0; k < ranges && pos + 4 <= size; ++k, pos += 4)
    m_leadRanges.emplace_back(u16le(data + pos), u16le(data + pos + 2));
  for (unsigned k = 0; k < count && pos + 8 <= size; ++k, pos += 8) {
    unsigned number = u16le(data + pos), len = u16le(data + pos + 2);
    size_t offset = u32le(data + pos + 4);
    // Each entry has its own offset from the start of the file, so a bad one can be passed over
    // without losing the rest.
    if (len == 0 || offset >= size || offset + len > size) continue;  // empty or broken entry
    Shape shape;
    splitRecord(data + offset, len, shape.name, shape.codes);
    if (number == 0) {
      readFontHeader(shape);
      m_familyName = shape.name;
      continue;
    }
    m_shapes.emplace(number, std::move(shape));
  }
}

OdUInt32 OdShxFont::getFlags() const {
  OdUInt32 flags = 0;
  switch (m_kind) {
    case kShapes: flags = m_hasFontHeader ? kShx : kShapeFile; break;
    case kUnifont: flags = kShx | kUnicode; break;
    case kBigfont: flags = kBigFont; break;
  }
  if (m_mode == 2) flags |= kVertical;
  return flags;
}

bool OdShxFont::isLeadByte(unsigned byte) const {
  // Both ends of a range belong to it. Only big fonts fill the ranges, so for the other kinds the
  // answer is false.
  for (const auto& r : m_leadRanges)
    if (byte >= r.first && byte <= r.second) return true;
  return false;
}

OdUInt32 OdShxFont::shapeForCharacter(OdChar ch) const {
  OdUInt32 code = static_cast<OdUInt32>(ch);
  // Unicode fonts, big fonts and plain shape files use the character code as the shape number;
  // only fonts of 8-bit characters need the steps below.
  if (m_kind != kShapes || !m_hasFontHeader) return hasShape(code) ? code : 0;
  if (code <= 258 && hasShape(code)) return code;  // 256 to 258 as "%%256" too
  if (int symbol = classicSymbol(ch); symbol >= 0) {
    if (hasShape(256 + symbol)) return 256 + symbol;
    if (hasShape(127 + symbol)) return 127 + symbol;
  }
  if (code >= 256) {
    // Fonts of 8-bit characters are laid out in the Windows Latin-1 code page.
    std::string bytes = OdCharMapper::fromWide(OdString(ch), CP_ANSI_1252);
    // A question mark is what the conversion gives for a character outside the code page, so it
    // counts as no match. The euro sign U+20AC becomes 0x80 and finds shape 128 if there is one.
    if (bytes.size() == 1 && bytes[0] != '?') {
      OdUInt32 b = static_cast<OdUInt8>(bytes[0]);
      if (hasShape(b)) return b;
    }
  }
  return 0;
}

bool OdShxFont::hasCharacter(OdChar ch) const {
  if (m_kind == kUnifont) {
    if (hasShape(static_cast<OdUInt32>(ch))) return true;
    // Accepts the same other codes for the diameter sign that glyph tries, so the two agree on
    // what can be drawn.
    return classicSymbol(ch) == 2 && (hasShape(0x2205) || hasShape(0x2300) || hasShape(0xD8));
  }
  return shapeForCharacter(ch) != 0;
}

const OdTextGlyph& OdShxFont::shape(OdUInt32 number, bool vertical) const {
  if (!hasShape(number)) return missingGlyph();
  // The lowest bit tells vertical from horizontal, as the two can differ: shape 65 has the keys
  // 130 and 131.
  OdUInt64 key = (static_cast<OdUInt64>(number) << 1) | (vertical ? 1 : 0);
  auto it = m_glyphs.find(key);
  if (it != m_glyphs.end()) return *it->second;
  auto g = std::make_unique<OdTextGlyph>(render(number, vertical));
  // Glyphs are held by pointer, so references returned earlier stay valid when the cache grows.
  return *m_glyphs.emplace(key, std::move(g)).first->second;
}

const OdTextGlyph& OdShxFont::glyph(OdChar ch, bool vertical) const {
  if (ch == 0xA0) ch = L' ';  // a non-breaking blank looks like a blank
  OdUInt32 number = shapeForCharacter(ch);
  if (!number && ch == L' ') {
    // A font without a blank still spaces its words.
    if (!m_blank) {
      m_blank = std::make_unique<OdTextGlyph>();
      m_blank->advance = getSpaceWidth();
      m_blank->verticalAdvance = m_above + m_below;
    }
    return *m_blank;
  }
  if (!number && m_kind == kUnifont && classicSymbol(ch) == 2) {
    for (OdUInt32 alt : {0x2205u, 0x2300u, 0xD8u})
      if (hasShape(alt)) { number = alt; break; }
  }
  if (!number) return missingGlyph();
  return shape(number, vertical);
}

const OdTextGlyph& OdShxFont::missingGlyph() const {
  if (!m_missing) {
    m_missing = std::make_unique<OdTextGlyph>();
    OdUInt32 q = shapeForCharacter(L'?');
    // A separate copy of the question mark, rendered rather than taken from the cache, so that
    // marking it as missing doesn't mark the font's real question mark.
    if (q) *m_missing = render(q, false);
    else m_missing->advance = getSpaceWidth();
    m_missing->missing = true;
  }
  return *m_missing;
}

OdTextGlyph OdShxFont::render(OdUInt32 number, bool vertical) const {
  OdTextGlyph g;
  OdShxRenderer r(*this, vertical, g);
  r.run(number, 0);
  r.finish();
  return g;
}

double OdShxFont::getSpaceWidth() const {
  // A negative width means not yet worked out. The blank's own advance is preferred, then that of
  // A, then 0.6 of the height, so 12 for a height of 20; an advance of zero or less also falls
  // back to that.
  if (m_spaceWidth < 0) {
    if (OdUInt32 s = shapeForCharacter(L' ')) m_spaceWidth = render(s, false).advance;
    else if (OdUInt32 a = shapeForCharacter(L'A')) m_spaceWidth = render(a, false).advance;
    else m_spaceWidth = m_above * 0.6;
    if (m_spaceWidth <= 0) m_spaceWidth = m_above * 0.6;
  }
  return m_spaceWidth;
}

// Goes through all shapes and ignores case. If names repeat, the first one met wins.
OdUInt32 OdShxFont::shapeNumber(const OdString& name) const {
  for (const auto& [number, shape] : m_shapes)
    if (shape.name.iCompare(name) == 0) return number;
  return 0;
}

OdString OdShxFont::shapeName(OdUInt32 number) const {
  auto it = m_shapes.find(number);
  return it == m_shapes.end() ? OdString() : it->second.name;
}

std::vector<OdUInt32> OdShxFont::shapeNumbers() const {
  std::vector<OdUInt32> numbers;
  for (const auto& entry : m_shapes) numbers.push_back(entry.first);
  return numbers;
}
