/*
 * Turns the contents of a multi-line text into positioned fragments, stack lines, line texts and a
 * bounding box. The tokens of the parser become paragraphs of measured items, which are broken
 * into lines; the lines then get their heights and ink, their baselines and columns, and their
 * horizontal places, in that order, since each step reads what the one before it stored. All of
 * this happens in a flat box with its origin at the top left and y pointing up, so text lies at
 * negative y. Only at the end are positions carried into the plane of the text. Widths of words
 * are remembered per thread from one call to the next.
 */
#include "kit/text/OdMTextLayout.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kit/text/OdFontServices.h"

namespace {

constexpr double kLineSpacing = 5.0 / 3.0;  // baseline to baseline, in character heights
constexpr double kDefaultTab = 4.0;         // default tab stops, in text heights
constexpr double kStackGap = 0.2;           // between a stack's parts and its middle, in part heights
// Slack for comparing lengths that were summed in different ways, so that a word that fits exactly
// is not wrapped by a rounding error.
constexpr double kEps = 1e-9;

// Fonts and styles for the formats of one text.
class StyleCache {
 public:
  // The base style is kept by reference and has to outlive this object. Its font is asked for here
  // because a format without a font of its own uses the base style as it is, without passing
  // through loadStyleRec.
  StyleCache(const OdGiTextStyle& base, OdRxObject* database) : m_base(base), m_database(database) { base.getFont(); }

  // Works on a copy, so the base style stays as it was and the result can be stored in a fragment.
  // Backward and upside-down are switched off, since the copy would otherwise carry them over from
  // the base style.
  OdGiTextStyle styleFor(const OdMTextFormat& f) {
    OdGiTextStyle style = fontStyle(f);
    style.setTextSize(f.height);
    style.setXScale(f.widthFactor);
    style.setObliquingAngle(f.oblique);
    style.setTrackingPercent(f.tracking);
    style.setUnderlined(f.underline);
    style.setOverlined(f.overline);
    style.setStriked(f.strike);
    style.setBackward(false);
    style.setUpsideDown(false);
    return style;
  }

 private:
  const OdGiTextStyle& fontStyle(const OdMTextFormat& f) {
    if (f.font.isEmpty()) return m_base;
    auto key = std::make_tuple(f.font, f.fontIsTrueType, f.bold, f.italic);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    OdGiTextStyle style(m_base);
    // The copy still names the base style's font, by typeface or by file. The way of naming that
    // is not used is emptied before the other is set, so that loadStyleRec does not find two
    // different fonts in one style.
    if (f.fontIsTrueType) {
      style.setFileName(OdString());
      style.setFont(f.font, f.bold, f.italic, f.charset, f.pitchAndFamily);
    } else {
      style.setFont(OdString(), false, false, 0, 0);
      style.setFileName(f.font);
    }
    odFontServices()->loadStyleRec(style, m_database);
    return m_fonts.emplace(key, style).first->second;
  }

  const OdGiTextStyle& m_base;
  OdRxObject* m_database;
  std::map<std::tuple<OdString, bool, bool, bool>, OdGiTextStyle> m_fonts;
};

struct Measure {
  double width = 0;
  double inkMin = 0, inkMax = 0;  // vertical ink, drawing units from the baseline
  bool hasInk = false;
};

// The advance and ink of words measured before, in line units, with what they were measured
// with. The words and spaces of texts repeat across a drawing's texts, and each word is measured
// on its own; an entry holds its fonts, so that a font's address cannot come back for another
// font while it is remembered.
struct MeasuredWord {
  OdFontPtr font, bigFont;
  OdCodePageId codePage = CP_UNDEFINED;
  double tracking = 0, widthFactor = 0;
  bool vertical = false, underlined = false, overlined = false, striked = false;
  double width = 0;
  OdGeExtents2d ink;

  // Compares what the stored measurement depended on. Text size is not among it, because entries
  // are in line units and measure() applies the height; one entry thus serves a word at 2.5 and at
  // 5.
  bool matches(const OdGiTextStyle& style, const OdFont* f, const OdFont* big, double wf) const {
    return font.get() == f && bigFont.get() == big && widthFactor == wf && codePage == style.codePage() &&
           tracking == style.trackingPercent() && vertical == style.isVertical() &&
           underlined == style.isUnderlined() && overlined == style.isOverlined() && striked == style.isStriked();
  }
};

// Words longer than this are measured every time; the memory holds at most kMostMeasuredWords
// entries and starts again empty when full.
constexpr int kLongestMeasuredWord = 64;
constexpr size_t kMostMeasuredWords = 4096;

// The count is of measurements, not of words: one word in two fonts adds two.
struct MeasuredWords {
  std::unordered_map<std::wstring, std::vector<MeasuredWord>> words;
  size_t count = 0;
};

// One memory for each thread, so it needs no lock. The fonts its entries hold stay alive until the
// memory is emptied or the thread ends.
MeasuredWords& measuredWords() {
  thread_local MeasuredWords words;
  return words;
}

// The advance (line units) and ink box of raw text laid out in a style, as OdTextLine gives them.
void measureLine(const OdString& text, const OdGiTextStyle& style, double widthFactor, double& width,
                 OdGeExtents2d& ink) {
  const int length = text.getLength();
  // A text with a null character inside is measured anew, like one that is too long.
  const bool remembered = length <= kLongestMeasuredWord && std::wmemchr(text.c_str(), 0, length) == nullptr;
  MeasuredWords& memory = measuredWords();
  std::vector<MeasuredWord>* variants = nullptr;
  const OdFont* font = nullptr;
  const OdFont* big = nullptr;
  if (remembered) {
    odFontServices();  // text styles load their fonts through the font services
    font = style.getFont();
    big = style.getBigFont();
    auto found = memory.words.find(std::wstring(text.c_str(), static_cast<size_t>(length)));
    if (found != memory.words.end()) {
      // One word has an entry for each combination of font and settings it was measured with, so
      // the list is searched for one that agrees in all of them.
      for (const MeasuredWord& w : found->second)
        if (w.matches(style, font, big, widthFactor)) {
          width = w.width;
          ink = w.ink;
          return;
        }
      // The word is known but not in this style; the new measurement joins its list without a
      // second look-up.
      variants = &found->second;
    }
  }
  OdTextLine line;
  line.layout(text.c_str(), length, true, style, widthFactor);
  width = line.width();
  ink = line.inkExtents();
  if (!remembered) return;
  // Emptying the map destroys the list that variants may point to, so the pointer is reset with it
  // and the list is made again below.
  if (memory.count >= kMostMeasuredWords) {
    memory.words.clear();
    memory.count = 0;
    variants = nullptr;
  }
  if (!variants) variants = &memory.words[std::wstring(text.c_str(), static_cast<size_t>(length))];
  MeasuredWord w;
  // The cast lets the smart pointer take a share in the font; the font itself is not changed.
  w.font = const_cast<OdFont*>(font);
  w.bigFont = const_cast<OdFont*>(big);
  w.codePage = style.codePage();
  w.tracking = style.trackingPercent();
  w.widthFactor = widthFactor;
  w.vertical = style.isVertical();
  w.underlined = style.isUnderlined();
  w.overlined = style.isOverlined();
  w.striked = style.isStriked();
  w.width = width;
  w.ink = ink;
  variants->push_back(std::move(w));
  ++memory.count;
}

Measure measure(const OdString& text, const OdGiTextStyle& style, const OdMTextFormat& f) {
  double width = 0;
  OdGeExtents2d ink;
  measureLine(text, style, f.widthFactor, width, ink);
  Measure m;
  m.width = width * f.height;
  if (ink.isValidExtents()) {
    m.hasInk = true;
    m.inkMin = ink.minPoint().y * f.height;
    m.inkMax = ink.maxPoint().y * f.height;
  }
  return m;
}

// The smallest piece the line breaker moves. Its x is counted from the start of its line, not from
// the box, so a line can be shifted by changing its x0 alone.
struct Item {
  enum Kind { kWord, kSpace, kNbsp, kTab, kStack } kind = kWord;
  OdString text, upper, lower;
  OdChar stackType = 0;
  OdMTextFormat format;
  double width = 0;
  Measure ink, upperInk, lowerInk;  // stacks: the parts
  bool breakBefore = true;  // a line may start here
  double x = 0;             // placed position on the line
};

// The lines made from a paragraph point back to it, so it must stay where it is once breaking has
// begun.
struct Paragraph {
  std::vector<Item> items;
  OdMTextParagraphFormat props;
  OdMTextFormat endFormat;  // for an empty paragraph
  bool columnBreakAfter = false;
};

// Width is the sum of the items as first placed, without indents; justification moves the items
// but leaves it unchanged. The ink is relative to the baseline, and x0 holds the indent until the
// alignment step replaces it with the final start.
struct Line {
  std::vector<Item> items;
  const Paragraph* paragraph = nullptr;
  bool first = false, last = false;  // within its paragraph
  double width = 0;
  double cap = 0, inkMin = 0, inkMax = 0;
  double baseline = 0, x0 = 0;
  int column = 0;
  bool columnBreakAfter = false;
};

bool isBlank(Item::Kind k) { return k == Item::kSpace || k == Item::kTab; }

// Splits the tokens at paragraph and column breaks and measures the rest. The result has at least
// one paragraph, even without tokens, and one more than there are breaks.
std::vector<Paragraph> buildParagraphs(const std::vector<OdMTextToken>& tokens, StyleCache& styles) {
  // The items of each paragraph, counted first so that each paragraph's list is made once.
  std::vector<size_t> itemCounts(1, 0);
  for (const OdMTextToken& t : tokens) {
    // Must split at the same tokens as the loop below, which uses these counts by paragraph index.
    if (t.type == OdMTextToken::kParagraph || t.type == OdMTextToken::kColumn) itemCounts.push_back(0);
    else ++itemCounts.back();
  }
  std::vector<Paragraph> paragraphs(1);
  paragraphs.back().items.reserve(itemCounts[0]);
  bool started = false;
  // The style of the last format measured: runs of tokens share their format.
  OdGiTextStyle style;
  OdMTextFormat styleFormat;
  bool hasStyle = false;
  for (const OdMTextToken& t : tokens) {
    Paragraph& p = paragraphs.back();
    p.endFormat = t.format;
    if (t.type == OdMTextToken::kParagraph || t.type == OdMTextToken::kColumn) {
      // A paragraph takes its properties from its first token. An empty one has no token but the
      // break that ends it, so it takes them from there.
      if (!started) p.props = t.paragraph;
      p.columnBreakAfter = t.type == OdMTextToken::kColumn;
      // Growing the vector may move the paragraphs, so p must not be used after this; the new
      // paragraph is reached through back(). It starts with the format of the break, which gives
      // it a height if nothing follows.
      paragraphs.emplace_back();
      paragraphs.back().endFormat = t.format;
      paragraphs.back().items.reserve(itemCounts[paragraphs.size() - 1]);
      started = false;
      continue;
    }
    if (!started) {
      p.props = t.paragraph;
      started = true;
    }
    Item item;
    item.format = t.format;
    const bool measured = t.type == OdMTextToken::kWord || t.type == OdMTextToken::kSpace ||
                          t.type == OdMTextToken::kNonBreakingSpace || t.type == OdMTextToken::kStack;
    // A tab is left out since its width depends on where it lands, so it needs no style.
    if (measured && (!hasStyle || !(styleFormat == t.format))) {
      style = styles.styleFor(t.format);
      styleFormat = t.format;
      hasStyle = true;
    }
    switch (t.type) {
      case OdMTextToken::kWord:
        item.kind = Item::kWord;
        item.text = t.text;
        item.ink = measure(t.text, style, t.format);
        item.width = item.ink.width;
        break;
      case OdMTextToken::kSpace:
      case OdMTextToken::kNonBreakingSpace:
        // Both draw a space, but the non-breaking one is not a blank for isBlank. It therefore
        // holds its neighbours together and is not dropped at a line end.
        item.kind = t.type == OdMTextToken::kSpace ? Item::kSpace : Item::kNbsp;
        item.text = L" ";
        item.width = measure(L" ", style, t.format).width;
        break;
      case OdMTextToken::kTab:
        item.kind = Item::kTab;
        break;
      case OdMTextToken::kStack: {
        item.kind = Item::kStack;
        item.upper = t.upper;
        item.lower = t.lower;
        item.stackType = t.stackType;
        item.upperInk = measure(t.upper, style, t.format);
        item.lowerInk = measure(t.lower, style, t.format);
        double pad = 0.1 * t.format.height;
        // Side by side, the parts have half a text height between them for the slanted line; one
        // above the other, the wider part counts, with a tenth of the height on both sides. At
        // height 10 with parts 6 and 8 wide, the first gives 6 + 5 + 8 = 19 and the second 8 + 2 =
        // 10.
        if (t.stackType == L'#')
          item.width = item.upperInk.width + 0.5 * t.format.height + item.lowerInk.width;
        else
          item.width = std::max(item.upperInk.width, item.lowerInk.width) + 2 * pad;
        break;
      }
      default: break;
    }
    if (!p.items.empty()) {
      Item::Kind prev = p.items.back().kind;
      // Two items meeting without a blank belong together, as when the format changes in the
      // middle of a word, and no line may start between them. The first item of a paragraph keeps
      // the default, true.
      item.breakBefore = isBlank(prev) || isBlank(item.kind);
    }
    p.items.push_back(std::move(item));
  }
  return paragraphs;
}

// The position after x, counted from the left edge of the column. The paragraph's stops are tried
// in list order and the first beyond x is taken, so they have to be in ascending order. Past them
// come default stops: with h0 = 2 they are 8 apart, so x = 5 goes to 8 and x = 8 goes on to 16.
double nextTabStop(double x, const OdMTextParagraphFormat& props, double h0) {
  for (const OdMTextTabStop& stop : props.tabs) {
    double pos = stop.position * h0;
    if (pos > x + kEps) return pos;
  }
  double step = kDefaultTab * h0;
  // The small addition makes an x just short of a stop through rounding count as being on it, or
  // the tab would have almost no width.
  return (std::floor(x / step + kEps) + 1) * step;
}

// Breaks a paragraph into lines no wider than the width available (0: no limit).
void breakParagraph(const Paragraph& p, double boxWidth, double h0, std::vector<Line>& lines) {
  // The first-line indent is relative to the left indent, so a negative one makes the first line
  // hang out to the left.
  double indentFirst = (p.props.indentLeft + p.props.indentFirst) * h0;
  double indentLeft = p.props.indentLeft * h0;
  double indentRight = p.props.indentRight * h0;
  size_t firstLine = lines.size();
  auto newLine = [&](bool first) {
    Line l;
    l.paragraph = &p;
    l.first = first;
    l.x0 = first ? indentFirst : indentLeft;
    lines.push_back(std::move(l));
  };
  newLine(true);
  // Blanks are held back until it is known on which line the next word goes. Those still waiting
  // when the items run out are not placed, so a paragraph of blanks alone gives a line without
  // items.
  std::vector<size_t> pending;  // blanks waiting for the next word, by their place in items
  const std::vector<Item>& items = p.items;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (isBlank(item.kind)) {
      pending.push_back(i);
      continue;
    }
    Line* line = &lines.back();
    // A line that has no items yet takes the word even if it is too wide. This keeps a long word
    // from producing empty lines; it sticks out of the box instead.
    if (item.breakBefore && boxWidth > 0 && !line->items.empty()) {
      // The word and what sticks to it, after the blanks before it.
      double chunk = item.width;
      for (size_t k = i + 1; k < items.size() && !items[k].breakBefore; ++k) chunk += items[k].width;
      double x = line->width;
      // Tries out where the word would start, without placing anything yet. A tab has to be worked
      // out from the position reached, so the blanks are walked in order.
      for (size_t k : pending) {
        const Item& b = items[k];
        x = b.kind == Item::kTab ? nextTabStop(line->x0 + x, p.props, h0) - line->x0 : x + b.width;
      }
      double avail = boxWidth - line->x0 - indentRight;
      if (x + chunk > avail + kEps) {
        // The blanks at the break are dropped, so the new line starts with its word. Blanks at the
        // start of a paragraph are kept, since no break comes before them.
        pending.clear();
        newLine(false);
        // Adding a line may have moved the others, so the pointer is taken again.
        line = &lines.back();
      }
    }
    for (size_t k : pending) {
      Item b = items[k];
      // Turns the tab into a fixed distance from here to its stop; alignment may later shift the
      // line, but this width stays.
      if (b.kind == Item::kTab) b.width = std::max(0.0, nextTabStop(line->x0 + line->width, p.props, h0) - line->x0 - line->width);
      b.x = line->width;
      line->width += b.width;
      line->items.push_back(std::move(b));
    }
    pending.clear();
    Item placed = item;
    placed.x = line->width;
    line->width += placed.width;
    line->items.push_back(std::move(placed));
  }
  lines[firstLine].first = true;
  lines.back().last = true;
  lines.back().columnBreakAfter = p.columnBreakAfter;
}

void lineMetrics(Line& line) {
  line.cap = 0;
  line.inkMin = 0;
  line.inkMax = 0;
  bool any = false;
  for (const Item& it : line.items) {
    if (it.kind == Item::kWord || it.kind == Item::kStack || it.kind == Item::kNbsp) {
      // Ordinary spaces are left out, so a space in a larger format does not push the lines apart.
      line.cap = std::max(line.cap, it.format.height);
      any = true;
    }
  }
  // A line without items still takes up room, with the height of the format in which its paragraph
  // ended.
  if (!any) line.cap = line.items.empty() ? line.paragraph->endFormat.height : line.items.front().format.height;
}

// How far an item is raised above the baseline of its line when it is lower than the tallest one.
// With a line height of 10 and an item of 4, case 1 raises it by 3, case 2 by 6, and other values
// leave it on the baseline.
double alignOffset(const OdMTextFormat& f, double cap) {
  switch (f.align) {
    case 1: return (cap - f.height) / 2;
    case 2: return cap - f.height;
    default: return 0;
  }
}

}  // namespace

OdMTextLayoutResult odLayoutMText(const OdMTextData& data, const OdGiTextStyle& baseStyle, OdRxObject* database) {
  OdMTextLayoutResult out;
  // The height that indents, tab stops and exact line spacing are multiples of. It falls back to
  // the size of the style and then to 1, so it is above zero and can be divided by.
  double h0 = data.textHeight > 0 && std::isfinite(data.textHeight) ? data.textHeight
              : baseStyle.textSize() > 0                            ? baseStyle.textSize()
                                                                    : 1.0;
  StyleCache styles(baseStyle, database);
  OdMTextParser parser(data.contents, h0);
  // The lines keep pointers into this vector, so it must not change from here on.
  std::vector<Paragraph> paragraphs = buildParagraphs(parser.tokens(), styles);

  bool columns = data.columnType != 0 && data.columnWidth > 0;
  // With columns, the column width replaces the reference width. Zero means that lines end only at
  // paragraph breaks.
  double wrap = columns ? data.columnWidth : (data.referenceWidth > 0 && std::isfinite(data.referenceWidth) ? data.referenceWidth : 0);

  std::vector<Line> lines;
  lines.reserve(paragraphs.size() * 2);
  for (const Paragraph& p : paragraphs) breakParagraph(p, wrap, h0, lines);
  // A text that ends with a paragraph break has no line after it.
  if (lines.size() > 1 && lines.back().items.empty() && paragraphs.back().items.empty()) lines.pop_back();

  double factor = data.lineSpacingFactor > 0 && std::isfinite(data.lineSpacingFactor) ? data.lineSpacingFactor : 1.0;
  factor = std::clamp(factor, 0.25, 4.0);
  bool exact = data.lineSpacingStyle == 2;

  // Vertical metrics and ink of every line.
  for (Line& l : lines) {
    lineMetrics(l);
    bool any = false;
    for (const Item& it : l.items) {
      double off = alignOffset(it.format, l.cap);
      auto addInk = [&](const Measure& m, double base) {
        if (!m.hasInk) return;
        // The first ink replaces the initial zeros, so ink that lies wholly above the baseline is
        // recorded as such.
        if (!any) { l.inkMin = base + m.inkMin; l.inkMax = base + m.inkMax; any = true; }
        l.inkMin = std::min(l.inkMin, base + m.inkMin);
        l.inkMax = std::max(l.inkMax, base + m.inkMax);
      };
      if (it.kind == Item::kWord) addInk(it.ink, off);
      if (it.kind == Item::kStack) {
        double mid = l.cap / 2, gap = kStackGap * it.format.height;
        addInk(it.upperInk, mid + gap);
        addInk(it.lowerInk, mid - gap - it.format.height);
      }
    }
  }

  // Baselines and columns.
  auto columnLimit = [&](int c) -> double {
    if (!columns) return 0;
    if (c < static_cast<int>(data.columnHeights.size()) && data.columnHeights[c] > 0) return data.columnHeights[c];
    return data.columnHeight;
  };
  int column = 0;
  bool firstInColumn = true;
  const Line* prev = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    auto place = [&]() {
      if (firstInColumn || !prev) {
        // The first line hangs from the top of the box: its baseline lies one line height below
        // zero.
        l.baseline = -l.cap;
      } else {
        // Exact spacing ignores the heights on the lines; otherwise the taller of the two
        // neighbours sets the distance, so a large word gets room above and below. At height 3 and
        // factor 1 the baselines are 5 apart. A factor of the paragraph replaces that of the text.
        double spacing = exact ? h0 : std::max(prev->cap, l.cap);
        double f = factor;
        if (l.paragraph->props.lineSpacingFactor > 0) f = std::clamp(l.paragraph->props.lineSpacingFactor, 0.25, 4.0);
        l.baseline = prev->baseline - f * kLineSpacing * spacing;
      }
    };
    place();
    // The first line of a column is not tested, so every column that is begun takes at least one
    // line and a line higher than the limit cannot be passed on for ever.
    if (columns && !firstInColumn) {
      double limit = columnLimit(column);
      // When the last column allowed is reached, the remaining lines run on below its limit.
      bool more = data.columnType == 2 || data.columnCount <= 0 || column + 1 < data.columnCount;
      double bottom = l.baseline + std::min(0.0, l.inkMin);
      if (limit > 0 && more && -bottom > limit + kEps) {
        ++column;
        firstInColumn = true;
        // The line goes to the top of the next column, so its baseline is computed again with
        // firstInColumn set.
        place();
      }
    }
    l.column = column;
    firstInColumn = false;
    prev = &l;
    // Without columns, a column break has just the effect of a paragraph break.
    if (l.columnBreakAfter && columns) {
      ++column;
      firstInColumn = true;
    }
  }
  // Type 1 counts its columns even when the text does not fill them, so the box keeps its full
  // width.
  int columnCount = columns ? std::max(column + 1, data.columnType == 1 ? data.columnCount : 0) : 1;

  // The box: the width to align in and the height of the tallest column.
  double longest = 0;
  // Without wrapping, the longest line with its indents serves as the box, so that centred and
  // right-aligned lines have something to align to.
  for (const Line& l : lines) longest = std::max(longest, l.x0 + l.width + l.paragraph->props.indentRight * h0);
  double boxWidth = wrap > 0 ? wrap : longest;
  // There is one gutter fewer than columns: three columns of 50 with gutters of 5 give 160.
  double totalWidth = columns ? columnCount * data.columnWidth + (columnCount - 1) * data.columnGutter : boxWidth;
  double bottom = 0, inkTop = 0;
  for (const Line& l : lines) bottom = std::min(bottom, l.baseline + std::min(0.0, l.inkMin));
  // Ink of the first line that rises above the top of the box, such as an accent. It is added to
  // the reported height but does not move the box.
  if (!lines.empty()) inkTop = std::max(0.0, lines.front().baseline + lines.front().inkMax);
  double boxHeight = -bottom;

  // Horizontal placement of the lines.
  int attachment = std::clamp(data.attachment, 1, 9);
  // The nine attachments run row by row. Attachment 6 gives column 5 % 3 = 2 and row 5 / 3 = 1,
  // the middle of the right edge.
  int attachColumn = (attachment - 1) % 3;  // 0 left, 1 centre, 2 right
  int attachRow = (attachment - 1) / 3;     // 0 top, 1 middle, 2 bottom
  for (Line& l : lines) {
    const OdMTextParagraphFormat& props = l.paragraph->props;
    // A paragraph without an alignment of its own follows the attachment, so a text attached at
    // the right is also aligned right.
    int align = props.alignment ? props.alignment : attachColumn + 1;
    double right = boxWidth - props.indentRight * h0;
    double start = l.x0;
    double natural = l.width;
    // Trailing blanks do not count for the alignment.
    for (auto it = l.items.rbegin(); it != l.items.rend() && isBlank(it->kind); ++it) natural -= it->width;
    if (align == 2) start = l.x0 + (right - l.x0 - natural) / 2;
    else if (align == 3) start = right - natural;
    else if ((align == 4 && !l.last) || align == 5) {
      int gaps = 0;
      for (const Item& it : l.items) if (it.kind == Item::kSpace) ++gaps;
      double extra = right - l.x0 - natural;
      if (gaps > 0 && extra > 0 && wrap > 0) {
        double add = extra / gaps, shift = 0;
        for (Item& it : l.items) {
          it.x += shift;
          if (it.kind == Item::kSpace) { it.width += add; shift += add; }
        }
      }
    }
    l.x0 = start;
  }

  // The plane of the text.
  OdGeVector3d normal = data.normal.isZeroLength() ? OdGeVector3d::kZAxis : data.normal.normal();
  // Takes out the part of the direction that points along the normal, so the x axis lies in the
  // plane of the text. If nothing is left, the rotation angle gives the axis instead.
  OdGeVector3d xAxis = data.direction - normal * data.direction.dotProduct(normal);
  if (xAxis.length() < 1e-12) {
    OdGeMatrix3d ocs = OdGeMatrix3d::planeToWorld(normal);
    xAxis = ocs * OdGeVector3d(std::cos(data.rotation), std::sin(data.rotation), 0);
  }
  xAxis.normalize();
  OdGeVector3d yAxis = normal.crossProduct(xAxis).normal();
  // The attachment point in box coordinates. For attachment 5 it is half the width to the right
  // and half the height down; world() subtracts it, so that this point falls on the location of
  // the text.
  double ax = attachColumn * totalWidth / 2;
  double ay = -attachRow * boxHeight / 2;
  auto world = [&](double x, double y) { return data.location + xAxis * (x - ax) + yAxis * (y - ay); };
  auto columnX = [&](int c) {
    if (!columns) return 0.0;
    // Reversed flow counts the columns from the right: of three, the first is placed at index 2.
    int k = data.columnFlowReversed ? columnCount - 1 - c : c;
    return k * (data.columnWidth + data.columnGutter);
  };

  // Fragments: runs of one format on a line.
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    double cx = columnX(l.column) + l.x0;
    std::wstring reading;
    bool justified = false;
    {
      const OdMTextParagraphFormat& props = l.paragraph->props;
      int align = props.alignment ? props.alignment : attachColumn + 1;
      // Has to agree with the test that stretched the spaces above, since it decides whether the
      // runs are cut at them.
      justified = ((align == 4 && !l.last) || align == 5) && wrap > 0;
    }
    OdMTextFragment run;
    bool open = false;
    double runInkMin = 0, runInkMax = 0;
    // Finishes the run in progress; calling it with none open does nothing. The lengths of the two
    // vectors carry the size: direction the height times the width factor, upVector the height.
    auto close = [&]() {
      if (!open) return;
      const std::wstring& t = run.text.str();
      open = false;
      if (t.empty()) return;
      OdGiTextStyle style = styles.styleFor(run.format);
      double h = run.format.height;
      run.style = style;
      run.position = world(run.x, run.y);
      run.direction = xAxis * (h * run.format.widthFactor);
      run.upVector = yAxis * h;
      run.line = static_cast<int>(li);
      run.column = l.column;
      out.extents.addPoint(world(run.x, run.y + runInkMin));
      out.extents.addPoint(world(run.x + run.width, run.y + runInkMax));
      out.fragments.push_back(run);
    };
    for (size_t k = 0; k < l.items.size(); ++k) {
      const Item& it = l.items[k];
      double baseline = l.baseline + alignOffset(it.format, l.cap);
      if (it.kind == Item::kTab) {
        // A tab is not drawn. The run ends before it, and the next one starts at the place the
        // breaker gave its item.
        close();
        reading += L'\t';
        continue;
      }
      if (it.kind == Item::kStack) {
        close();
        reading += it.upper.str();
        reading += it.stackType;
        reading += it.lower.str();
        const OdMTextFormat& f = it.format;
        double h = f.height, mid = l.baseline + l.cap / 2, gap = kStackGap * h;
        double x = cx + it.x;
        double pad = 0.1 * h;
        // Places one part of a stack as a fragment of its own; an empty part gives none. A part
        // without ink counts in the extents from its baseline up to its height.
        auto part = [&](const OdString& text, double px, double py, const Measure& m) {
          if (text.isEmpty()) return;
          OdMTextFragment frag;
          frag.text = text;
          frag.format = f;
          frag.style = styles.styleFor(f);
          frag.x = px;
          frag.y = py;
          frag.width = m.width;
          frag.position = world(px, py);
          frag.direction = xAxis * (h * f.widthFactor);
          frag.upVector = yAxis * h;
          frag.line = static_cast<int>(li);
          frag.column = l.column;
          frag.stacked = true;
          out.extents.addPoint(world(px, py + (m.hasInk ? m.inkMin : 0)));
          out.extents.addPoint(world(px + m.width, py + (m.hasInk ? m.inkMax : h)));
          out.fragments.push_back(std::move(frag));
        };
        // The slanted line starts a tenth of the height after the upper part and is three tenths
        // wide, which leaves another tenth before the lower part. Together they are the half
        // height counted in the item's width.
        if (it.stackType == L'#') {
          part(it.upper, x, mid + gap * 0.5, it.upperInk);
          double sx = x + it.upperInk.width + 0.1 * h;
          out.segments.push_back({world(sx, l.baseline), world(sx + 0.3 * h, l.baseline + l.cap), f});
          part(it.lower, x + it.upperInk.width + 0.5 * h, l.baseline, it.lowerInk);
        } else {
          double w = it.width - 2 * pad;
          bool centred = it.stackType == L'/';
          // At line height and text height 10 the middle is 5 above the baseline and the gap 2, so
          // the upper part stands at 7 and the lower one at -7. With '/' the parts are centred and
          // get a line between them; other types are aligned left and get none.
          part(it.upper, x + pad + (centred ? (w - it.upperInk.width) / 2 : 0), mid + gap, it.upperInk);
          part(it.lower, x + pad + (centred ? (w - it.lowerInk.width) / 2 : 0), mid - gap - h, it.lowerInk);
          if (centred) out.segments.push_back({world(x, mid), world(x + it.width, mid), f});
        }
        continue;
      }
      // Words and blanks.
      reading += it.text.str();
      // A stretched space is wider than the font's own, so it cannot be part of a run's text:
      // drawn as one string, the words after it would fall short of their places. The run ends,
      // and the next word starts one at its own x.
      bool separate = justified && it.kind == Item::kSpace;
      if (separate) {
        close();
        continue;
      }
      // A fragment has one style and one position, so a change of format or of baseline starts
      // another.
      if (open && (run.format != it.format || std::fabs(run.y - baseline) > kEps)) close();
      if (!open) {
        run = OdMTextFragment();
        run.format = it.format;
        run.x = cx + it.x;
        run.y = baseline;
        run.width = 0;
        // The run's box reaches at least from the baseline to the text height, and ink can only
        // enlarge it.
        runInkMin = 0;
        runInkMax = it.format.height;
        open = true;
      }
      run.text += it.text;
      // Taken from the placed items and not summed, so it ends where the last item ends.
      run.width = cx + it.x + it.width - run.x;
      if (it.ink.hasInk) {
        runInkMin = std::min(runInkMin, it.ink.inkMin);
        runInkMax = std::max(runInkMax, it.ink.inkMax);
      }
    }
    close();
    // Trailing blanks are not part of the line as it reads.
    while (!reading.empty() && reading.back() == L' ') reading.pop_back();
    out.lineTexts.push_back(OdString(std::move(reading)));
    // The natural width of the longest line, without indents and without the room added by
    // justification.
    out.actualWidth = std::max(out.actualWidth, l.width);
  }
  for (const OdMTextSegment& s : out.segments) {
    out.extents.addPoint(s.start);
    out.extents.addPoint(s.end);
  }

  out.lineCount = static_cast<int>(lines.size());
  out.columnCount = columnCount;
  out.width = totalWidth;
  // The corner points below use the height without the ink above the top, so they can span less
  // than this.
  out.height = boxHeight + inkTop;
  out.xAxis = xAxis;
  out.yAxis = yAxis;
  out.boundingPoints[0] = world(0, 0);
  out.boundingPoints[1] = world(totalWidth, 0);
  out.boundingPoints[2] = world(0, -boxHeight);
  out.boundingPoints[3] = world(totalWidth, -boxHeight);
  // The box itself belongs to the extents, so they are valid for a text that draws nothing.
  for (const OdGePoint3d& p : out.boundingPoints) out.extents.addPoint(p);
  return out;
}
