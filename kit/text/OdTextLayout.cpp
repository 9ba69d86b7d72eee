#include "kit/text/OdTextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>

#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdFontServices.h"
#include "kit/text/OdMemoIndex.h"
#include "kit/text/OdShxFont.h"

namespace {

constexpr double kUnderlineY = -0.2;
constexpr double kOverlineY = 1.2;
constexpr double kStrikeY = 0.5;

int hexValue(OdChar c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool isDigit(OdChar c) { return c >= L'0' && c <= L'9'; }

// "\M+nXXXX": a two-byte character of the code page numbered n.
OdCodePageId multiByteCodePage(OdChar n) {
  switch (n) {
    case L'1': return CP_ANSI_932;
    case L'2': return CP_ANSI_950;
    case L'3': return CP_ANSI_949;
    case L'4': return CP_ANSI_1361;
    case L'5': return CP_ANSI_936;
    default: return CP_UNDEFINED;
  }
}

// The shape of a big font that draws a character, 0 when the big font has none.
OdUInt32 bigFontShape(const OdShxFont& big, OdChar ch, OdCodePageId codePage) {
  if (ch < 0x80) return 0;
  if (big.kind() != OdShxFont::kBigfont) return big.hasCharacter(ch) ? static_cast<OdUInt32>(ch) : 0;
  static const OdCodePageId guesses[] = {CP_ANSI_932, CP_ANSI_936, CP_ANSI_950, CP_ANSI_949};
  auto tryPage = [&](OdCodePageId cp) -> OdUInt32 {
    std::string bytes = OdCharMapper::fromWide(OdString(ch), cp);
    if (bytes.size() != 2) return 0;
    unsigned lead = static_cast<OdUInt8>(bytes[0]), trail = static_cast<OdUInt8>(bytes[1]);
    if (!big.isLeadByte(lead)) return 0;
    OdUInt32 shape = (lead << 8) | trail;
    return big.hasShape(shape) ? shape : 0;
  };
  if (codePage != CP_UNDEFINED && OdCharMapper::isMultiByte(codePage)) return tryPage(codePage);
  for (OdCodePageId cp : guesses)
    if (OdUInt32 s = tryPage(cp)) return s;
  return 0;
}

void addDecorationRuns(const std::vector<OdTextChar>& chars, const std::vector<double>& starts,
                       const std::vector<double>& ends, bool whole, bool OdTextChar::*flag, double y,
                       std::vector<OdTextDecorationLine>& out) {
  size_t n = chars.size();
  size_t i = 0;
  while (i < n) {
    if (!whole && !(chars[i].*flag)) { ++i; continue; }
    size_t j = i;
    while (j + 1 < n && (whole || chars[j + 1].*flag)) ++j;
    if (ends[j] > starts[i]) out.push_back({starts[i], ends[j], y});
    i = j + 1;
  }
}
}  // namespace

void odDecodeTextCodes(const OdChar* text, int length, bool raw, std::vector<OdTextChar>& out) {
  out.clear();
  if (!text) return;
  size_t n = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
  OdTextChar state;
  for (size_t i = 0; i < n; ++i) {
    OdChar c = text[i];
    if (c == 0) break;
    if (!raw && c == L'%' && i + 2 < n && text[i + 1] == L'%') {
      OdChar code = text[i + 2];
      OdChar lowerCode = static_cast<OdChar>(std::towlower(static_cast<wint_t>(code)));
      OdChar symbol = 0;
      switch (lowerCode) {
        case L'c': symbol = 0x00D8; break;
        case L'd': symbol = 0x00B0; break;
        case L'p': symbol = 0x00B1; break;
        case L'%': symbol = L'%'; break;
        case L'u': state.underline = !state.underline; i += 2; continue;
        case L'o': state.overline = !state.overline; i += 2; continue;
        case L'k': state.strike = !state.strike; i += 2; continue;
        default: break;
      }
      if (symbol) {
        OdTextChar t = state;
        t.ch = symbol;
        out.push_back(t);
        i += 2;
        continue;
      }
      if (i + 4 < n && isDigit(text[i + 2]) && isDigit(text[i + 3]) && isDigit(text[i + 4])) {
        int value = (text[i + 2] - L'0') * 100 + (text[i + 3] - L'0') * 10 + (text[i + 4] - L'0');
        if (value > 0) {
          OdTextChar t = state;
          t.ch = static_cast<OdChar>(value);
          out.push_back(t);
          i += 4;
          continue;
        }
      }
    }
    if (!raw && c == L'\\' && i + 6 < n && text[i + 1] == L'U' && text[i + 2] == L'+') {
      int v = 0;
      bool ok = true;
      for (size_t k = 3; ok && k < 7; ++k) {
        int h = hexValue(text[i + k]);
        if (h < 0) ok = false;
        else v = v * 16 + h;
      }
      if (ok) {
        OdTextChar t = state;
        t.ch = static_cast<OdChar>(v);
        out.push_back(t);
        i += 6;
        continue;
      }
    }
    if (!raw && c == L'\\' && i + 8 <= n && text[i + 1] == L'M' && text[i + 2] == L'+') {
      OdCodePageId cp = multiByteCodePage(text[i + 3]);
      int v = 0;
      bool ok = cp != CP_UNDEFINED;
      for (size_t k = 4; ok && k < 8; ++k) {
        int h = hexValue(text[i + k]);
        if (h < 0) ok = false;
        else v = v * 16 + h;
      }
      if (ok) {
        char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        OdString w = OdCharMapper::toWide(bytes, 2, cp);
        OdTextChar t = state;
        t.ch = w.getLength() == 1 ? w[0] : static_cast<OdChar>(0xFFFD);
        out.push_back(t);
        i += 7;
        continue;
      }
    }
    OdTextChar t = state;
    t.ch = c;
    out.push_back(t);
  }
}

OdString odTextPlainText(const OdString& text) {
  std::vector<OdTextChar> chars;
  odDecodeTextCodes(text.c_str(), text.getLength(), false, chars);
  std::wstring s;
  s.reserve(chars.size());
  for (const OdTextChar& c : chars) s += c.ch;
  return OdString(std::move(s));
}

namespace {

// What a line's layout is made from besides its characters: raw, the width factor, the fonts and
// the style's settings that OdTextLine::layout reads. Two layouts of the same characters with
// equal settings are the same line (fonts are told by their address, so whoever keeps settings
// keeps the fonts too, lest an address come back for another font).
struct LayoutSettings {
  bool raw = false;
  double widthFactor = 0;
  const OdFont* font = nullptr;
  const OdFont* bigFont = nullptr;
  OdCodePageId codePage = CP_UNDEFINED;
  double tracking = 0;
  bool vertical = false, underlined = false, overlined = false, striked = false;

  LayoutSettings() = default;
  LayoutSettings(bool isRaw, double wf, const OdGiTextStyle& style, const OdFont* f, const OdFont* big)
      : raw(isRaw), widthFactor(wf), font(f), bigFont(big), codePage(style.codePage()),
        tracking(style.trackingPercent()), vertical(style.isVertical()), underlined(style.isUnderlined()),
        overlined(style.isOverlined()), striked(style.isStriked()) {}
  bool operator==(const LayoutSettings& o) const {
    return font == o.font && bigFont == o.bigFont && raw == o.raw && widthFactor == o.widthFactor &&
           codePage == o.codePage && tracking == o.tracking && vertical == o.vertical && underlined == o.underlined &&
           overlined == o.overlined && striked == o.striked;
  }
};

// The characters layout reads of a text: up to the length, or to the first terminating zero.
size_t laidOutCount(const OdChar* text, int length) {
  size_t count = 0;
  if (text) {
    const size_t limit = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
    while (count < limit && text[count] != 0) ++count;
  }
  return count;
}

// The settings a text is laid out with in a style (its fonts loaded, as layout loads them).
LayoutSettings settingsOf(bool raw, double widthFactor, const OdGiTextStyle& style) {
  odFontServices();  // text styles load their fonts through the font services
  const OdFont* font = style.getFont();
  const OdFont* big = style.getBigFont();
  return LayoutSettings(raw, widthFactor, style, font, big);
}

// The lines laid out last. One text is laid out several times in a row on its way through the
// conveyor (placed, clipped, measured, its ink boxed), each time from the same characters with
// the same fonts, so the last few layouts are kept with what they were made from. An entry holds
// its fonts, so that a font's address cannot come back for another font while it is remembered.
struct RememberedLine {
  std::wstring text;
  LayoutSettings settings;
  OdFontPtr font, bigFont;
  bool valid = false;  // line holds the layout of the rest
  OdTextLine line;

  bool matches(const OdChar* chars, size_t count, const LayoutSettings& s) const {
    return valid && text.size() == count && settings == s && std::wmemcmp(text.data(), chars, count) == 0;
  }
};

// Texts longer than this are laid out every time (they are rare, and copying them costs).
constexpr size_t kLongestRemembered = 256;
constexpr size_t kRememberedLines = 4;

struct RememberedLines {
  RememberedLine lines[kRememberedLines];
  size_t next = 0;
  std::vector<OdTextChar> chars;  // the decoded characters of the text being laid out
};

RememberedLines& rememberedLines() {
  thread_local RememberedLines lines;
  return lines;
}

// The line laid out from a text, from the remembered lines when it is one of them (then kept
// there until the next layout); null when the text is too long to be remembered.
const OdTextLine* rememberedLayout(const OdChar* text, int length, bool raw, const OdGiTextStyle& style,
                                   double widthFactor) {
  const size_t count = laidOutCount(text, length);
  if (count > kLongestRemembered) return nullptr;
  const LayoutSettings settings = settingsOf(raw, widthFactor, style);
  RememberedLines& remembered = rememberedLines();
  for (const RememberedLine& r : remembered.lines)
    if (r.matches(text, count, settings)) return &r.line;
  RememberedLine& r = remembered.lines[remembered.next];
  remembered.next = (remembered.next + 1) % kRememberedLines;
  // Should the layout fail, the entry is left out of the look-ups.
  r.valid = false;
  std::vector<OdTextChar>& chars = remembered.chars;
  odDecodeTextCodes(text, length, raw, chars);
  r.line.layout(chars, style, widthFactor);
  r.text.assign(text ? text : L"", count);
  r.settings = settings;
  r.font = const_cast<OdFont*>(settings.font);
  r.bigFont = const_cast<OdFont*>(settings.bigFont);
  r.valid = true;
  return &r.line;
}

}  // namespace

// The boxes in the order they were remembered, their characters in one arena, with an
// open-addressing index over them. The drawing pass asks for the texts in the order the extents
// pass remembered them, so the entry after the last one found is tried first, and the index is
// searched only when the order differs. Settings are grouped: the texts of a drawing are mostly
// laid out in a handful of styles.
struct OdTextBoxMemo::Impl {
  struct Group {
    LayoutSettings settings;
    OdFontPtr font, bigFont;  // kept loaded while their addresses are keys
  };
  struct Entry {
    size_t hash = 0;
    size_t start = 0;  // of the characters in the arena
    OdUInt32 length = 0;
    OdUInt32 group = 0;
    OdUInt32 firstVisit = 0;  // the place in visits of the remembering that kept it
    OdGeExtents2d box;
  };
  // Bounds on what is kept: past them, texts are laid out again as without the memo.
  static constexpr size_t kMostBoxes = size_t(1) << 18;
  static constexpr size_t kMostGroups = 64;
  // The rememberings kept in order, repeats of a kept text included.
  static constexpr size_t kMostVisits = size_t(1) << 20;

  std::vector<Group> groups;
  std::vector<Entry> entries;
  std::vector<OdChar> chars;
  std::vector<OdMemoSlot> slots;   // a power of two of them, at most half taken
  std::vector<OdUInt32> visits;    // entry numbers in the order remembered
  mutable size_t nextVisit = 0;    // where in visits the next text asked for is expected

  // The number of the group of the settings, kMostGroups when there is none.
  size_t groupOf(const LayoutSettings& settings) const {
    for (size_t g = 0; g < groups.size(); ++g)
      if (groups[g].settings == settings) return g;
    return kMostGroups;
  }
  static size_t hashOf(size_t group, const OdChar* text, size_t count) {
    const size_t h = std::hash<std::wstring_view>{}(std::wstring_view(text, count));
    return h ^ ((group + 1) * size_t(0x9E3779B97F4A7C15ull));
  }
  bool holds(const Entry& e, size_t group, const OdChar* text, size_t count) const {
    return e.group == group && e.length == count &&
           (count == 0 || std::wmemcmp(chars.data() + e.start, text, count) == 0);
  }
  // The slot of the key: the one that holds it, or the empty one where it would go.
  size_t slotOf(size_t hash, size_t group, const OdChar* text, size_t count) const {
    return odFindMemoSlot(slots, hash, [&](size_t k) { return holds(entries[k], group, text, count); });
  }
  void growIndex() { odGrowMemoIndex(slots, entries, 1024); }
};

OdTextBoxMemo::OdTextBoxMemo() : m_impl(std::make_unique<Impl>()) {}
OdTextBoxMemo::~OdTextBoxMemo() = default;

size_t OdTextBoxMemo::size() const { return m_impl->entries.size(); }

void OdTextBoxMemo::clear() { m_impl = std::make_unique<Impl>(); }

const OdGeExtents2d* OdTextBoxMemo::find(const OdChar* text, int length, bool raw, const OdGiTextStyle& style,
                                         double widthFactor) const {
  const Impl& m = *m_impl;
  if (m.groups.empty()) return nullptr;
  const size_t count = laidOutCount(text, length);
  if (count > kLongestRemembered) return nullptr;
  const size_t group = m.groupOf(settingsOf(raw, widthFactor, style));
  if (group == Impl::kMostGroups) return nullptr;
  if (!text) text = L"";
  if (m.nextVisit < m.visits.size()) {
    const Impl::Entry& e = m.entries[m.visits[m.nextVisit]];
    if (m.holds(e, group, text, count)) {
      ++m.nextVisit;
      // Readies the cache for the texts expected next: the characters of the next entry (itself
      // readied the time before) and the entry after it. Much other work comes between two texts
      // and pushes these out of the cache, which otherwise costs a miss a text. (Written out
      // here: a helper holding only prefetches counts as doing nothing and is left out.)
      if (m.nextVisit < m.visits.size()) {
        __builtin_prefetch(m.chars.data() + m.entries[m.visits[m.nextVisit]].start);
        if (m.nextVisit + 1 < m.visits.size()) __builtin_prefetch(&m.entries[m.visits[m.nextVisit + 1]]);
      }
      return &e.box;
    }
  }
  const OdMemoSlot& slot = m.slots[m.slotOf(Impl::hashOf(group, text, count), group, text, count)];
  if (slot.entry == 0) return nullptr;
  const Impl::Entry& e = m.entries[slot.entry - 1];
  m.nextVisit = size_t(e.firstVisit) + 1;
  return &e.box;
}

void OdTextBoxMemo::remember(const OdChar* text, int length, bool raw, const OdGiTextStyle& style, double widthFactor,
                             const OdGeExtents2d& box) {
  Impl& m = *m_impl;
  if (m.entries.size() >= Impl::kMostBoxes) return;
  const size_t count = laidOutCount(text, length);
  if (count > kLongestRemembered) return;
  const LayoutSettings settings = settingsOf(raw, widthFactor, style);
  size_t group = m.groupOf(settings);
  if (group == Impl::kMostGroups) {
    if (m.groups.size() >= Impl::kMostGroups) return;
    group = m.groups.size();
    Impl::Group& g = m.groups.emplace_back();
    g.settings = settings;
    g.font = const_cast<OdFont*>(settings.font);
    g.bigFont = const_cast<OdFont*>(settings.bigFont);
  }
  if (!text) text = L"";
  // The index stays at most half full, so that a key's run of slots is short.
  if (2 * (m.entries.size() + 1) > m.slots.size()) m.growIndex();
  const size_t hash = Impl::hashOf(group, text, count);
  OdMemoSlot& slot = m.slots[m.slotOf(hash, group, text, count)];
  if (slot.entry != 0) {
    if (m.visits.size() < Impl::kMostVisits) m.visits.push_back(slot.entry - 1);
    return;
  }
  Impl::Entry& e = m.entries.emplace_back();
  e.hash = hash;
  e.start = m.chars.size();
  e.length = static_cast<OdUInt32>(count);
  e.group = static_cast<OdUInt32>(group);
  e.firstVisit = static_cast<OdUInt32>(m.visits.size());
  e.box = box;
  m.chars.insert(m.chars.end(), text, text + count);
  slot = {static_cast<OdUInt32>(m.entries.size()), odMemoTag(hash)};
  if (m.visits.size() < Impl::kMostVisits) m.visits.push_back(static_cast<OdUInt32>(m.entries.size() - 1));
}

namespace {

// Reads a text's line: the remembered one, or for a long text one laid out into own.
const OdTextLine& laidOut(const OdChar* text, int length, bool raw, const OdGiTextStyle& style, double widthFactor,
                          OdTextLine& own) {
  if (const OdTextLine* line = rememberedLayout(text, length, raw, style, widthFactor)) return *line;
  std::vector<OdTextChar> chars;
  odDecodeTextCodes(text, length, raw, chars);
  own.layout(chars, style, widthFactor);
  return own;
}

}  // namespace

void OdTextLine::layout(const OdChar* text, int length, bool raw, const OdGiTextStyle& style, double widthFactor) {
  if (const OdTextLine* line = rememberedLayout(text, length, raw, style, widthFactor)) {
    if (line != this) *this = *line;
    return;
  }
  std::vector<OdTextChar> chars;
  odDecodeTextCodes(text, length, raw, chars);
  layout(chars, style, widthFactor);
}

void OdTextLine::layout(const std::vector<OdTextChar>& chars, const OdGiTextStyle& style, double widthFactor) {
  m_glyphs.clear();
  m_decorations.clear();
  m_ink = OdGeExtents2d();
  odFontServices();  // text styles load their fonts through the font services
  OdFont* font = style.getFont();
  const OdShxFont* big = OdShxFont::cast(style.getBigFont()).get();
  double cap = font->getCapHeight() > 0 ? font->getCapHeight() : 1.0;
  double s = 1.0 / cap;
  double wf = widthFactor > 0 ? widthFactor : 1.0;
  double tracking = style.trackingPercent();
  m_descent = font->getBelow() * s;
  m_ascent = font->getAbove() * s;
  m_vertical = style.isVertical() && (font->getFlags() & OdFont::kVertical) != 0;

  // Where each character's advance starts and ends (scratch kept between layouts).
  thread_local std::vector<double> starts, ends;
  starts.assign(chars.size(), 0.0);
  ends.assign(chars.size(), 0.0);
  m_glyphs.reserve(chars.size());
  // The ink's box, grown as OdGeExtents2d::addPoint grows one (a box not valid yet starts again
  // at the point), from the box m_ink starts as.
  OdGePoint2d inkLo = m_ink.minPoint(), inkHi = m_ink.maxPoint();
  auto addInk = [&](double px, double py) {
    if (!(inkHi.x >= inkLo.x && inkHi.y >= inkLo.y)) {
      inkLo.set(px, py);
      inkHi.set(px, py);
    } else {
      inkLo.set(std::min(inkLo.x, px), std::min(inkLo.y, py));
      inkHi.set(std::max(inkHi.x, px), std::max(inkHi.y, py));
    }
  };
  const OdCodePageId codePage = style.codePage();
  bool decorated = false;  // a character has a decoration switched on
  double x = 0, y = 0, widest = 0;
  OdChar prev = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    OdChar ch = chars[i].ch;
    decorated = decorated || chars[i].underline || chars[i].overline || chars[i].strike;
    OdPlacedGlyph pg;
    pg.ch = ch;
    double gs = s;
    OdUInt32 bigShape = big ? bigFontShape(*big, ch, codePage) : 0;
    if (bigShape) {
      pg.glyph = big->kind() == OdShxFont::kBigfont ? &big->shape(bigShape, m_vertical) : &big->glyph(ch, m_vertical);
      gs = 1.0 / (big->getCapHeight() > 0 ? big->getCapHeight() : cap);
    } else {
      pg.glyph = &font->glyph(ch, m_vertical);
    }
    pg.sx = gs * wf;
    pg.sy = gs;
    if (!m_vertical) {
      if (prev && !bigShape) x += font->kerning(prev, ch) * s * wf;
      pg.x = x;
      starts[i] = x;
      x += pg.glyph->advance * pg.sx * tracking;
      ends[i] = x;
    } else {
      pg.y = y;
      starts[i] = 0;
      ends[i] = pg.glyph->advance * pg.sx;
      widest = std::max(widest, ends[i]);
      y -= pg.glyph->verticalAdvance * gs * tracking;
    }
    if (pg.glyph->bounds.isValidExtents()) {
      const OdGeExtents2d& b = pg.glyph->bounds;
      addInk(pg.x + b.minPoint().x * pg.sx, pg.y + b.minPoint().y * pg.sy);
      addInk(pg.x + b.maxPoint().x * pg.sx, pg.y + b.maxPoint().y * pg.sy);
    }
    m_glyphs.push_back(pg);
    prev = ch;
  }
  m_ink.set(inkLo, inkHi);
  m_width = m_vertical ? widest : x;
  // Runs of decoration come from the characters that have one switched on, or from the style.
  if (!m_vertical && (decorated || style.isUnderlined() || style.isOverlined() || style.isStriked())) {
    addDecorationRuns(chars, starts, ends, style.isUnderlined(), &OdTextChar::underline, kUnderlineY, m_decorations);
    addDecorationRuns(chars, starts, ends, style.isOverlined(), &OdTextChar::overline, kOverlineY, m_decorations);
    addDecorationRuns(chars, starts, ends, style.isStriked(), &OdTextChar::strike, kStrikeY, m_decorations);
  }
}

OdGeExtents2d OdTextLine::box() const {
  double y0 = 0, y1 = 1;
  double x0 = 0, x1 = m_width;
  if (m_ink.isValidExtents()) {
    y0 = std::min(y0, m_ink.minPoint().y);
    y1 = std::max(y1, m_ink.maxPoint().y);
    if (m_vertical) {
      x0 = std::min(x0, m_ink.minPoint().x);
      x1 = std::max(x1, m_ink.maxPoint().x);
    }
  }
  return OdGeExtents2d(OdGePoint2d(x0, y0), OdGePoint2d(x1, y1));
}

OdTextFrame::OdTextFrame(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                         const OdGiTextStyle& style)
    : m_origin(position), m_dir(direction), m_up(upVector) {
  double h = m_up.length();
  if (m_dir.length() < 1e-300) {
    OdGeVector3d d = m_up.crossProduct(OdGeVector3d::kZAxis);
    m_dir = d.length() > 1e-300 ? d.normal() * h : OdGeVector3d(h, 0, 0);
  }
  if (h < 1e-300) {
    OdGeVector3d u = OdGeVector3d::kZAxis.crossProduct(m_dir);
    m_up = u.length() > 1e-300 ? u.normal() : OdGeVector3d::kYAxis;
    h = 0;
  }
  double t = std::tan(style.obliquingAngle());
  if (!std::isfinite(t)) t = 0;
  m_shear = m_dir.normal() * (h * t);
  m_mirrorX = style.isBackward() ? -1 : 1;
  m_mirrorY = style.isUpsideDown() ? -1 : 1;
  auto plain = [](double v) { return std::isfinite(v) && !(v == 0 && std::signbit(v)); };
  m_keepsAxes = plain(m_origin.x) && plain(m_origin.y) && plain(m_origin.z) && std::isfinite(m_dir.x) &&
                std::isfinite(m_up.y) && m_dir.y == 0 && m_dir.z == 0 && m_up.x == 0 && m_up.z == 0 &&
                m_shear.x == 0 && m_shear.y == 0 && m_shear.z == 0;
}


void odDrawText(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                const OdChar* msg, int length, bool raw, const OdGiTextStyle& style, OdTextGeometrySink& sink) {
  OdTextLine line;
  line.layout(msg, length, raw, style, 1.0);
  OdTextFrame frame(position, direction, upVector, style);
  OdGePoint3dArray pts;
  std::vector<OdGePoint3dArray> outline;
  for (const OdPlacedGlyph& g : line.glyphs()) {
    if (g.glyph->contours.empty()) continue;
    if (g.glyph->filled) outline.clear();
    for (const OdGePoint2dArray& c : g.glyph->contours) {
      pts.clear();
      for (const OdGePoint2d& p : c) pts.append(frame.point(g.x + p.x * g.sx, g.y + p.y * g.sy));
      if (g.glyph->filled) outline.push_back(pts);
      else sink.strokeOut(pts.asArrayPtr(), static_cast<int>(pts.size()));
    }
    if (g.glyph->filled && !outline.empty()) sink.outlineOut(outline);
  }
  for (const OdTextDecorationLine& d : line.decorations()) {
    OdGePoint3d seg[2] = {frame.point(d.x0, d.y), frame.point(d.x1, d.y)};
    sink.strokeOut(seg, 2);
  }
}

namespace {

void boundingPointsOf(const OdGeExtents2d& b, const OdTextFrame& frame, OdGePoint3d points[4]) {
  points[0] = frame.point(b.minPoint().x, b.maxPoint().y);
  points[1] = frame.point(b.maxPoint().x, b.maxPoint().y);
  points[2] = frame.point(b.minPoint().x, b.minPoint().y);
  points[3] = frame.point(b.maxPoint().x, b.minPoint().y);
}

// A box grown point by point exactly as OdGeExtents3d::addPoint grows one (an invalid box starts
// again at the point), kept in registers for the many points of stroked glyphs.
class GrowingBox {
 public:
  explicit GrowingBox(const OdGeExtents3d& start) : m_lo(start.minPoint()), m_hi(start.maxPoint()) {}
  void addPoint(const OdGePoint3d& p) {
    if (!(m_hi.x >= m_lo.x && m_hi.y >= m_lo.y && m_hi.z >= m_lo.z)) {
      m_lo = m_hi = p;
    } else {
      m_lo.set(std::min(m_lo.x, p.x), std::min(m_lo.y, p.y), std::min(m_lo.z, p.z));
      m_hi.set(std::max(m_hi.x, p.x), std::max(m_hi.y, p.y), std::max(m_hi.z, p.z));
    }
  }
  OdGeExtents3d box() const { return OdGeExtents3d(m_lo, m_hi); }

 private:
  OdGePoint3d m_lo, m_hi;
};

OdGeExtents3d inkExtentsOf(const OdTextLine& line, const OdTextFrame& frame) {
  GrowingBox ext{OdGeExtents3d()};
  for (const OdPlacedGlyph& g : line.glyphs()) {
    if (g.glyph->contours.empty()) continue;
    // A filled glyph's box is the box of its contours' points; in a frame that keeps the axes,
    // its two placed corners bound the placed points exactly.
    const OdGeExtents2d& b = g.glyph->bounds;
    if (frame.keepsAxes() && g.glyph->filled && b.isValidExtents() && std::isfinite(g.x) && std::isfinite(g.y) &&
        std::isfinite(g.sx) && std::isfinite(g.sy) && std::isfinite(b.minPoint().x) && std::isfinite(b.minPoint().y) &&
        std::isfinite(b.maxPoint().x) && std::isfinite(b.maxPoint().y)) {
      ext.addPoint(frame.point(g.x + b.minPoint().x * g.sx, g.y + b.minPoint().y * g.sy));
      ext.addPoint(frame.point(g.x + b.maxPoint().x * g.sx, g.y + b.maxPoint().y * g.sy));
      continue;
    }
    for (const OdGePoint2dArray& c : g.glyph->contours)
      for (const OdGePoint2d& p : c) ext.addPoint(frame.point(g.x + p.x * g.sx, g.y + p.y * g.sy));
  }
  for (const OdTextDecorationLine& d : line.decorations()) {
    ext.addPoint(frame.point(d.x0, d.y));
    ext.addPoint(frame.point(d.x1, d.y));
  }
  return ext.box();
}

// Whether the ink of a line lies inside the box of its bounding points, told without measuring
// it. In a frame that keeps the axes a point's world x follows its line x alone and its world y
// its line y alone, both monotone, so a point inside the line's box lands inside the box of the
// placed corners. The ink is the placed corners of its filled glyphs (as inkExtentsOf takes them:
// each glyph's box, which the line's ink box holds, from the same sums) and the ends of its
// decorations; every glyph drawn must be such a glyph, and the corners must be finite.
bool inkWithinBounds(const OdTextLine& line, const OdGeExtents2d& box, const OdTextFrame& frame,
                     const OdGePoint3d points[4]) {
  if (!frame.keepsAxes()) return false;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) return false;
  auto inside = [&](double x, double y) {
    return x >= box.minPoint().x && x <= box.maxPoint().x && y >= box.minPoint().y && y <= box.maxPoint().y;
  };
  for (const OdPlacedGlyph& g : line.glyphs()) {
    if (g.glyph->contours.empty()) continue;
    const OdGeExtents2d& b = g.glyph->bounds;
    if (!g.glyph->filled || !b.isValidExtents() || !std::isfinite(g.x) || !std::isfinite(g.y) ||
        !std::isfinite(g.sx) || !std::isfinite(g.sy) || !std::isfinite(b.minPoint().x) ||
        !std::isfinite(b.minPoint().y) || !std::isfinite(b.maxPoint().x) || !std::isfinite(b.maxPoint().y))
      return false;
  }
  const OdGeExtents2d& ink = line.inkExtents();
  if (ink.isValidExtents() && !(inside(ink.minPoint().x, ink.minPoint().y) && inside(ink.maxPoint().x, ink.maxPoint().y)))
    return false;
  for (const OdTextDecorationLine& d : line.decorations())
    if (!inside(d.x0, d.y) || !inside(d.x1, d.y)) return false;
  return true;
}

}  // namespace

void odTextBoundingPoints(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                          const OdChar* msg, int length, bool raw, const OdGiTextStyle& style, OdGePoint3d points[4],
                          const OdTextBoxMemo* memo) {
  const OdTextFrame frame(position, direction, upVector, style);
  if (memo) {
    if (const OdGeExtents2d* box = memo->find(msg, length, raw, style, 1.0)) {
      boundingPointsOf(*box, frame, points);
      return;
    }
  }
  OdTextLine own;
  const OdTextLine& line = laidOut(msg, length, raw, style, 1.0, own);
  boundingPointsOf(line.box(), frame, points);
}

OdGeExtents3d odTextInkExtents(const OdGePoint3d& position, const OdGeVector3d& direction,
                               const OdGeVector3d& upVector, const OdChar* msg, int length, bool raw,
                               const OdGiTextStyle& style) {
  OdTextLine own;
  const OdTextLine& line = laidOut(msg, length, raw, style, 1.0, own);
  return inkExtentsOf(line, OdTextFrame(position, direction, upVector, style));
}

OdGeExtents3d odTextBoundsAndInk(const OdGePoint3d& position, const OdGeVector3d& direction,
                                 const OdGeVector3d& upVector, const OdChar* msg, int length, bool raw,
                                 const OdGiTextStyle& style, OdGePoint3d points[4], OdTextBoxMemo* memo) {
  OdTextLine own;
  const OdTextLine& line = laidOut(msg, length, raw, style, 1.0, own);
  const OdTextFrame frame(position, direction, upVector, style);
  const OdGeExtents2d box = line.box();
  if (memo) memo->remember(msg, length, raw, style, 1.0, box);
  boundingPointsOf(box, frame, points);
  if (inkWithinBounds(line, box, frame, points)) return OdGeExtents3d();
  return inkExtentsOf(line, frame);
}

namespace {

struct RememberedPlane {
  bool known = false;
  OdGeVector3d normal;
  OdGeMatrix3d toWorld, toPlane;
};

// The matrices of the plane of a normal, from the last normal's when it is the same to the bit.
const RememberedPlane& planeOf(const OdGeVector3d& normal) {
  thread_local RememberedPlane last;
  if (!last.known || std::memcmp(&last.normal, &normal, sizeof normal) != 0) {
    last.known = false;
    last.toWorld = OdGeMatrix3d::planeToWorld(normal);
    last.toPlane = last.toWorld.transpose();  // as worldToPlane makes it
    last.normal = normal;
    last.known = true;
  }
  return last;
}

}  // namespace

OdGeMatrix3d odTextPlaneToWorld(const OdGeVector3d& normal) { return planeOf(normal).toWorld; }
OdGeMatrix3d odTextWorldToPlane(const OdGeVector3d& normal) { return planeOf(normal).toPlane; }

namespace {

// A style given the entity's own height, width factor, obliquing and mirror flags.
void applyEntityLook(OdGiTextStyle& style, const OdTextData& text) {
  style.setTextSize(text.height);
  style.setXScale(text.widthFactor);
  style.setObliquingAngle(text.oblique);
  style.setBackward(text.backward);
  style.setUpsideDown(text.upsideDown);
}

void layoutInStyle(const OdTextData& text, OdGiTextStyle& style, bool placementOnly, OdTextPlacement& out);

// Lays a text out in the style already made the entity's, into a placement of its own.
OdTextPlacement layoutInStyle(const OdTextData& text, OdGiTextStyle style, bool placementOnly) {
  OdTextPlacement out;
  layoutInStyle(text, style, placementOnly, out);
  out.style = std::move(style);
  return out;
}

}  // namespace

OdGiTextStyle odTextStyleForEntity(const OdGiTextStyle& base, const OdTextData& text) {
  base.getFont();  // load once, so that the copy shares the fonts
  OdGiTextStyle style(base);
  applyEntityLook(style, text);
  return style;
}

OdTextPlacement odLayoutText(const OdTextData& text, const OdGiTextStyle& baseStyle, bool placementOnly) {
  return layoutInStyle(text, odTextStyleForEntity(baseStyle, text), placementOnly);
}

OdTextPlacement odLayoutText(const OdTextData& text, OdGiTextStyle&& baseStyle, bool placementOnly) {
  baseStyle.getFont();  // loaded as odTextStyleForEntity loads it
  applyEntityLook(baseStyle, text);
  return layoutInStyle(text, std::move(baseStyle), placementOnly);
}

void odLayoutTextInPlace(const OdTextData& text, OdGiTextStyle& style, bool placementOnly, OdTextPlacement& out) {
  style.getFont();  // loaded as odTextStyleForEntity loads it
  applyEntityLook(style, text);
  layoutInStyle(text, style, placementOnly, out);
}

namespace {

// Lays a text out in the style already made the entity's (see odTextStyleForEntity) into out,
// all but out's style; the style is given the text's height and width factor.
void layoutInStyle(const OdTextData& text, OdGiTextStyle& style, bool placementOnly, OdTextPlacement& out) {
  const bool measured = !placementOnly || text.horizontalMode != 0 || text.verticalMode != 0;
  if (measured) {
    out.line.layout(text.text.c_str(), text.text.getLength(), text.raw, style, 1.0);
  } else {
    // The fonts load as the layout would load them.
    odFontServices();
    style.getBigFont();
  }
  const OdTextLine& line = out.line;

  double h = text.height;
  if (!(h > 0) || !std::isfinite(h)) h = style.textSize() > 0 ? style.textSize() : 1.0;
  double wf = text.widthFactor > 0 && std::isfinite(text.widthFactor) ? text.widthFactor : 1.0;
  double rot = std::isfinite(text.rotation) ? text.rotation : 0.0;
  double mx = text.backward ? -1 : 1, my = text.upsideDown ? -1 : 1;
  OdGePoint3d start = text.position;
  int hm = text.horizontalMode, vm = text.verticalMode;

  if (hm == 3 || hm == 5) {
    OdGeVector2d v(text.alignmentPoint.x - text.position.x, text.alignmentPoint.y - text.position.y);
    double len = v.length();
    double natural = line.width() * h * wf;
    if (len > 1e-12 && natural > 1e-12) {
      rot = std::atan2(v.y, v.x);
      if (hm == 3) h *= len / natural;
      else wf *= len / natural;
      start = text.backward ? text.alignmentPoint : text.position;
    }
  } else if (hm != 0 || vm != 0) {
    double width = line.width() * h * wf;
    double descent = line.descent() * h;
    double ax = 0, ay = 0;
    switch (hm) {
      case 1: case 4: ax = width / 2; break;
      case 2: ax = width; break;
      default: break;
    }
    if (hm == 4) {
      ay = (h - descent) / 2;
    } else {
      switch (vm) {
        case 1: ay = -descent; break;
        case 2: ay = h / 2; break;
        case 3: ay = h; break;
        default: break;
      }
    }
    double c = std::cos(rot), s = std::sin(rot);
    double lx = mx * ax, ly = my * ay;
    start = OdGePoint3d(text.alignmentPoint.x - (lx * c - ly * s), text.alignmentPoint.y - (lx * s + ly * c),
                        text.alignmentPoint.z);
  }

  const OdGeMatrix3d ocs = odTextPlaneToWorld(text.normal);
  OdGeVector3d dir(std::cos(rot), std::sin(rot), 0), up(-std::sin(rot), std::cos(rot), 0);
  out.position = ocs * start;
  out.direction = (ocs * dir) * (h * wf);
  out.upVector = (ocs * up) * h;
  out.normal = ocs * OdGeVector3d::kZAxis;
  out.height = h;
  out.widthFactor = wf;
  out.rotation = rot;

  if (!measured) {
    style.setTextSize(h);
    style.setXScale(wf);
    return;
  }
  OdTextFrame frame(out.position, out.direction, out.upVector, style);
  OdGeExtents2d b = line.box();
  out.boundingPoints[0] = frame.point(b.minPoint().x, b.maxPoint().y);
  out.boundingPoints[1] = frame.point(b.maxPoint().x, b.maxPoint().y);
  out.boundingPoints[2] = frame.point(b.minPoint().x, b.minPoint().y);
  out.boundingPoints[3] = frame.point(b.maxPoint().x, b.minPoint().y);
  for (const OdGePoint3d& p : out.boundingPoints) out.extents.addPoint(p);
  const OdGeExtents2d& ink = line.inkExtents();
  if (ink.isValidExtents()) {
    out.extents.addPoint(frame.point(ink.minPoint().x, ink.minPoint().y));
    out.extents.addPoint(frame.point(ink.maxPoint().x, ink.minPoint().y));
    out.extents.addPoint(frame.point(ink.minPoint().x, ink.maxPoint().y));
    out.extents.addPoint(frame.point(ink.maxPoint().x, ink.maxPoint().y));
  }
  style.setTextSize(h);
  style.setXScale(wf);
}

}  // namespace
