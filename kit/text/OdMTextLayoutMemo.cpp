// The memo of MTEXT layouts carried from the extents pass to the drawing pass.
#include "kit/text/OdMTextLayoutMemo.h"

#include <cstring>
#include <cwchar>
#include <functional>
#include <string_view>
#include <vector>

#include "kit/text/OdFontServices.h"
#include "kit/text/OdMemoIndex.h"

namespace {

// Every field of a style, its loaded fonts by address: two styles alike here lay out and draw
// alike.
bool sameStyle(const OdGiTextStyle& a, const OdGiTextStyle& b) {
  const OdTtfDescriptor& ta = a.ttfDescriptor();
  const OdTtfDescriptor& tb = b.ttfDescriptor();
  // Addresses and numbers come first, so the strings are compared only for styles that already
  // agree on them. Numbers are compared exactly, with no tolerance.
  return a.getFont() == b.getFont() && a.getBigFont() == b.getBigFont() && a.textSize() == b.textSize() &&
         a.xScale() == b.xScale() && a.obliquingAngle() == b.obliquingAngle() &&
         a.trackingPercent() == b.trackingPercent() && a.flags() == b.flags() && a.codePage() == b.codePage() &&
         a.fileName() == b.fileName() && a.bigFontFileName() == b.bigFontFileName() &&
         a.styleName() == b.styleName() && ta.typeface() == tb.typeface() && ta.fileName() == tb.fileName() &&
         ta.isBold() == tb.isBold() && ta.isItalic() == tb.isItalic() && ta.charSet() == tb.charSet() &&
         ta.pitchAndFamily() == tb.pitchAndFamily() && a.fontFilePath() == b.fontFilePath() &&
         a.bigFontFilePath() == b.bigFontFilePath();
}

size_t mix(size_t h, size_t v) { return (h ^ v) * size_t(0x100000001B3ull) + (h >> 29); }

// Takes the bit pattern, so 0.0 and -0.0 hash apart although sameStyle finds them equal; styleOf
// may then keep two such styles under two numbers, which costs room but draws the same.
size_t bitsOf(double d) {
  OdUInt64 bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return static_cast<size_t>(bits);
}

// A hash of the fields sameStyle compares most often apart (names aside).
size_t styleHash(const OdGiTextStyle& s) {
  size_t h = reinterpret_cast<size_t>(s.getFont());
  h = mix(h, reinterpret_cast<size_t>(s.getBigFont()));
  h = mix(h, bitsOf(s.textSize()));
  h = mix(h, bitsOf(s.xScale()));
  h = mix(h, bitsOf(s.obliquingAngle()));
  h = mix(h, bitsOf(s.trackingPercent()));
  return mix(h, s.flags());
}

// The fixed-size fields of an MTEXT's layout data, bit for bit (no padding: compared whole).
struct Fields {
  // Sixteen doubles, then six 32-bit numbers: 128 + 24 = 152 bytes, a multiple of eight, so no
  // padding arises between the members or at the end.
  double values[16] = {};
  OdInt32 attachment = 0, lineSpacingStyle = 0, columnType = 0, columnCount = 0;
  OdUInt32 flowReversed = 0, heightCount = 0;

  explicit Fields(const OdMTextData& m) {
    const double v[16] = {m.location.x,    m.location.y,      m.location.z,       m.normal.x,
                          m.normal.y,      m.normal.z,        m.direction.x,      m.direction.y,
                          m.direction.z,   m.rotation,        m.textHeight,       m.referenceWidth,
                          m.lineSpacingFactor, m.columnWidth, m.columnGutter,     m.columnHeight};
    std::memcpy(values, v, sizeof values);
    attachment = m.attachment;
    lineSpacingStyle = m.lineSpacingStyle;
    columnType = m.columnType;
    columnCount = m.columnCount;
    // Widened from bool to four bytes, since a lone byte here would bring in padding with
    // undefined contents.
    flowReversed = m.columnFlowReversed ? 1 : 0;
    // Only the number of heights fits a fixed-size key; the heights themselves are compared in
    // Impl::holds.
    heightCount = static_cast<OdUInt32>(m.columnHeights.size());
  }
  // Bitwise equality is stricter than == on doubles: 0.0 and -0.0 differ. A mismatch of that kind
  // only means that the text is laid out again.
  bool operator==(const Fields& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(sizeof(Fields) == 16 * 8 + 6 * 4, "Fields is compared whole");
// A field added to the layout data or to a style is a part of the key: Fields and sameStyle
// compare every one there is now.
static_assert(sizeof(OdMTextData) == 208, "a new field of OdMTextData joins Fields");

// Whether characters kept at a place of the bytes, one or four bytes each, are the text's.
bool sameChars(const unsigned char* at, bool wide, const OdChar* text, size_t count) {
  // The wide form is compared as raw memory, with a count of zero answered first so that memcmp
  // never sees a null pointer. In the narrow form a character above 0xFF can't equal any byte, so
  // it ends the comparison as different.
  if (wide) return count == 0 || std::memcmp(at, text, count * sizeof(OdChar)) == 0;
  for (size_t i = 0; i < count; ++i)
    if (static_cast<OdUInt32>(text[i]) != at[i]) return false;
  return true;
}

}  // namespace

const OdChar* OdMTextDrawnLayout::textOf(const Run& run, std::wstring& room) const {
  const unsigned char* at = bytes + run.start;
  room.resize(run.length);
  // Copied rather than read in place: a wide run can start at any byte, for example at 3 after a
  // narrow run of three characters, where an OdChar may not be aligned.
  if (run.wide) std::memcpy(room.data(), at, run.length * sizeof(OdChar));
  else
    for (OdUInt32 i = 0; i < run.length; ++i) room[i] = static_cast<OdChar>(at[i]);
  return room.c_str();
}

// Everything of variable length lies in shared arrays that only grow, and entries refer to it by
// position and count, not by pointer, because the arrays move when they grow. Entries are not
// removed one by one; clear drops the whole Impl.
struct OdMTextLayoutMemo::Impl {
  // A base style and drawing the layouts were made with.
  struct Group {
    OdGiTextStyle style;  // a copy: keeps its fonts loaded while their addresses are keys
    OdRxObject* database = nullptr;
  };
  struct Entry {
    size_t hash = 0;
    Fields fields;
    OdUInt32 contentsStart = 0;  // in bytes
    OdUInt32 contentsLength : 31;
    OdUInt32 contentsWide : 1;   // four bytes a character, else one
    OdUInt32 heightsStart = 0;                       // in heights, fields.heightCount of them
    OdUInt32 group = 0;
    // The place in visits where this entry was first recorded; find goes on from the place after
    // it when it had to use the index.
    OdUInt32 firstVisit = 0;
    OdUInt32 runStart = 0, runCount = 0, barStart = 0, barCount = 0;
    OdGePoint3d boundingPoints[4];
    OdGeVector3d xAxis, yAxis;
    explicit Entry(const OdMTextData& m) : fields(m), contentsLength(0), contentsWide(0) {}
  };
  static constexpr size_t kMostEntries = size_t(1) << 16;
  static constexpr size_t kMostGroups = 64;
  static constexpr size_t kMostStyles = 4096;
  static constexpr size_t kMostVisits = size_t(1) << 20;
  static constexpr size_t kMostBytes = size_t(1) << 26;
  static constexpr size_t kMostRuns = size_t(1) << 20;

  std::vector<Group> groups;
  std::vector<Entry> entries;
  std::vector<unsigned char> bytes;  // the characters of contents and runs, one or four bytes each
  std::vector<double> heights;
  std::vector<OdMTextDrawnLayout::Run> runs;
  std::vector<OdMTextDrawnLayout::Bar> bars;
  std::vector<OdGiTextStyle> styles;
  std::vector<OdMemoSlot> slots;  // of entries: a power of two, at most half taken
  std::vector<std::pair<size_t, OdUInt32>> styleSlots;  // of styles: their hash and number plus one
  // Entry numbers in the order of the remember calls, repeats included: texts A, B, A give 0, 1,
  // 0.
  std::vector<OdUInt32> visits;
  // The place in visits that find tries next. The const find moves it, so calls of find on one
  // memo must not run at the same time.
  mutable size_t nextVisit = 0;

  size_t groupOf(const OdGiTextStyle& style, OdRxObject* database) const {
    for (size_t g = 0; g < groups.size(); ++g)
      if (groups[g].database == database && sameStyle(groups[g].style, style)) return g;
    // A number no group can have, as there are at most kMostGroups of them; it stands for "not
    // found" to both find and remember.
    return kMostGroups;
  }
  // Column heights enter the hash only by their number. Texts that differ in nothing but the
  // heights therefore share a hash, and holds tells them apart.
  static size_t hashOf(size_t group, const OdMTextData& m, const Fields& f) {
    size_t h = std::hash<std::wstring_view>{}(std::wstring_view(m.contents.c_str(), m.contents.getLength()));
    h = mix(h, (group + 1) * size_t(0x9E3779B97F4A7C15ull));
    return mix(h, std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&f), sizeof f)));
  }
  // The order of the tests matters: equal lengths keep sameChars within the entry's own
  // characters, and equal fields mean equal height counts, so the last memcmp reads as many
  // heights as both sides have.
  bool holds(const Entry& e, size_t group, const OdMTextData& m, const Fields& f) const {
    const size_t length = static_cast<size_t>(m.contents.getLength());
    return e.group == group && e.contentsLength == length && e.fields == f &&
           sameChars(bytes.data() + e.contentsStart, e.contentsWide, m.contents.c_str(), length) &&
           (f.heightCount == 0 || std::memcmp(heights.data() + e.heightsStart, m.columnHeights.data(),
                                              f.heightCount * sizeof(double)) == 0);
  }
  // Needs an index with slots, since the mask is the slot count minus one. remember grows the
  // index in the same call that adds the first group, so a memo with a group has slots.
  size_t slotOf(size_t hash, size_t group, const OdMTextData& m, const Fields& f) const {
    return odFindMemoSlot(slots, hash, [&](size_t k) { return holds(entries[k], group, m, f); });
  }
  void growIndex() { odGrowMemoIndex(slots, entries, 256); }
  // Keeps characters, one byte each when that holds them; wide says which.
  void keep(const OdChar* text, size_t count, bool& wide) {
    const size_t at = bytes.size();
    // Room is made for the narrow form first. A character above 0xFF stops the loop, and the whole
    // text is then written again from the same place, so "abc" takes 3 bytes but 12 once one of
    // its characters is wide.
    bytes.resize(at + count);
    unsigned char* to = bytes.data() + at;
    wide = false;
    for (size_t i = 0; i < count; ++i) {
      if (static_cast<OdUInt32>(text[i]) > 0xFF) {
        wide = true;
        break;
      }
      to[i] = static_cast<unsigned char>(text[i]);
    }
    if (!wide) return;
    bytes.resize(at + count * sizeof(OdChar));
    std::memcpy(bytes.data() + at, text, count * sizeof(OdChar));
  }
  // The number of the style kept like style (kept now when none is), kMostStyles when full.
  size_t styleOf(const OdGiTextStyle& style) {
    const size_t hash = styleHash(style);
    // Twice as many slots as styles are allowed, 8192 for 4096, and never resized. At least half
    // stay empty, so the probing below ends, and the power of two makes the mask work.
    if (styleSlots.empty()) styleSlots.resize(2 * kMostStyles);
    const size_t mask = styleSlots.size() - 1;
    size_t i = hash & mask;
    for (; styleSlots[i].second != 0; i = (i + 1) & mask)
      if (styleSlots[i].first == hash && sameStyle(styles[styleSlots[i].second - 1], style))
        return styleSlots[i].second - 1;
    // Tested after the search, so a style already kept is still found when the table is full.
    if (styles.size() >= kMostStyles) return kMostStyles;
    styles.push_back(style);
    // The size after the push is the number plus one: the first style is stored as 1 and returned
    // as 0, which leaves 0 to mark an empty slot.
    styleSlots[i] = {hash, static_cast<OdUInt32>(styles.size())};
    return styles.size() - 1;
  }
};

OdMTextLayoutMemo::OdMTextLayoutMemo() : m_impl(std::make_unique<Impl>()) {}
OdMTextLayoutMemo::~OdMTextLayoutMemo() = default;

size_t OdMTextLayoutMemo::size() const { return m_impl->entries.size(); }

// Replacing the whole Impl also frees the arrays, so whatever an earlier find handed out points to
// freed memory afterwards.
void OdMTextLayoutMemo::clear() { m_impl = std::make_unique<Impl>(); }

bool OdMTextLayoutMemo::find(const OdMTextData& mtext, const OdGiTextStyle& style, OdRxObject* database,
                             OdMTextDrawnLayout& found) const {
  const Impl& m = *m_impl;
  if (m.groups.empty()) return false;
  odFontServices();  // text styles load their fonts through the font services
  const size_t group = m.groupOf(style, database);
  if (group == Impl::kMostGroups) return false;
  const Fields fields(mtext);
  const Impl::Entry* e = nullptr;
  // The expected entry is compared in full without hashing the text, which is what makes drawing
  // in the remembered order cheap. At the end of visits this test fails and the index takes over,
  // so a second drawing pass starts again from its first text.
  if (m.nextVisit < m.visits.size() && m.holds(m.entries[m.visits[m.nextVisit]], group, mtext, fields)) {
    e = &m.entries[m.visits[m.nextVisit]];
    ++m.nextVisit;
  } else {
    const OdMemoSlot& slot = m.slots[m.slotOf(Impl::hashOf(group, mtext, fields), group, mtext, fields)];
    // A miss leaves nextVisit as it was, so a text that was not remembered doesn't lose the place
    // for those after it.
    if (slot.entry == 0) return false;
    e = &m.entries[slot.entry - 1];
    // With repeats this is a guess: after A, B, A, C a search for A expects B next. A wrong guess
    // costs one search of the index.
    m.nextVisit = size_t(e->firstVisit) + 1;
  }
  found.runs = m.runs.data() + e->runStart;
  found.runCount = e->runCount;
  found.bars = m.bars.data() + e->barStart;
  found.barCount = e->barCount;
  // The whole arrays are handed over for characters and styles, because a run's start and style
  // count from their beginning, not from the entry's.
  found.bytes = m.bytes.data();
  found.styles = m.styles.data();
  found.boundingPoints = e->boundingPoints;
  found.xAxis = e->xAxis;
  found.yAxis = e->yAxis;
  return true;
}

void OdMTextLayoutMemo::remember(const OdMTextData& mtext, const OdGiTextStyle& style, OdRxObject* database,
                                 const OdMTextLayoutResult& layout) {
  Impl& m = *m_impl;
  if (m.entries.size() >= Impl::kMostEntries) return;
  // Bounded arenas: their places fit the entries' 32-bit numbers.
  size_t charCount = static_cast<size_t>(mtext.contents.getLength());
  for (const OdMTextFragment& f : layout.fragments) charCount += static_cast<size_t>(f.text.getLength());
  // Reckons every character at its full width, so the bound holds whichever form keep chooses. It
  // comes before any change, so a layout refused here leaves the memo untouched.
  if (m.bytes.size() + charCount * sizeof(OdChar) > Impl::kMostBytes || m.runs.size() + layout.fragments.size() > Impl::kMostRuns ||
      m.bars.size() + layout.segments.size() > Impl::kMostRuns ||
      m.heights.size() + mtext.columnHeights.size() > Impl::kMostRuns)
    return;
  odFontServices();
  size_t group = m.groupOf(style, database);
  if (group == Impl::kMostGroups) {
    if (m.groups.size() >= Impl::kMostGroups) return;
    group = m.groups.size();
    m.groups.push_back({style, database});
  }
  const Fields fields(mtext);
  // Growing moves the slots, so it has to come before slotAt is taken. With 256 slots the 129th
  // entry triggers it: 2 * 129 = 258 is more than 256.
  if (2 * (m.entries.size() + 1) > m.slots.size()) m.growIndex();
  const size_t hash = Impl::hashOf(group, mtext, fields);
  const size_t slotAt = m.slotOf(hash, group, mtext, fields);
  // The same text again adds a visit but no second copy, so that the order of drawing can still be
  // followed.
  if (m.slots[slotAt].entry != 0) {
    if (m.visits.size() < Impl::kMostVisits) m.visits.push_back(m.slots[slotAt].entry - 1);
    return;
  }
  // The runs first: a run whose style finds no room leaves the layout unremembered.
  const size_t runStart = m.runs.size(), byteStart = m.bytes.size();
  for (const OdMTextFragment& f : layout.fragments) {
    const size_t styleAt = m.styleOf(f.style);
    // Takes back the runs and characters added so far, as no entry would ever refer to them.
    // Styles and a group added on the way stay and can serve later layouts.
    if (styleAt == Impl::kMostStyles) {
      m.runs.resize(runStart);
      m.bytes.resize(byteStart);
      return;
    }
    OdMTextDrawnLayout::Run& r = m.runs.emplace_back();
    r.position = f.position;
    r.direction = f.direction;
    r.start = static_cast<OdUInt32>(m.bytes.size());
    r.length = static_cast<OdUInt32>(f.text.getLength());
    r.style = static_cast<OdUInt32>(styleAt);
    r.color = OdMTextDrawnLayout::Color::of(f.format);
    r.upright = f.upVector.length() > 0;
    m.keep(f.text.c_str(), static_cast<size_t>(f.text.getLength()), r.wide);
  }
  Impl::Entry& e = m.entries.emplace_back(mtext);
  e.hash = hash;
  e.group = static_cast<OdUInt32>(group);
  // Taken before the visit is recorded at the end, so it is that visit's own place. When visits is
  // full it lies past the end, and find goes on through the index.
  e.firstVisit = static_cast<OdUInt32>(m.visits.size());
  e.runStart = static_cast<OdUInt32>(runStart);
  e.runCount = static_cast<OdUInt32>(layout.fragments.size());
  e.contentsStart = static_cast<OdUInt32>(m.bytes.size());
  e.contentsLength = static_cast<OdUInt32>(mtext.contents.getLength());
  bool wide = false;
  m.keep(mtext.contents.c_str(), static_cast<size_t>(mtext.contents.getLength()), wide);
  e.contentsWide = wide ? 1 : 0;
  e.heightsStart = static_cast<OdUInt32>(m.heights.size());
  m.heights.insert(m.heights.end(), mtext.columnHeights.begin(), mtext.columnHeights.end());
  e.barStart = static_cast<OdUInt32>(m.bars.size());
  e.barCount = static_cast<OdUInt32>(layout.segments.size());
  for (const OdMTextSegment& s : layout.segments) m.bars.push_back({s.start, s.end, OdMTextDrawnLayout::Color::of(s.format)});
  for (int i = 0; i < 4; ++i) e.boundingPoints[i] = layout.boundingPoints[i];
  e.xAxis = layout.xAxis;
  e.yAxis = layout.yAxis;
  // The entry is already appended, so the size is its number plus one. slotAt is still right
  // because nothing since the search has changed the index.
  m.slots[slotAt] = {static_cast<OdUInt32>(m.entries.size()), odMemoTag(hash)};
  if (m.visits.size() < Impl::kMostVisits) m.visits.push_back(static_cast<OdUInt32>(m.entries.size() - 1));
}
