// TRANS_BASE2: the text intake and the font groups.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string s) {
  for (char& c : s) c = LowerAsciiChar(c);
  return s;
}

// Whether a text names an external drawing: it starts with "xref" and holds ".dwg" after its
// first character, in either case. (Written in ASCII, a character outside it is an escape of a
// backslash, "u" and hexadecimal digits, which takes no part in either.)
bool NamesExternalDrawing(const OdString& text) {
  const std::wstring& s = text.str();
  auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
  auto at = [&](std::size_t i, const wchar_t* word) {
    for (std::size_t k = 0; word[k]; ++k)
      if (i + k >= s.size() || lower(s[i + k]) != word[k]) return false;
    return true;
  };
  if (!at(0, L"xref")) return false;
  for (std::size_t i = 1; i + 4 <= s.size(); ++i)
    if (at(i, L".dwg")) return true;
  return false;
}

// Turns the escape codes of a drawing text into the forms the writers expect.
void RewriteTextEscapes(OdString& text) {
  static const wchar_t* const steps[][2] = {
      {L"%2Edwg", L".dwg"}, {L"%2Edxf", L".dxf"}, {L"%2Edgn", L".dgn"},
      {L"\\'", L"'"},       {L"\\\"", L"\""},     {L"''", L"\""},
      {L"\\(", L"("},       {L"\\)", L")"},       {L"\\U+", L"**u"},
      {L"\\'", L"**'"},     {L"\\\"", L"**\""},   {L"\\", L"\\\\"},
      {L"**u", L"\\u"},     {L"**'", L"\\'"},     {L"**\"", L"\\\""},
      {L"\\\\M+19900", L"\\u2122"}};
  // Every step's pattern holds one of these characters, and only a step that matched can bring
  // one in: a text without any of them (most texts) has nothing to rewrite.
  if (text.str().find_first_of(L"%\\'*") == std::wstring::npos) return;
  for (const auto& step : steps) text.replace(step[0], step[1]);
}

}  // namespace

const FontGroupRecord* TRANS_BASE2::SetFont(std::string& fontName, double size, const std::string& bigFont) {
  try {
    // (Only a name of three letters can be "txt": others are not lowered to be compared.)
    if (fontName.size() == 3 && LowerAscii(fontName) == "txt") fontName = DefaultFont.str();
    const FontGroupRecord* group = Records.UseFontGroup(fontName, size, bigFont);
    if (!group) PrintMessage("Error in SetFont");
    return group;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in SetFont");
    Records.ForgetFontGroup();
    return nullptr;
  }
}

int TRANS_BASE2::fdsDrawText(TextDescription& t) {
  StageClock::Scope stage(Stages, RunStage::Model);
  try {
    if (IsDebugLevel(101)) WriteStdoutLine("       Start fdsDrawText");
    if (InNodeLayer) return 0;
    const double h = t.Height * IntakeScale;
    if (MinTextHeight > h) return 0;
    if (NamesExternalDrawing(t.Text)) return 0;
    if (t.Text.isEmpty()) return 0;

    GetCurrentColorIndex();
    CheckAttributes();

    std::string fontName;
    if (t.FontName.empty()) {
      if (!DefaultTextFont.Made || DefaultTextFont.From != DefaultFont.str()) {
        OdString font(DefaultFont.str());
        font.trim();
        DefaultTextFont.Name = Ascii(font);
        DefaultTextFont.From = DefaultFont.str();
        DefaultTextFont.Made = true;
      }
      fontName = DefaultTextFont.Name;
    } else {
      OdString key(t.FontName);
      key.makeLower();
      const FontMapEntry* hit = Fonts.Find(key);
      OdString font = hit ? hit->MappedFont : OdString(t.FontName);
      font.trim();
      fontName = Ascii(font);
    }
    if (IsDebugLevel(0)) WriteStdoutLine("     Using Font Name: " + fontName);

    // The description is not read again once handed over: its text is taken.
    OdString text(std::move(t.Text));
    RewriteTextEscapes(text);
    if (IsDebugLevel(101))
      WriteStdoutLine("     Text:  " + OdCharMapper::wideToUtf8(text) + "     Layer: " +
                      (Records.CurrentLayer() ? OdCharMapper::wideToUtf8(Records.CurrentLayer()->Name) : std::string()));

    const OdGePoint2d position(t.Position.x * IntakeScale, t.Position.y * IntakeScale);
    AddExtentsPoint(true, position.x, position.y);

    if (fontName.size() >= 2) {
      const char last[2] = {LowerAsciiChar(fontName[fontName.size() - 2]), LowerAsciiChar(fontName.back())};
      const std::string_view suffix(last, 2);
      if (suffix == "bd") {
        fontName.resize(fontName.size() - 2);
        t.Bold = true;
      } else if (suffix == "it") {
        fontName.resize(fontName.size() - 2);
        t.Italic = true;
      }
    }
    SetFont(fontName, h, t.BigFontName);

    // What the corner estimate below reads of the text, before the text goes to its record:
    // its length up to the first line break and its dots (as written in ASCII, where other
    // characters are escapes without a dot).
    int n = text.find(L"\\P");
    int dots = 0;
    {
      const std::wstring& wide = text.str();
      const bool plain = std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return c >= 32 && c <= 127; });
      const std::string ascii = plain ? std::string() : Ascii(text);
      const std::size_t size = plain ? wide.size() : ascii.size();
      std::size_t dotLimit = size;
      if (n < 0) {
        n = text.getLength();
        dotLimit = std::min(size, static_cast<std::size_t>(n));
      }
      for (std::size_t i = 0; i < dotLimit; ++i)
        if ((plain ? static_cast<char>(wide[i]) : ascii[i]) == '.') ++dots;
    }

    TextRecord record;
    record.Position = position;
    record.AlignmentPoint = t.AlignmentPoint;
    record.Text = std::move(text);
    SetAttributes();
    // A new filing forgets the font group; the text then goes to the group of its new colour group.
    if (!Records.CurrentFontGroup()) SetFont(fontName, h, t.BigFontName);
    if (!Records.CurrentFontGroup()) return 0;
    record.Rotation = t.Rotation;
    record.ObliqueAngle = t.ObliqueAngle;
    record.WidthFactor = t.WidthFactor;
    record.AttributeTag = CurrentAttributeTag;
    record.AttributeVisible = CurrentAttributeVisible;
    record.Handle = Stamps.Handle(CurrentEntityHandle);
    record.BlockHandle = Stamps.BlockHandle(CurrentBlockHandle);
    record.EntityClass = Stamps.EntityClass(CurrentEntityClass);
    record.Bold = t.Bold;
    record.Italic = t.Italic;
    record.Decoration = t.Decoration != 0 ? 1 : 0;
    record.LinkCandidate = t.LinkCandidate;
    record.IsHidden = t.IsHidden;
    record.HyperlinkText = Stamps.TextHyperlink(t.HyperlinkText);
    record.Invisible = t.Invisible;
    record.WidthDivisor = t.WidthDivisor;
    record.FontName = Stamps.FontName(fontName);
    record.BigFontName = Stamps.BigFontName(t.BigFontName);
    record.Height = h;
    record.IsStroked = t.IsStroked;
    record.MirrorX = t.MirrorX;
    record.MirrorY = t.MirrorY;
    Records.AddText(std::move(record));

    // Estimate the far corner of the text: a character is 0.67 of the height wide, and the text
    // reaches 0.8 of the height above its baseline.
    n -= static_cast<int>(std::trunc(0.5 + dots / 2.0));
    const double a = t.Rotation * 0.017453;
    double w = t.WidthFactor / t.WidthDivisor;
    if (!std::isfinite(w)) w = 1.0;
    // A mirrored text runs back along its rotation or hangs below its baseline.
    const double along = t.MirrorX ? -1.0 : 1.0, rise = t.MirrorY ? -1.0 : 1.0;
    const double cx =
        IntakeScale * (along * std::cos(a) * h * w * 0.67 * n + rise * 0.8 * std::sin(a) * h * w) + position.x;
    const double cy =
        IntakeScale * (along * std::sin(a) * h * w * 0.67 * n + rise * 0.8 * std::cos(a) * h * w) + position.y;
    AddExtentsPoint(true, cx, cy);
  } catch (...) {
    RethrowRunFailure();
  }
  return 0;
}

int TRANS_BASE2::fdsDefineTextNode(TextNode& node) {
  StageClock::Scope stage(Stages, RunStage::Model);
  node.Corner1.set(node.Corner1.x * IntakeScale, node.Corner1.y * IntakeScale);
  node.Corner2.set(node.Corner2.x * IntakeScale, node.Corner2.y * IntakeScale);
  TextNode copy(node);
  copy.ViewSerial = Records.CurrentViewSerial();
  copy.Mapped = false;
  TextNodeList.push_back(std::move(copy));
  return 0;
}

int TRANS_BASE2::GetTextStyleFont(const OdString& style, OdString& font) const {
  OdString key(style);
  key.makeLower();
  auto hit = TextStyleFonts.find(key);
  if (hit == TextStyleFonts.end()) return 0;
  font = hit->second;
  return 1;
}
