/*
 * Turns MTEXT contents into a flat list of tokens, each carrying a copy of the character and
 * paragraph format in force where it was emitted. The constructor runs the whole parse in one pass
 * from left to right: plain characters gather in a pending word, and that word is flushed before a
 * code changes the format, so it keeps the old one. Codes with longer arguments cut out their text
 * up to the ";" and pass it to a helper that updates the current format or the last token. Braces
 * save and restore both formats together. The plain-text function runs the same parser and drops
 * the formats.
 */
#include "kit/db/OdMTextParser.h"

#include <cmath>
#include <cwchar>

#include "kit/kernel/OdCharMapper.h"
#include "kit/gi/GiTextStyle.h"

bool OdMTextFormat::operator==(const OdMTextFormat& o) const {
  // Lengths and factors are compared exactly, without a tolerance. A field added to the struct
  // must be added here too, or formats that differ only in it will count as equal.
  return font == o.font && fontIsTrueType == o.fontIsTrueType && bold == o.bold && italic == o.italic &&
         charset == o.charset && pitchAndFamily == o.pitchAndFamily && height == o.height &&
         widthFactor == o.widthFactor && oblique == o.oblique && tracking == o.tracking &&
         colorIndex == o.colorIndex && hasRgb == o.hasRgb && rgb == o.rgb && underline == o.underline &&
         overline == o.overline && strike == o.strike && align == o.align;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
// Limits the stack of saved states, since each entry copies a whole format with its font name and
// tab list.
constexpr size_t kMaxGroupDepth = 64;

bool isDigit(OdChar c) { return c >= L'0' && c <= L'9'; }

// Returns -1 for a character that is no hex digit; callers test for that before they use the
// value.
int hexValue(OdChar c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// A read position over a string it doesn't own: it keeps the raw pointer, so the string must
// outlive the scanner. Reading past the end yields 0 and never moves beyond the length, which lets
// callers look ahead without checking bounds.
class Scanner {
 public:
  explicit Scanner(const OdString& s) : m_s(s.c_str()), m_n(static_cast<size_t>(s.getLength())) {}
  bool atEnd() const { return m_i >= m_n; }
  OdChar peek(size_t k = 0) const { return m_i + k < m_n ? m_s[m_i + k] : 0; }
  void skip(size_t k = 1) { m_i = std::min(m_n, m_i + k); }
  OdChar get() {
    OdChar c = peek();
    skip();
    return c;
  }
  // The ";" is optional, so "\A1text" reads as well as "\A1;text".
  void skipTerminator() {
    if (peek() == L';') skip();
  }
  // A number: sign, digits, point, digits, exponent. Returns false (and reads nothing) when there
  // is none.
  bool number(double& value) {
    // Works on a local index and stores it in m_i only on success, so a failed read leaves the
    // position untouched for the caller to try something else.
    size_t j = m_i;
    std::wstring t;
    if (j < m_n && (m_s[j] == L'+' || m_s[j] == L'-')) t += m_s[j++];
    bool digits = false;
    while (j < m_n && isDigit(m_s[j])) { t += m_s[j++]; digits = true; }
    if (j < m_n && m_s[j] == L'.') {
      t += m_s[j++];
      while (j < m_n && isDigit(m_s[j])) { t += m_s[j++]; digits = true; }
    }
    if (!digits) return false;
    // The exponent counts only if a digit follows it, with or without a sign. Otherwise the letter
    // stays unread: "2em" gives 2 and leaves "em".
    if (j + 1 < m_n && (m_s[j] == L'e' || m_s[j] == L'E') &&
        (isDigit(m_s[j + 1]) ||
         ((m_s[j + 1] == L'+' || m_s[j + 1] == L'-') && j + 2 < m_n && isDigit(m_s[j + 2])))) {
      t += m_s[j++];
      if (m_s[j] == L'+' || m_s[j] == L'-') t += m_s[j++];
      while (j < m_n && isDigit(m_s[j])) t += m_s[j++];
    }
    value = std::wcstod(t.c_str(), nullptr);
    // A number too large for a double, such as "1e999", becomes 0, which valueOrFactor then
    // ignores.
    if (!std::isfinite(value)) value = 0;
    m_i = j;
    return true;
  }
  // The text up to the next ";" (not included; the ";" is consumed). With escapes, a "\;" does
  // not end it.
  OdString expression(bool escapes) {
    // Without a ";" this takes the rest of the text. An escaped pair is copied with its backslash,
    // because parseStack still has to tell an escaped separator from a real one.
    std::wstring t;
    while (m_i < m_n) {
      OdChar c = m_s[m_i];
      if (escapes && c == L'\\' && m_i + 1 < m_n) {
        t += c;
        t += m_s[m_i + 1];
        m_i += 2;
        continue;
      }
      ++m_i;
      if (c == L';') break;
      t += c;
    }
    return OdString(std::move(t));
  }

 private:
  const OdChar* m_s;
  size_t m_n;
  size_t m_i = 0;
};

// "\H2.5;" sets, "\H0.7x;" scales.
void valueOrFactor(Scanner& s, double& value) {
  // With a height of 2.5, "0.7x" gives 1.75 while "0.7" gives 0.7. The sign is dropped and zero is
  // ignored, so a positive value stays positive and later factors still have something to scale.
  double v;
  if (s.number(v)) {
    if (s.peek() == L'x' || s.peek() == L'X') {
      s.skip();
      if (v != 0) value *= std::fabs(v);
    } else if (v != 0) {
      value = std::fabs(v);
    }
  }
  s.skipTerminator();
}

// Reads one letter at a time, each followed by its value. A "*" resets the property to 0, and a
// letter without a readable number leaves it as it was. Properties not named keep their current
// values.
void parseParagraph(const OdString& expr, OdMTextParagraphFormat& p) {
  Scanner s(expr);
  while (!s.atEnd()) {
    OdChar cmd = s.get();
    double v = 0;
    switch (cmd) {
      case L'i':
        if (s.peek() == L'*') { s.skip(); p.indentFirst = 0; }
        else if (s.number(v)) p.indentFirst = v;
        break;
      case L'l':
        if (s.peek() == L'*') { s.skip(); p.indentLeft = 0; }
        else if (s.number(v)) p.indentLeft = v;
        break;
      case L'r':
        if (s.peek() == L'*') { s.skip(); p.indentRight = 0; }
        else if (s.number(v)) p.indentRight = v;
        break;
      case L's':
        if (s.peek() == L'*') { s.skip(); p.lineSpacingFactor = 0; }
        else if (s.number(v) && v > 0) p.lineSpacingFactor = v;
        break;
      case L'q': {
        OdChar a = s.get();
        switch (a) {
          case L'l': p.alignment = 1; break;
          case L'c': p.alignment = 2; break;
          case L'r': p.alignment = 3; break;
          case L'j': p.alignment = 4; break;
          case L'd': p.alignment = 5; break;
          default: p.alignment = 0; break;
        }
        break;
      }
      case L't':
        // A new list replaces the old one and takes the rest of the expression. A letter before a
        // number sets the kind of that stop: "t4,c8,r12" gives a left stop at 4, a centred one at
        // 8 and a right one at 12.
        p.tabs.clear();
        while (!s.atEnd()) {
          OdMTextTabStop stop;
          if (s.peek() == L'c' || s.peek() == L'r' || s.peek() == L'l') stop.kind = s.get();
          if (s.number(v)) {
            stop.position = v;
            p.tabs.push_back(stop);
          } else if (!s.atEnd() && s.peek() != L',') {
            // Steps over a character that fits nowhere; without this the loop would stay on it
            // forever.
            s.skip();
          }
          while (s.peek() == L',') s.skip();
        }
        break;
      default: break;  // "x" and unknown letters
    }
    while (s.peek() == L',') s.skip();
  }
}

void parseFont(const OdString& expr, bool upperCaseCommand, OdMTextFormat& f) {
  std::vector<OdString> parts;
  int start = 0;
  // Runs one step past the last character so that the final part, which has no "|" after it, is
  // stored too. "Arial|b1|i0" gives "Arial", "b1" and "i0".
  for (int i = 0; i <= expr.getLength(); ++i) {
    if (i == expr.getLength() || expr[i] == L'|') {
      parts.push_back(expr.mid(start, i - start));
      start = i + 1;
    }
  }
  if (parts.empty() || parts[0].isEmpty()) return;  // an empty name keeps the font
  f.font = parts[0];
  // A new font starts with these properties cleared, so a bold flag from the previous font does
  // not carry over when the new code leaves it out.
  f.bold = f.italic = false;
  f.charset = f.pitchAndFamily = 0;
  for (size_t k = 1; k < parts.size(); ++k) {
    const OdString& p = parts[k];
    if (p.getLength() < 2) continue;
    int v = static_cast<int>(std::wcstol(p.c_str() + 1, nullptr, 10));
    switch (p[0]) {
      case L'b': f.bold = v != 0; break;
      case L'i': f.italic = v != 0; break;
      case L'c': f.charset = v; break;
      case L'p': f.pitchAndFamily = v; break;
      default: break;
    }
  }
  // A known extension decides the kind of font. Failing that, "\F" with a bare name means a shape
  // font, while "\f", or any part after a "|", means TrueType: "\Fromans;" is a shape font,
  // "\FArial|b0;" is not.
  OdString ext = odFontFileExtension(f.font);
  if (ext == L"shx") f.fontIsTrueType = false;
  else if (ext == L"ttf" || ext == L"ttc" || ext == L"otf") f.fontIsTrueType = true;
  else f.fontIsTrueType = !upperCaseCommand || parts.size() > 1;
}

// "\S1/2;": the parts above and below and the kind of stacking.
void parseStack(const OdString& expr, OdMTextToken& t) {
  std::wstring upper, lower;
  std::wstring* part = &upper;
  for (int i = 0; i < expr.getLength(); ++i) {
    OdChar c = expr[i];
    // An escaped character is taken literally and can't split the stack: "1\/2/3" gives "1/2"
    // above and "3" below.
    if (c == L'\\' && i + 1 < expr.getLength()) {
      *part += expr[++i];
      continue;
    }
    // Only the first separator splits; later ones are ordinary characters of the lower part.
    if (part == &upper && (c == L'^' || c == L'/' || c == L'#')) {
      t.stackType = c;
      part = &lower;
      continue;
    }
    *part += (c < 0x20) ? L' ' : c;
  }
  // Without a separator the whole text stays in the upper part and the stack counts as a
  // tolerance, so stackType is never 0 on return.
  if (!t.stackType) t.stackType = L'^';
  // Tolerance stacks are written "\\S+0.1^ -0.2;": the blank after the caret is syntax.
  if (t.stackType == L'^') {
    size_t k = 0;
    while (k < lower.size() && lower[k] == L' ') ++k;
    lower.erase(0, k);
  }
  t.upper = OdString(std::move(upper));
  t.lower = OdString(std::move(lower));
}
}  // namespace

OdMTextParser::OdMTextParser(const OdString& contents, double baseHeight) : m_text(contents) {
  // Must be set before parse(), which copies m_base as its starting format. Zero, negative,
  // infinite and NaN heights fall back to 1, so relative heights have a usable base.
  m_base.height = baseHeight > 0 && std::isfinite(baseHeight) ? baseHeight : 1.0;
  parse();
}

void OdMTextParser::parse() {
  // What a brace group saves. Paragraph properties are included, so a "\p" inside a group ends
  // with that group.
  struct State {
    OdMTextFormat format;
    OdMTextParagraphFormat paragraph;
  };
  State cur{m_base, OdMTextParagraphFormat()};
  std::vector<State> groups;
  std::wstring word;
  // Copies the current formats into the token, so later changes to cur don't reach tokens already
  // emitted.
  auto emit = [&](OdMTextToken::Type type) {
    OdMTextToken t;
    t.type = type;
    t.format = cur.format;
    t.paragraph = cur.paragraph;
    m_tokens.push_back(std::move(t));
  };
  // Has to run before any change to cur, since the word takes its format at this moment. Does
  // nothing when no word is pending, so adjacent codes produce no empty tokens.
  auto flush = [&]() {
    if (word.empty()) return;
    emit(OdMTextToken::kWord);
    m_tokens.back().text = OdString(std::move(word));
    word.clear();
  };

  Scanner s(m_text);
  while (!s.atEnd()) {
    OdChar c = s.get();
    if (c == L'\\') {
      OdChar cmd = s.get();
      switch (cmd) {
        // get() returns 0 at the end of the text, so a lone final backslash is kept as a
        // character.
        case 0: word += L'\\'; break;
        case L'\\': case L'{': case L'}': word += cmd; break;
        case L'P': case L'X': flush(); emit(OdMTextToken::kParagraph); break;
        case L'N': flush(); emit(OdMTextToken::kColumn); break;
        case L'~': flush(); emit(OdMTextToken::kNonBreakingSpace); break;
        case L'L': flush(); cur.format.underline = true; break;
        case L'l': flush(); cur.format.underline = false; break;
        case L'O': flush(); cur.format.overline = true; break;
        case L'o': flush(); cur.format.overline = false; break;
        case L'K': flush(); cur.format.strike = true; break;
        case L'k': flush(); cur.format.strike = false; break;
        case L'A': {
          flush();
          OdChar a = s.peek();
          // Only 0 to 2 is consumed; any other character stays in the text.
          if (a >= L'0' && a <= L'2') {
            cur.format.align = a - L'0';
            s.skip();
          }
          s.skipTerminator();
          break;
        }
        case L'C': {
          flush();
          double v;
          // The number is consumed even when it is out of range, but the colour then stays the
          // same. An index also switches off the RGB colour, so the later of the two codes wins.
          if (s.number(v) && v >= 0 && v <= 257) {
            cur.format.colorIndex = static_cast<int>(v);
            cur.format.hasRgb = false;
          }
          s.skipTerminator();
          break;
        }
        case L'c': {
          flush();
          double v;
          if (s.number(v) && v >= 0) {
            // Stored in the order blue, green, red.
            OdUInt32 bgr = static_cast<OdUInt32>(static_cast<OdUInt64>(v) & 0xFFFFFF);
            // Swaps the outer bytes: 255 is red in the text's order and becomes 0xFF0000.
            cur.format.rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
            cur.format.hasRgb = true;
          }
          s.skipTerminator();
          break;
        }
        case L'H': flush(); valueOrFactor(s, cur.format.height); break;
        case L'W': flush(); valueOrFactor(s, cur.format.widthFactor); break;
        case L'T': flush(); valueOrFactor(s, cur.format.tracking); break;
        case L'Q': {
          flush();
          double v;
          // Degrees become radians after whole turns are removed; the sign is kept. 375 is read as
          // 15, about 0.262.
          if (s.number(v)) cur.format.oblique = std::fmod(v, 360.0) * kPi / 180;
          s.skipTerminator();
          break;
        }
        case L'f': case L'F': flush(); parseFont(s.expression(false), cmd == L'F', cur.format); break;
        case L'p': flush(); parseParagraph(s.expression(false), cur.paragraph); break;
        case L'S': {
          flush();
          OdString expr = s.expression(true);
          // The token has to exist before parseStack runs, because that fills in the last token
          // through a reference.
          emit(OdMTextToken::kStack);
          parseStack(expr, m_tokens.back());
          break;
        }
        case L'U': {
          // Needs "+" and four hex digits; otherwise "\U" is kept as text and reading goes on
          // right after it. There is no flush, so the character joins the word around it.
          if (s.peek() == L'+' && hexValue(s.peek(1)) >= 0 && hexValue(s.peek(2)) >= 0 &&
              hexValue(s.peek(3)) >= 0 && hexValue(s.peek(4)) >= 0) {
            int v = 0;
            for (size_t k = 1; k <= 4; ++k) v = v * 16 + hexValue(s.peek(k));
            s.skip(5);
            word += static_cast<OdChar>(v);
          } else {
            word += L"\\U";
          }
          break;
        }
        case L'M': {
          // The digit after "+" selects the code page and the four hex digits give two bytes, high
          // byte first: 82A0 becomes 0x82, 0xA0. If the bytes don't convert to exactly one
          // character, U+FFFD takes their place.
          OdCodePageId cp = CP_UNDEFINED;
          switch (s.peek(1)) {
            case L'1': cp = CP_ANSI_932; break;
            case L'2': cp = CP_ANSI_950; break;
            case L'3': cp = CP_ANSI_949; break;
            case L'4': cp = CP_ANSI_1361; break;
            case L'5': cp = CP_ANSI_936; break;
            default: break;
          }
          bool ok = s.peek() == L'+' && cp != CP_UNDEFINED;
          int v = 0;
          for (size_t k = 2; ok && k <= 5; ++k) {
            int h = hexValue(s.peek(k));
            if (h < 0) ok = false;
            else v = v * 16 + h;
          }
          if (ok) {
            s.skip(6);
            char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
            OdString w = OdCharMapper::toWide(bytes, 2, cp);
            word += w.getLength() == 1 ? w[0] : static_cast<OdChar>(0xFFFD);
          } else {
            word += L"\\M";
          }
          break;
        }
        default:
          // Not a code: the backslash and the letter are text.
          word += L'\\';
          word += cmd;
          break;
      }
      continue;
    }
    if (c == L'{') {
      flush();
      if (groups.size() < kMaxGroupDepth) groups.push_back(cur);
      continue;
    }
    if (c == L'}') {
      flush();
      // A closing brace without an open group ends the word but restores nothing, and does not
      // appear in the text.
      if (!groups.empty()) {
        cur = groups.back();
        groups.pop_back();
      }
      continue;
    }
    if (c == L'^' && !s.atEnd()) {
      // "^I" becomes 0x49 - 0x40 = 9, a tab, and "^J" becomes 10, a paragraph break. "^ " stands
      // for the caret itself. Before anything else, such as a lower-case letter, the caret stays
      // text.
      OdChar n = s.peek();
      if (n == L' ') { s.skip(); word += L'^'; continue; }
      if (n >= 0x40 && n <= 0x5F) {
        s.skip();
        c = static_cast<OdChar>(n - 0x40);  // a control character, handled below
      }
    }
    if (c == L'%' && s.peek() == L'%') {
      OdChar code = s.peek(1);
      OdChar symbol = 0;
      switch (code) {
        case L'd': case L'D': symbol = 0x00B0; break;
        case L'c': case L'C': symbol = 0x00D8; break;
        case L'p': case L'P': symbol = 0x00B1; break;
        case L'%': symbol = L'%'; break;
        default: break;
      }
      // The symbol joins the word, so "90%%d" stays one word. With an unknown code the first "%"
      // is kept as text and reading resumes at the second.
      if (symbol) {
        s.skip(2);
        word += symbol;
        continue;
      }
    }
    // Each blank gets its own token; runs of blanks are not merged.
    if (c == L' ') { flush(); emit(OdMTextToken::kSpace); continue; }
    if (c == L'\t') { flush(); emit(OdMTextToken::kTab); continue; }
    if (c == L'\n') { flush(); emit(OdMTextToken::kParagraph); continue; }
    // Dropping the carriage return makes a CR LF pair count as one paragraph break.
    if (c == L'\r' || c == 0) continue;
    if (c < 0x20) { flush(); emit(OdMTextToken::kSpace); continue; }
    word += c;
  }
  // Emits the last word, which nothing after it has flushed.
  flush();
}

OdString odMTextPlainText(const OdString& contents, const OdChar* paragraphBreak) {
  OdMTextParser parser(contents);
  std::vector<std::wstring> paragraphs;
  std::wstring current;
  // True once the current paragraph has content. It keeps a final break from adding an empty
  // paragraph: "a\Pb\P" gives two paragraphs, while the empty one inside "a\P\Pb" is kept.
  bool open = false;
  for (const OdMTextToken& t : parser.tokens()) {
    switch (t.type) {
      case OdMTextToken::kWord: current += t.text.str(); open = true; break;
      case OdMTextToken::kSpace: case OdMTextToken::kNonBreakingSpace: current += L' '; open = true; break;
      case OdMTextToken::kTab: current += L'\t'; open = true; break;
      case OdMTextToken::kStack:
        current += t.upper.str();
        current += t.stackType;
        current += t.lower.str();
        open = true;
        break;
      case OdMTextToken::kParagraph: case OdMTextToken::kColumn:
        paragraphs.push_back(std::move(current));
        current.clear();
        open = false;
        break;
    }
  }
  if (open) paragraphs.push_back(std::move(current));
  std::wstring out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // A null paragraphBreak joins the paragraphs with nothing between them.
    if (i) out += paragraphBreak ? paragraphBreak : L"";
    out += paragraphs[i];
  }
  return OdString(std::move(out));
}
