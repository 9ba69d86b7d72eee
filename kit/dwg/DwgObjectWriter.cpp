// The frame of DWG objects as written, and the fields taken from an object's DXF groups.
#include "kit/dwg/DwgObjectWriter.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "kit/dwg/DwgHeader.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

bool isMarker(const DwgOutGroup& g) { return g.code == 100; }

}  // namespace

// Fields are written in one pass, but texts (from R2007 on) and handle references belong in runs
// of their own after the data. Three bit writers therefore fill side by side, and finish() joins
// them in the order data, strings, handles. The context is kept by reference, so it must outlive
// the writer.
DwgObjectWriter::DwgObjectWriter(DwgRelease release, const DwgWriteContext& ctx)
    : m_release(release), m_ctx(ctx), m_data(release, CP_UTF_8), m_strings(release, CP_UTF_8),
      m_handles(release, CP_UTF_8) {}

// Resets the state of the previous object, so one writer can serve many. For each object the order
// is begin(), then beginObject() or beginEntity(), then the field calls, then finish(). The groups
// are moved from, so the caller's vector must not be read afterwards.
void DwgObjectWriter::begin(int type, uint64_t handle, std::vector<DwgOutGroup>&& groups) {
  m_type = type;
  m_handle = handle;
  m_owner = 0;
  m_xdict = 0;
  m_reactors.clear();
  m_cursor.clear();
  m_xdata.clear();
  m_keptTail = false;
  m_data.clear();
  m_strings.clear();
  m_handles.clear();
  // The common head: handle, application groups (reactors, extension dictionary), owner; the
  // body starts with the first subclass marker. Extended data (from the first 1001) close the
  // object.
  m_groups.clear();
  m_groups.reserve(groups.size());
  size_t i = 0;
  bool ownerSeen = false;
  for (; i < groups.size(); ++i) {
    DwgOutGroup& g = groups[i];
    // Without a marker this loop runs through all the groups and m_groups stays empty, so later
    // field calls write their defaults.
    if (isMarker(g)) break;
    if (g.code == 102 && g.text.size() > 1 && g.text[0] == '{') {
      const bool reactors = g.text == "{ACAD_REACTORS", xdict = g.text == "{ACAD_XDICTIONARY";
      // The inner loop stops on the closing 102 and the outer ++i steps over it. An application
      // group of another name is skipped whole. Since the 330s of reactors are consumed here, they
      // cannot be mistaken for the owner below.
      for (++i; i < groups.size() && !(groups[i].code == 102); ++i) {
        if (reactors && groups[i].code == 330) m_reactors.push_back(groups[i].h);
        if (xdict && groups[i].code == 360) m_xdict = groups[i].h;
      }
      continue;
    }
    // Only the first 330 outside braces is the owner; a later one in the head is ignored.
    if (g.code == 330 && !ownerSeen) {
      m_owner = g.h;
      ownerSeen = true;
    }
  }
  // (Groups of codes 1000 and up before the first application name are the object's own, as
  // an XRecord's.)
  bool xdata = false;
  for (; i < groups.size(); ++i) {
    // Once a 1001 is seen the flag stays set, so everything after it goes to m_xdata. That list is
    // therefore either empty or starts with a 1001.
    xdata = xdata || groups[i].code == 1001;
    if (xdata) m_xdata.push_back(std::move(groups[i]));
    else m_groups.push_back(std::move(groups[i]));
  }
  m_body = 0;
  // One flag per entry of m_groups, with the same index. take() and the section writers set it,
  // and findFrom() passes over flagged groups, so a group is not handed out twice.
  m_taken.assign(m_groups.size(), 0);
  // Markers are never fields.
  for (size_t k = 0; k < m_groups.size(); ++k)
    if (isMarker(m_groups[k])) m_taken[k] = 1;

  m_data.OT(type);
  if (since(DwgRelease::R2000) && before(DwgRelease::R2010)) {
    // The data's size in bits is not known yet. Its bit position is remembered and zero is written
    // to hold the room; finish() patches it under the same release condition.
    m_sizeFieldAt = m_data.position();
    m_data.RL(0);
  }
  m_data.H(0, handle);
}

// ---- Groups ---------------------------------------------------------------------------------

size_t DwgObjectWriter::findFrom(int code, size_t from) const {
  // The return value m_groups.size() means "not found"; take() and peek() both turn it into null.
  for (size_t k = from; k < m_groups.size(); ++k)
    if (m_groups[k].code == code && !m_taken[k]) return k;
  return m_groups.size();
}

// Each code has its own cursor, so codes can be taken in any order relative to each other, while
// groups of one code come out in file order. With 10, 20, 10, 20 in the groups, two calls of
// point(10) give the first and then the second vertex. The pointer is good until the next begin().
const DwgOutGroup* DwgObjectWriter::take(int code) {
  auto it = m_cursor.find(code);
  size_t from = it == m_cursor.end() ? 0 : it->second;
  size_t k = findFrom(code, from);
  // The cursor stays on the group found rather than after it, as the taken flag already excludes
  // it. When nothing is left it rests at the end, so further calls for that code return null
  // without a search.
  m_cursor[code] = k;
  if (k >= m_groups.size()) return nullptr;
  m_taken[k] = 1;
  return &m_groups[k];
}

// Moves no cursor and sets no flag: repeated calls give the same group, the one the next take() of
// that code will return.
const DwgOutGroup* DwgObjectWriter::peek(int code) const {
  auto it = m_cursor.find(code);
  size_t k = findFrom(code, it == m_cursor.end() ? 0 : it->second);
  return k < m_groups.size() ? &m_groups[k] : nullptr;
}

// Code 0 means "no group": the default is returned and nothing is consumed. Otherwise the group is
// consumed even when its kind cannot be converted and the default is returned. integer(), text()
// and handleOf() follow the same rules.
double DwgObjectWriter::real(int code, double def) {
  if (code == 0) return def;
  const DwgOutGroup* g = take(code);
  if (!g) return def;
  switch (g->kind) {
    case DwgOutGroup::kReal: return g->d;
    case DwgOutGroup::kInt: return double(g->i);
    case DwgOutGroup::kText: return std::strtod(g->text.c_str(), nullptr);
    default: return def;
  }
}

int64_t DwgObjectWriter::integer(int code, int64_t def) {
  if (code == 0) return def;
  const DwgOutGroup* g = take(code);
  if (!g) return def;
  switch (g->kind) {
    case DwgOutGroup::kInt: return g->i;
    // Rounds to nearest, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case DwgOutGroup::kReal: return int64_t(std::llround(g->d));
    case DwgOutGroup::kHandle: return int64_t(g->h);
    case DwgOutGroup::kText: return std::strtoll(g->text.c_str(), nullptr, 10);
    default: return def;
  }
}

std::string DwgObjectWriter::text(int code, const std::string& def) {
  if (code == 0) return def;
  const DwgOutGroup* g = take(code);
  if (!g) return def;
  switch (g->kind) {
    case DwgOutGroup::kText: return g->text;
    case DwgOutGroup::kInt: return std::to_string(g->i);
    // std::to_string prints six decimals, so 0.5 becomes "0.500000" and smaller fractions are
    // lost.
    case DwgOutGroup::kReal: return std::to_string(g->d);
    default: return def;
  }
}

uint64_t DwgObjectWriter::handleOf(int code) {
  if (code == 0) return 0;
  const DwgOutGroup* g = take(code);
  if (!g) return 0;
  switch (g->kind) {
    case DwgOutGroup::kHandle: return g->h;
    case DwgOutGroup::kInt: return uint64_t(g->i);
    // Handles in text are hexadecimal, so "1F" is 31, while integer() reads text as decimal.
    case DwgOutGroup::kText: return std::strtoull(g->text.c_str(), nullptr, 16);
    default: return 0;
  }
}

// The y and z codes lie 10 and 20 above the x code: 10 goes with 20 and 30, 210 with 220 and 230.
// Each coordinate falls back to its own default. In the 2D case z is still consumed, so that a
// later read of that code does not pick it up.
DwgPoint3 DwgObjectWriter::point(int code, const DwgPoint3& def, bool withZ) {
  DwgPoint3 p = def;
  if (code == 0) return p;
  p.x = real(code, def.x);
  p.y = real(code + 10, def.y);
  if (withZ) p.z = real(code + 20, def.z);
  else take(code + 20);  // a 2D point's z (if given) is not stored
  return p;
}

// ---- Fields ---------------------------------------------------------------------------------

double DwgObjectWriter::angleBD(int code, double defDegrees) {
  // The stored value is in radians but the returned one stays in degrees, as the group gave it: 90
  // is written as about 1.5708 and returned as 90.
  double deg = real(code, defDegrees);
  m_data.BD(deg * kDegToRad);
  return deg;
}

void DwgObjectWriter::be(int code) {
  // With no group of this code the extrusion is the positive Z axis.
  DwgPoint3 n = point(code, DwgPoint3{0, 0, 1});
  m_data.BE(n);
}

void DwgObjectWriter::cmc(int code, int defIndex) {
  DwgColor c;
  c.index = int16_t(integer(code, defIndex));
  CMC(c);
}

void DwgObjectWriter::CMC(const DwgColor& c) {
  if (before(DwgRelease::R2004)) {
    m_data.CMC(c);
    return;
  }
  // A true colour keeps the index given beside it.
  m_data.BS(c.hasRgb ? c.index : 0);
  // The top byte tells how to read the rest: a true colour 0xFF8000 becomes 0xC2FF8000, and index
  // 7 becomes 0xC3000007. Indexes 256 and 0 have top bytes of their own and leave the low bits
  // zero.
  uint32_t raw;
  if (c.hasRgb) raw = 0xC2000000u | (c.rgb & 0xFFFFFF);
  else if (c.index == 256) raw = 0xC0000000u;
  else if (c.index == 0) raw = 0xC1000000u;
  else raw = 0xC3000000u | uint8_t(c.index);
  m_data.BL(int32_t(raw));
  // Bit 0 announces the colour name and bit 1 the book name. The texts below must be written under
  // the same bits and in this order, or a reader would take the wrong strings.
  uint8_t flags = uint8_t((c.colorName.empty() ? 0 : 1) | (c.bookName.empty() ? 0 : 2));
  m_data.RC(flags);
  if (flags & 1) TV(c.colorName);
  if (flags & 2) TV(c.bookName);
}

// From R2007 on nothing in the data marks the place of a text. The strings are matched to their
// fields by order alone, so texts must be written in the order they are read.
void DwgObjectWriter::TV(const std::string& s) {
  if (since(DwgRelease::R2007)) m_strings.TU(s);
  else m_data.T(s);
}

uint64_t DwgObjectWriter::h(int code, uint8_t refCode) {
  uint64_t v = handleOf(code);
  H(refCode, v);
  // Returns what was really stored: H() writes null for an object that is not written, and the
  // caller sees 0 for it too.
  return m_ctx.written(v) ? v : 0;
}

uint64_t DwgObjectWriter::hName(int code, DwgWriteContext::Table table, uint8_t refCode) {
  std::string name = text(code);
  uint64_t v = name.empty() ? 0 : m_ctx.recordHandle(table, name);
  H(refCode, v);
  return v;
}

// ---- Common data ----------------------------------------------------------------------------

void DwgObjectWriter::writeExtendedData() {
  // Blocks by application: the items in a buffer of their own to know the size first.
  size_t k = 0;
  while (k < m_xdata.size()) {
    if (m_xdata[k].code != 1001) {
      ++k;
      continue;
    }
    uint64_t app = m_ctx.recordHandle(DwgWriteContext::kRegApp, m_xdata[k].text);
    DwgBitWriter items(m_release, CP_UTF_8);
    // j runs to the next 1001 or the end, so one pass covers one application's items and k then
    // continues from there.
    size_t j = k + 1;
    for (; j < m_xdata.size() && m_xdata[j].code != 1001; ++j) {
      const DwgOutGroup& g = m_xdata[j];
      auto asReal = [&] { return g.kind == DwgOutGroup::kReal ? g.d : g.kind == DwgOutGroup::kInt ? double(g.i) : std::strtod(g.text.c_str(), nullptr); };
      auto asInt = [&] { return g.kind == DwgOutGroup::kInt ? g.i : g.kind == DwgOutGroup::kReal ? int64_t(g.d) : std::strtoll(g.text.c_str(), nullptr, 10); };
      switch (g.code) {
        case 1000: {
          if (since(DwgRelease::R2007)) {
            // The text is stored as UTF-16, and the length below counts 16-bit units, not
            // characters. A character above 0xFFFF takes two: for 0x1F600 the remainder is 0xF600,
            // which gives 0xD83D and 0xDE00.
            OdString wide = OdCharMapper::utf8ToWide(g.text);
            std::vector<uint16_t> units;
            for (int q = 0; q < wide.getLength(); ++q) {
              uint32_t c = uint32_t(wide[q]);
              if (c >= 0x10000) {
                c -= 0x10000;
                units.push_back(uint16_t(0xD800 + (c >> 10)));
                units.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
              } else {
                units.push_back(uint16_t(c));
              }
            }
            // The length goes through a signed 16-bit value, so longer texts are cut to 32767
            // units.
            if (units.size() > 0x7FFF) units.resize(0x7FFF);
            items.RC(0);
            items.RS(int16_t(units.size()));
            for (uint16_t u : units) items.RS(int16_t(u));
          } else {
            // The length has a single byte here, hence the cut at 255.
            std::string bytes = g.text.substr(0, 255);
            items.RC(0);
            items.RC(uint8_t(bytes.size()));
            items.RC(0);
            items.RC(30);  // code page, big-endian
            items.RB(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
          }
          break;
        }
        case 1002:
          items.RC(2);
          items.RC(g.text == "}" ? 1 : 0);
          break;
        case 1003: {
          uint64_t layer = m_ctx.recordHandle(DwgWriteContext::kLayer, g.text);
          items.RC(3);
          for (int q = 0; q < 8; ++q) items.RC(uint8_t(layer >> (8 * q)));
          break;
        }
        case 1004: {
          size_t n = std::min<size_t>(g.text.size(), 255);
          items.RC(4);
          items.RC(uint8_t(n));
          items.RB(reinterpret_cast<const uint8_t*>(g.text.data()), n);
          break;
        }
        case 1005: {
          uint64_t h = g.kind == DwgOutGroup::kHandle ? g.h : std::strtoull(g.text.c_str(), nullptr, 16);
          items.RC(5);
          for (int q = 7; q >= 0; --q) items.RC(uint8_t(h >> (8 * q)));
          break;
        }
        case 1010: case 1011: case 1012: case 1013: case 1014: case 1015: {
          // The y and z groups must follow directly, as 1010, 1020, 1030. Advancing j consumes
          // them, so the switch does not meet them again, and the item's type byte comes from the
          // x code alone: 1011 gives 11.
          DwgPoint3 p;
          p.x = asReal();
          if (j + 1 < m_xdata.size() && m_xdata[j + 1].code == g.code + 10) {
            const DwgOutGroup& y = m_xdata[++j];
            p.y = y.kind == DwgOutGroup::kReal ? y.d : 0;
          }
          if (j + 1 < m_xdata.size() && m_xdata[j + 1].code == g.code + 20) {
            const DwgOutGroup& z = m_xdata[++j];
            p.z = z.kind == DwgOutGroup::kReal ? z.d : 0;
          }
          items.RC(uint8_t(g.code - 1000));
          items.P3RD(p);
          break;
        }
        case 1040: case 1041: case 1042:
          items.RC(uint8_t(g.code - 1000));
          items.RD(asReal());
          break;
        case 1070:
          items.RC(70);
          items.RS(int16_t(asInt()));
          break;
        case 1071:
          items.RC(71);
          items.RL(int32_t(asInt()));
          break;
        default: break;  // (1020 ... 1035 are taken with their points)
      }
    }
    k = j;
    // Every item is made of whole bytes, so the byte count is exact and the buffer can be appended
    // to the data at any bit offset.
    const size_t size = items.bytes().size();
    // (A block's size is 16 bits: a larger block cannot be stored and is left out.)
    if (!app || size == 0 || size > 0xFFFF) continue;
    // The cast keeps the 16 bits: a size of 40000 passes as -25536 and has the same pattern.
    m_data.BS(int16_t(size));
    m_data.H(5, app);
    m_data.append(items);
  }
  // A size of zero ends the list, which is why empty blocks are left out above. It is written even
  // when there are no extended data.
  m_data.BS(0);
}

// Must come straight after begin(), before any field of the object, because the extended data
// follow the handle that begin() wrote.
void DwgObjectWriter::beginObject() {
  writeExtendedData();
  // Filtered before counting, so that the count in the data equals the number of reactor handles
  // in the handle stream.
  std::vector<uint64_t> reactors;
  for (uint64_t r : m_reactors)
    if (m_ctx.written(r)) reactors.push_back(r);
  const bool xdict = m_xdict && m_ctx.written(m_xdict);
  m_data.BL(int32_t(reactors.size()));
  if (since(DwgRelease::R2004)) m_data.B(!xdict);
  if (since(DwgRelease::R2013)) m_data.B(false);
  H(4, m_owner);
  for (uint64_t r : reactors) H(4, r);
  // From R2004 on the flag above says that the dictionary is missing and no handle is written.
  // Earlier releases have no such flag here, so a null handle takes its place.
  if (xdict || before(DwgRelease::R2004)) H(3, xdict ? m_xdict : 0);
}

void DwgObjectWriter::writeGraphics() {
  // Proxy graphics (92 or 160 with 310 chunks) of the entity section.
  std::string bytes;
  for (size_t k = 0; k < m_groups.size(); ++k) {
    if (m_taken[k]) continue;
    if (m_groups[k].code == 100 && k > 0) break;
    if (m_groups[k].code == 92 || m_groups[k].code == 160) m_taken[k] = 1;
    if (m_groups[k].code == 310) {
      bytes += m_groups[k].text;
      m_taken[k] = 1;
    }
  }
  m_data.B(!bytes.empty());
  if (bytes.empty()) return;
  if (before(DwgRelease::R2010)) m_data.RL(int32_t(bytes.size()));
  else m_data.BLL(bytes.size());
  m_data.RB(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Works in two steps: it first gathers the properties from the groups into locals, then writes
// them in the fixed order of the format. The groups may thus come in any order. The flags in the
// data and the handles at the end depend on each other and must change together.
void DwgObjectWriter::beginEntity() {
  writeExtendedData();
  // The AcDbEntity section: from its marker to the next one.
  size_t from = 0, to = m_groups.size();
  // Only the first marker is looked at. Keeping to its section matters because later sections may
  // use the same codes for fields of their own.
  for (size_t k = 0; k < m_groups.size(); ++k)
    if (m_groups[k].code == 100) {
      if (m_groups[k].text == "AcDbEntity") {
        from = k + 1;
        for (to = from; to < m_groups.size() && m_groups[to].code != 100; ++to) {
        }
      }
      break;
    }
  std::string layer, ltype;
  DwgColor color;
  double ltScale = 1.0;
  int lineWeight = -1, invisible = 0, plotKind = 0;
  uint64_t plotStyle = 0, material = 0;
  bool paper = false;
  std::string graphics;
  for (size_t k = from; k < to; ++k) {
    const DwgOutGroup& g = m_groups[k];
    auto asInt = [&] { return g.kind == DwgOutGroup::kInt ? g.i : g.kind == DwgOutGroup::kReal ? int64_t(g.d) : 0; };
    bool used = true;
    switch (g.code) {
      case 67: paper = asInt() != 0; break;
      case 8: layer = g.text; break;
      case 6: ltype = g.text; break;
      case 62: color.index = int16_t(asInt()); break;
      case 420: color.hasRgb = true; color.rgb = uint32_t(asInt()) & 0xFFFFFF; break;
      case 440: color.hasTransparency = true; color.transparency = uint32_t(asInt()); break;
      case 430: color.colorName = g.text; break;
      case 370: lineWeight = int(asInt()); break;
      case 48: ltScale = g.kind == DwgOutGroup::kReal ? g.d : 1.0; break;
      case 60: invisible = int(asInt()); break;
      case 380: plotKind = int(asInt()); break;
      case 390: plotStyle = g.h; break;
      case 347: material = g.h; break;
      // The given size is consumed but not used: the size written below is counted from the bytes
      // gathered from the 310 groups.
      case 92: case 160: break;
      case 310: graphics += g.text; break;
      default: used = false; break;
    }
    // Marks the group so that the class's own field calls do not receive it. Codes not listed stay
    // available to them.
    if (used) m_taken[k] = 1;
  }
  // Graphics.
  m_data.B(!graphics.empty());
  if (!graphics.empty()) {
    if (before(DwgRelease::R2010)) m_data.RL(int32_t(graphics.size()));
    else m_data.BLL(graphics.size());
    m_data.RB(reinterpret_cast<const uint8_t*>(graphics.data()), graphics.size());
  }
  // Where the entity is: model space, the paper space or another block (by its owner).
  int mode = 0;
  // The owner is tested for zero first, so that an entity without an owner does not match a space
  // whose handle is 0. Modes 2 and 1 imply the owner; only mode 0 is followed by an owner handle
  // below.
  if (m_owner && m_owner == m_ctx.modelSpace()) mode = 2;
  else if (m_owner && m_owner == m_ctx.paperSpace()) mode = 1;
  (void)paper;
  std::vector<uint64_t> reactors;
  for (uint64_t r : m_reactors)
    if (m_ctx.written(r)) reactors.push_back(r);
  const bool xdict = m_xdict && m_ctx.written(m_xdict);
  // A colour of a colour book refers to its DBCOLOR object, which holds the RGB value and names.
  uint64_t book = 0;
  if (!color.colorName.empty() && since(DwgRelease::R2004)) {
    book = m_ctx.bookColor(color.colorName);
    if (book && !m_ctx.written(book)) book = 0;
  }
  // Has to be set before ENC() writes the colour, and must agree with the book handle written
  // further down.
  color.hasBookHandle = book != 0;
  m_data.BB(uint8_t(mode));
  m_data.BL(int32_t(reactors.size()));
  if (since(DwgRelease::R2004)) m_data.B(!xdict);
  if (since(DwgRelease::R2013)) m_data.B(false);
  m_data.ENC(color);
  m_data.BD(ltScale);
  // Line type: by layer, by block, continuous or a record.
  int ltFlags = 0;
  uint64_t ltHandle = 0;
  if (!ltype.empty()) {
    // The three special names are compared without regard to case and need no handle. Any other
    // name is looked up as a record; if there is none, the entity falls back to ByLayer, so flag 3
    // is not set without a handle found.
    OdString n = OdString(ltype.c_str());
    if (n.iCompare(L"ByLayer") == 0) ltFlags = 0;
    else if (n.iCompare(L"ByBlock") == 0) ltFlags = 1;
    else if (n.iCompare(L"Continuous") == 0) ltFlags = 2;
    else {
      ltHandle = m_ctx.recordHandle(DwgWriteContext::kLinetype, ltype);
      ltFlags = ltHandle ? 3 : 0;
    }
  }
  // Kind 3 promises a plot style handle. When that style is not written the kind drops to 0 and
  // the handle is left out with it.
  if (plotKind == 3 && !(plotStyle && m_ctx.written(plotStyle))) plotKind = 0;
  m_data.BB(uint8_t(ltFlags));
  m_data.BB(uint8_t(plotKind & 3));
  const bool hasMaterial = material && m_ctx.written(material);
  if (since(DwgRelease::R2007)) {
    m_data.BB(hasMaterial ? 3 : 0);
    m_data.RC(0);
  }
  if (since(DwgRelease::R2010)) {
    m_data.B(false);
    m_data.B(false);
    m_data.B(false);
  }
  m_data.BS(int16_t(invisible & 1));
  m_data.RC(uint8_t(dwgLineWeightIndex(lineWeight)));

  // Handles carry no field names, so a reader finds each by its place. The order here is part of
  // the format, and each optional handle is written under the condition that its flag in the data
  // announced.
  if (mode == 0) H(4, m_owner);
  for (uint64_t r : reactors) H(4, r);
  if (xdict) H(3, m_xdict);
  if (book) H(5, book);
  // An entity that names no layer is put on layer "0".
  H(5, layer.empty() ? m_ctx.recordHandle(DwgWriteContext::kLayer, "0") : m_ctx.recordHandle(DwgWriteContext::kLayer, layer));
  if (ltFlags == 3) H(5, ltHandle);
  if (since(DwgRelease::R2007) && hasMaterial) H(5, material);
  if (plotKind == 3) H(5, plotStyle);
}

// Copies data that were not decoded bit for bit. Without a 93 group no bits and no handles are
// written, but the object still counts as having a kept tail.
void DwgObjectWriter::writeKeptData() {
  size_t k = 0;
  while (k < m_groups.size() && m_groups[k].code != 93) ++k;
  uint64_t bits = 0;
  if (k < m_groups.size()) {
    m_taken[k] = 1;
    bits = uint64_t(m_groups[k].kind == DwgOutGroup::kInt ? m_groups[k].i : 0);
    ++k;
  }
  std::string bytes;
  for (; k < m_groups.size() && m_groups[k].code == 310; ++k) {
    bytes += m_groups[k].text;
    m_taken[k] = 1;
  }
  // The bit count is held to the bytes present, so a 93 of 100 with 8 bytes of data yields 64 bits
  // and the loop does not read past the end.
  if (bits > uint64_t(bytes.size()) * 8) bits = uint64_t(bytes.size()) * 8;
  for (uint64_t at = 0; at < bits; at += 8) {
    // The last byte may be partial, and its bits are the high ones. For 13 bits the first byte
    // gives 8, and the second is shifted right by 3 to give its upper 5.
    const unsigned n = unsigned(std::min<uint64_t>(8, bits - at));
    m_data.bits(uint64_t(uint8_t(bytes[size_t(at / 8)])) >> (8 - n), n);
  }
  m_keptTail = true;
  for (; k < m_groups.size() && m_groups[k].code != 94; ++k) {
    const DwgOutGroup& g = m_groups[k];
    // The group code decides the reference code. Other groups are skipped and stay untaken, and a
    // 94 ends the list.
    const uint8_t code = g.code == 350 ? 2 : g.code == 360 ? 3 : g.code == 340 ? 5 : g.code == 330 ? 4 : 0;
    if (!code) continue;
    m_taken[k] = 1;
    H(code, g.kind == DwgOutGroup::kHandle ? g.h : std::strtoull(g.text.c_str(), nullptr, 16));
  }
}

// Appends to m_data itself, so it can be called only once per begin(). The object is added at the
// end of out, after whatever is there already.
void DwgObjectWriter::finish(DwgObjectBytes& out) {
  DwgBitWriter& all = m_data;
  if (since(DwgRelease::R2007) && !m_keptTail) {
    // The string stream is followed by its length in bits and then a flag, so that a reader can
    // start at the flag and work backwards. Without texts the flag alone is written.
    const uint64_t n = m_strings.position();
    if (n) {
      all.append(m_strings);
      if (n >= 0x8000) {
        // A length of 0x8000 or more needs two words, the high part first; the top bit of the
        // second says that the other exists. For 0x12345 these are 2 and 0xA345.
        all.RS(int16_t(n >> 15));
        all.RS(int16_t((n & 0x7FFF) | 0x8000));
      } else {
        all.RS(int16_t(n));
      }
      all.B(true);
    } else {
      all.B(false);
    }
  }
  // Taken after the strings and before the handles, so it is the bit at which the handle stream
  // starts.
  const uint64_t endBit = all.position();
  if (since(DwgRelease::R2000) && before(DwgRelease::R2010))
    for (int q = 0; q < 4; ++q) all.patch(m_sizeFieldAt + 8 * uint64_t(q), (endBit >> (8 * q)) & 0xFF, 8);
  all.append(m_handles);
  all.alignToByte();
  const std::vector<uint8_t>& body = all.bytes();
  const uint64_t size = body.size();
  DwgBitWriter head(m_release);
  head.MS(uint32_t(size));
  // The handle stream's size in bits, padding included. With endBit 100 and 30 bits of handles,
  // the 130 bits are padded to 136 and 36 is written.
  if (since(DwgRelease::R2010)) head.UMC(size * 8 - endBit);
  const size_t start = out.size();
  out.insert(out.end(), head.bytes().begin(), head.bytes().end());
  out.insert(out.end(), body.begin(), body.end());
  // The CRC covers the size fields and the body of this object only, hence the start offset. It is
  // computed before its own two bytes are added, low byte first.
  uint16_t crc = DwgBitReader::crc8(0xC0C1, out.data() + start, out.size() - start);
  out.push_back(uint8_t(crc));
  out.push_back(uint8_t(crc >> 8));
}
