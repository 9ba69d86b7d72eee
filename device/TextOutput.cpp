// The geometry sink's text output: font face resolution, control-code fixes, metrics and the
// text record handed to the writer.
#include <algorithm>
#include <cwctype>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"
#include "device/DeviceState.h"
#include "device/GeometryDumper.h"
#include "log/Messages.h"
#include "kit/kernel/OdAnsiString.h"
#include "common/ProgramState.h"
#include "common/StringUtils.h"
#include "translate/TRANS_BASE2.h"
#include "common/TextConversions.h"

namespace {

// Turns one text of a drawing into either stroked geometry, a writer record, or both. textProc
// looks the style up in the face cache shared by all texts of the dumper, settles one face name,
// strokes the glyphs through the base class where needed, then measures and cleans the text and
// hands the record to the writer. Stroking comes before the clean-up, so the base class sees the
// control codes that FixText later replaces. DetermineFontFace works apart from that path: it
// resolves a style to a full face record through the host's file search and the writer's font
// settings, without touching the cache.
constexpr double kRadiansToDegrees = 57.29578;

std::string Narrow(const OdString& s) { return std::string(OdAnsiString(s).c_str()); }

std::string AsciiText(const OdString& s) { return ToAsciiString(s, OdString(L"\\u"), OdString(), false); }

bool EndsWithNoCase(const OdString& text, const wchar_t* suffix) {
  const OdString s(suffix);
  if (text.getLength() < s.getLength()) return false;
  return text.right(s.getLength()).iCompare(s) == 0;
}

// The part of a path after its last folder separator.
OdString FileNamePart(const OdString& path) {
  // Both separators count and the last one wins: "a\b/c.shx" gives cut = 3 and the result "c.shx".
  // Without a separator cut stays -1 and the path comes back whole.
  int cut = -1;
  for (int i = 0; i < path.getLength(); ++i)
    if (path[i] == L'/' || path[i] == L'\\') cut = i;
  return cut < 0 ? path : path.mid(cut + 1);
}

// The face a style names for the output.
OdString DeriveFace(const OdString& typeface, const OdFont* font, const OdGiTextStyle* style) {
  // The order is a preference: a typeface that is itself a file name, then the loaded font's file,
  // then the style's path. Only a ".ttf" ending is removed, so a face taken from "romans.shx"
  // keeps its extension.
  OdString face;
  if (EndsWithNoCase(typeface, L"ttf")) {
    face = typeface;
  } else if (font && !font->getFileName().isEmpty()) {
    face = font->getFileName();
  } else {
    face = FileNamePart(style->fontFilePath());
  }
  if (EndsWithNoCase(face, L".ttf")) face = face.left(face.getLength() - 4);
  return face;
}

// Replaces every occurrence of from, left to right, each replacement skipped by the search. The
// text ends at its first zero character (FixText cuts it there first).
void ReplaceAllText(OdString& text, const OdString& from, const OdString& to) {
  // An empty search text would match at every position without moving last forward, and the loop
  // below would not end.
  if (from.isEmpty()) return;
  std::wstring& s = text.str();
  const std::wstring& f = from.str();
  const std::wstring& t = to.str();
  size_t pos = s.find(f);
  if (pos == std::wstring::npos) return;
  std::wstring out;
  out.reserve(s.size() + t.size());
  size_t last = 0;
  for (; pos != std::wstring::npos; pos = s.find(f, last)) {
    // The search runs over the untouched source while the result grows in out. Replacing "(" by
    // "\(" therefore ends, although the replacement contains the text searched for.
    out.append(s, last, pos - last);
    out += t;
    last = pos + f.size();
  }
  out.append(s, last, std::wstring::npos);
  s.swap(out);
}

bool ContainsText(const OdString& text, const wchar_t* what) { return text.find(what) >= 0; }

bool IsDigit(OdChar c) { return c >= L'0' && c <= L'9'; }

}  // namespace

// ---- Face cache -----------------------------------------------------------------------------------

void FontFaceCacheType::Insert(const OdString& key, const FontFaceRecord& record) {
  // The first record stored under a key stays; a later one for the same key is dropped without
  // notice.
  if (Entries.count(key)) return;
  Entries.emplace(key, record);
  RememberedValid = false;  // map iterators stay valid, but the remembered hit is re-found by key
}

// Looks a key up ignoring case and copies the hit into record. On a miss, or for an empty key,
// record is left as it was, which lets textProc try several keys in turn with the same variable.
bool CheckFontFace(FontFaceCacheType& faces, const OdString& key, FontFaceRecord& record) {
  if (key.isEmpty()) return false;
  // Texts in a row often share a style, so the last hit is tried before the scan. The iterator may
  // be read only while RememberedValid is set.
  if (!faces.Entries.empty() && faces.RememberedValid && faces.Remembered->first.iCompare(key) == 0) {
    record = faces.Remembered->second;
    return true;
  }
  for (auto it = faces.Entries.begin(); it != faces.Entries.end(); ++it) {
    // The map's own lookup is not used because the match ignores case; comparing lengths first
    // spares most of the full comparisons.
    if (it->first.getLength() == key.getLength() && it->first.iCompare(key) == 0) {
      faces.Remembered = it;
      faces.RememberedValid = true;
      record = it->second;
      return true;
    }
  }
  return false;
}

// ---- Control codes ----------------------------------------------------------------------------------

void FixText(OdString& text, bool& underline) {
  // Set on every call, so a caller's earlier value does not survive a text without codes.
  underline = false;
  // The text as a zero-terminated string: nothing after a zero character counts.
  if (const size_t end = text.str().find(L'\0'); end != std::wstring::npos) text.str().resize(end);
  // Every code replaced here starts with one of these characters: a text without any of them
  // (most texts) has nothing to replace.
  if (text.str().find_first_of(L"()\\%|") != std::wstring::npos) {
    // Parentheses are escaped first, and the step must run once per text: "(A)" becomes "\(A\)",
    // and a second call would escape those parentheses again.
    ReplaceAllText(text, OdString(L"("), OdString(L"\\("));
    ReplaceAllText(text, OdString(L")"), OdString(L"\\)"));
    ReplaceAllText(text, OdString(L"\\U+2205"), OdString(L"\u00D8"));
    ReplaceAllText(text, OdString(L"%%O"), OdString());
    ReplaceAllText(text, OdString(L"%%o"), OdString());
    // The underline codes have to be noticed here, before the next two lines remove them. The
    // overline codes above are removed without being reported.
    if (ContainsText(text, L"%%U") || ContainsText(text, L"%%u")) underline = true;
    ReplaceAllText(text, OdString(L"%%U"), OdString());
    ReplaceAllText(text, OdString(L"%%u"), OdString());
    // Comes before the letter codes so that three percent signs are read as one literal sign:
    // "%%%c" becomes "%c", whereas replacing "%%c" first would leave a percent sign and a diameter
    // sign.
    ReplaceAllText(text, OdString(L"%%%"), OdString(L"%"));
    ReplaceAllText(text, OdString(L"%%c"), OdString(L"\u00D8"));
    ReplaceAllText(text, OdString(L"%%C"), OdString(L"\u00D8"));
    ReplaceAllText(text, OdString(L"%%p"), OdString(L"\u00B1"));
    ReplaceAllText(text, OdString(L"%%P"), OdString(L"\u00B1"));
    ReplaceAllText(text, OdString(L"%%d"), OdString(L"\u00B0"));
    ReplaceAllText(text, OdString(L"%%D"), OdString(L"\u00B0"));
    ReplaceAllText(text, OdString(L"|a"), OdString(L"|>"));
    ReplaceAllText(text, OdString(L"|e"), OdString(L"|>"));

    // Numeric codes %%nnn.
    int i = text.find(L"%%");
    while (i >= 0) {
      // A code takes five characters. In "50%%" the pair stands at 2 and 4 < 7, so the function
      // returns, and the loop for leading codes below is not reached either.
      if (text.getLength() < i + 5) return;  // a code cut short ends the fixes here
      const OdChar a = text[i + 2], b = text[i + 3], c = text[i + 4];
      if (IsDigit(a) && IsDigit(b) && IsDigit(c)) {
        // "%%065" gives 0 * 100 + 6 * 10 + 5 = 65, the letter A. Values up to 999 are taken as
        // character codes.
        const int value = (a - L'0') * 100 + (b - L'0') * 10 + (c - L'0');
        // "%%000" stays in the text, since its character would be the zero that ends a text here.
        if (value != 0) {
          OdString code(L"%%");
          code += a;
          code += b;
          code += c;
          OdString ch;
          ch += static_cast<OdChar>(value);
          // Replaces each occurrence of this code in one pass, so a repeated code costs one round
          // of the loop.
          ReplaceAllText(text, code, ch);
        }
      }
      // The search resumes one character on, past the character just put in. A percent sign made
      // from "%%037" is therefore not taken as the start of another code.
      i = text.find(L"%%", i + 1);
    }
  }

  // Leading codes ",<digits>;".
  for (;;) {
    // Each round removes one prefix: ",12;,3;AB" becomes ",3;AB" and then "AB".
    if (text.isEmpty() || text[0] != L',') break;
    const int s = text.find(L';');
    // Without a semicolon there is no code to cut, and a plain leading comma stays.
    if (s <= 0) break;
    // Starts true, so ",;" with no digit between also counts as a code and is removed.
    bool digits = true;
    for (int k = 1; k < s; ++k)
      if (!IsDigit(text[k])) digits = false;
    if (!digits) break;
    text = text.mid(s + 1);
  }
}

// ---- textProc -----------------------------------------------------------------------------------------

void OdGiConveyorGeometryDumper::textProc(const OdGePoint3d& position, const OdGeVector3d& direction,
                                          const OdGeVector3d& upVector, const OdChar* msg, OdInt32 numChars,
                                          bool raw, const OdGiTextStyle* pTextStyle,
                                          const OdGeVector3d* pExtrusion) {
  TraceScope trace("textProc");
  if (!msg || !pTextStyle) return;
  // The text up to its length or its first zero character.
  OdString message;
  if (numChars < 0) message = OdString(msg);
  else message.str().assign(msg, std::find(msg, msg + numChars, L'\0'));
  // Blank: nothing left once trimmed, that is every character a space (told without a copy).
  const std::wstring& chars = message.str();
  // all_of is true for an empty range, so a message that is empty from the start counts as blank
  // too.
  const bool blank =
      std::all_of(chars.begin(), chars.end(), [](wchar_t ch) { return std::iswspace(static_cast<wint_t>(ch)) != 0; });
  if (numChars == 0 || blank) {
    if (IsDebugLevel(0)) WriteStdoutLine("Empty text string");
    return;
  }
  const OdGiTextStyle& style = *pTextStyle;
  if (FlowTrace) WriteStdoutLine("Text: " + AsciiText(message));
  if (IsDebugLevel(0)) {
    WriteStdoutLine("------------------- textProc ---------------------");
    WriteStdoutLine("Content: " + AsciiText(message));
    WriteStdoutLine("FontFilePath:  " + AsciiText(style.fontFilePath()));
    WriteStdoutLine("Style Name:  " + AsciiText(style.styleName()));
  }

  TextDescription record;
  OdString typeface;
  bool bold = false, italic = false;
  int charset = 0, pitch = 0;
  style.font(typeface, bold, italic, charset, pitch);
  double oblique = kRadiansToDegrees * style.obliquingAngle();

  // The style's name up to a '#' (copied only when cut there).
  OdString cutStyleName;
  // "Notes#2" is looked up as "Notes". A '#' in first place does not cut, because the name would
  // become empty.
  const int hash = style.styleName().find(L'#');
  if (hash > 0) cutStyleName = style.styleName().left(hash);
  const OdString& styleName = hash > 0 ? cutStyleName : style.styleName();
  const OdString& descriptorFace = style.ttfDescriptor().typeface();

  FontFaceRecord face;
  // The style name is the most specific key and is tried first, then the typeface, then the
  // descriptor's face if it differs. The first hit wins.
  bool found = CheckFontFace(m_fontFaces, styleName, face);
  if (!found) found = CheckFontFace(m_fontFaces, typeface, face);
  if (!found && descriptorFace.iCompare(typeface) != 0) found = CheckFontFace(m_fontFaces, descriptorFace, face);

  OdFont* font = style.getFont();
  const bool trueTypeStyle = !style.isShxFont();
  // A TrueType style seen for the first time is stored under its name, so its next text is found
  // at once. found stays false for this text, which then takes the style's own TrueType flag.
  if (!styleName.isEmpty() && !typeface.isEmpty() && !found && trueTypeStyle && !style.fontFilePath().isEmpty()) {
    face.FontName = DeriveFace(typeface, font, &style);
    face.TrueType = true;
    m_fontFaces.Insert(styleName, face);
  }

  if (IsDebugLevel(0)) {
    const std::string dashes(41, '-');
    WriteStdoutLine(dashes);
    if (found) {
      WriteStdoutLine("Font Name:  " + AsciiText(face.FontName));
      WriteStdoutLine("Style Name:  " + AsciiText(face.StyleName));
      WriteStdoutLine("BigFont Name:  " + AsciiText(face.BigFontName));
      WriteStdoutLine(std::string("isTtfFont?: ") + (face.TrueType ? "true" : "false"));
    } else {
      WriteStdoutLine("FontFilePath:  " + AsciiText(style.fontFilePath()));
      WriteStdoutLine("BigFontFilePath:  " + AsciiText(style.bigFontFilePath()));
      WriteStdoutLine("BigFontFileName:  " + AsciiText(style.bigFontFileName()));
      WriteStdoutLine(std::string("isShxFont?: ") + (style.isShxFont() ? "true" : "false"));
      WriteStdoutLine(std::string("isTtfFont?: ") + (style.isTtfFont() ? "true" : "false"));
      WriteStdoutLine(std::string("isShape?: ") + (style.isShape() ? "true" : "false"));
      WriteStdoutLine(std::string("isShapeLoaded?: ") + (style.isShapeLoaded() ? "true" : "false"));
      WriteStdoutLine("Loaded Font Name:  " + (font ? AsciiText(font->getFileName()) : std::string()));
    }
    WriteStdoutLine(dashes);
  }

  // A cached record overrules the style about being TrueType.
  const bool trueType = found ? face.TrueType : trueTypeStyle;
  if (trueType) {
    const OdString derived = DeriveFace(typeface, font, &style);
    FontFaceRecord probe;
    // The entry is copied before face is renamed: the cache keeps the earlier name under the
    // derived key, while this text goes on with the derived name.
    if (!CheckFontFace(m_fontFaces, derived, probe) && !face.FontName.isEmpty()) {
      FontFaceRecord entry = face;
      entry.TrueType = true;
      m_fontFaces.Insert(derived, entry);
    }
    face.FontName = derived;
    face.TrueType = true;
  }

  bool stroked = false;
  OdString fontPath = style.fontFilePath();
  fontPath.makeLower();
  const bool strokeAllShx = m_writer && m_writer->Options().StrokeAllShx;
  // Asks for at least two characters before the extension, so "a.shx", found at 1, does not count
  // as a path. The path is already in lower case.
  const bool shxPath = fontPath.find(L".shx") >= 2;  // (looked for once)
  // With an SHX path the writer's option alone decides; otherwise the style must also not be
  // TrueType. Without a writer nothing is stroked here.
  const bool strokeThrough = shxPath ? strokeAllShx : !trueTypeStyle && strokeAllShx;
  if (strokeThrough) {
    // The base class gets the caller's own characters and count, not the shortened copy.
    OdGiGeometrySimplifier::textProc(position, direction, upVector, msg, numChars, raw, pTextStyle, pExtrusion);
    stroked = true;
    // The glyphs are now drawn as geometry, so the record that follows carries the default face
    // instead of the SHX name.
    face.FontName = m_defaultTrueTypeFace;
  } else if (shxPath) {
    // fontPath was lowered, so the face is in lower case and keeps its extension:
    // "C:\Fonts\Romans.shx" gives "romans.shx".
    OdString name = FileNamePart(fontPath);
    if (EndsWithNoCase(name, L".ttf")) name = name.left(name.getLength() - 4);
    face.FontName = name;
  }

  m_traits->ExplicitWidth = 0;
  bool named = true;
  TRANS_BASE2* writer = m_writer;
  static const std::string kAttribute("ATTRIB");
  if (EqualsNoCase(m_state->CurrentEntityDxfName, kAttribute)) {
    // An attribute counts as named only if its current tag is in the writer's list; other entities
    // keep true. The result goes into the record as LinkCandidate.
    named = writer && IsInList(writer->AttributeNameList, writer->GetCurrentAttributeTag());
  }

  // The message goes on as the text (the message is not read again).
  OdString text = std::move(message);
  OdInt32 count = text.getLength();

  if (face.FontName.iCompare(L"font000") == 0 && text.find(OdChar(176)) >= 0) text.replace(OdChar(176), OdChar(94));
  if (face.FontName.iCompare(L"es_isocp") == 0) {
    static const OdChar special[] = {160, 165, 168, 169, 174, 190, 191, 200, 201};
    bool hit = false;
    for (OdChar c : special)
      if (text.find(c) >= 0) hit = true;
    // One listed character is enough to have the whole text stroked, with the y part of its up
    // vector at 0.8. The metrics below still use the full up vector.
    if (hit) {
      const OdGeVector3d scaledUp(upVector.x, upVector.y * 0.8, upVector.z);
      OdGiGeometrySimplifier::textProc(position, direction, scaledUp, text.c_str(), count, raw, pTextStyle,
                                       pExtrusion);
      stroked = true;
    }
  }

  // Metrics.
  const double up = std::sqrt(upVector.x * upVector.x + upVector.y * upVector.y);
  double dir = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  // Written as a negation so that a NaN length is turned away too. The divisions by up further
  // down rely on this.
  if (!(up > 0)) return;  // a text without height draws nothing
  double spacing = 1.0, wf = 1.0;
  double theta = OdGeVector3d(direction.x, direction.y, 0).angleTo(OdGeVector3d::kXAxis, OdGeVector3d::kZAxis);
  double deg = theta * 180.0 / OdaPI;
  // An angle just under the full turn is treated as zero, so rounding does not leave a level text
  // slightly turned.
  if (std::fabs(deg - 360) < 1) {
    theta = 0;
    deg = 0;
  }
  double above = font ? font->getAbove() : 1.0;
  // Keeps the division for h away from zero. Without a font both above and full are 1, and h
  // equals up.
  if (std::fabs(above) < 1e-10) above = 1.0;
  const double full = font ? font->getHeight() : above;
  double h;
  if (trueType) {
    // TrueType text uses a fixed ratio instead of the font's metrics: an up length of 10 gives a
    // height of 14.
    h = 1.4 * up;
    wf *= 0.95;
  } else {
    // Scales the up length from the part above the baseline to the full font height: height 12,
    // above 9 and up 3 give h = 4.
    h = (full / above) * up;
  }
  const bool wideBlank = font ? font->getInternalLeading() == 0 : true;
  // A missing or very short direction would squeeze the text to nothing. With up = 10 and dir =
  // 0.5 the ratio is 0.05, so dir becomes 6.7.
  if (dir / up < 0.1) dir = 0.67 * up;
  double c;
  const FileFormat format = writer ? writer->GetOutputFormat() : FileFormat::None;
  // c is the advance per character used for the leading blanks and the alignment point. The font
  // test comes before the format test, so romans takes 1.5 in each format. With h = 14 and dir
  // equal to up, SVG gives 12.6 and the last case 18.2.
  if (font && font->getFileName().iCompare(L"romans") == 0) {
    c = 1.5 * h * dir / up;
    wf *= 1.15;
  } else if (IsSvgFormat(format) || format == FileFormat::JavaScript || format == FileFormat::Pdf) {
    c = 0.9 * h * dir / up;
  } else {
    c = 1.3 * h * dir / up;
  }
  // Without a slant from the style, it is read from the frame: perpendicular vectors give 0, and
  // an angle of 75 degrees between them gives 15.
  if (oblique < 0.01) {
    const double between = OdGeVector3d(direction.x, direction.y, 0).angleTo(OdGeVector3d(upVector.x, upVector.y, 0));
    oblique = 90.0 - between * 180.0 / OdaPI;
  }
  if (!(h > 0)) return;

  // Mirrored glyphs, seen in the view: a backward style reads right to left along the direction;
  // an upside-down style, or a frame the model transform turned left-handed (a block inserted
  // with a negative scale), puts the glyphs below the baseline. Along counts +1 where the text
  // advances along its direction, rise +1 where it stands on the left of it.
  const bool leftHanded = direction.x * upVector.y - direction.y * upVector.x < 0;
  const double along = style.isBackward() ? -1.0 : 1.0;
  // The two causes cancel out. Direction (1, 0) with up (0, -1) is left-handed and gives -1; with
  // an upside-down style as well, the glyphs stand upright again and rise is +1.
  const double rise = style.isUpsideDown() != leftHanded ? -1.0 : 1.0;

  // Text fixes.
  static constexpr wchar_t kSlashedO[] = L"\\U+00D8";
  constexpr int kSlashedOLength = static_cast<int>(std::size(kSlashedO)) - 1;
  const int so = text.find(kSlashedO);
  // Only the first escape is replaced here. Seven characters become one, so count drops by 6 and
  // still matches the length of the text.
  if (so >= 0) {
    text = text.left(so) + OdString(L"\u00D8") + text.mid(so + kSlashedOLength);
    count -= 6;
  }
  if (text.isEmpty()) return;
  OdGePoint3d p = position;
  int j = 0;
  while (j < count && j < text.getLength() && text[j] == L' ') ++j;
  if (j >= count) return;
  if (j > 0) {
    if (direction.y * upVector.y < 0) theta = -theta;
    // More than 30 leading blanks are taken a quarter wider: 40 of them move the start by 50
    // advances.
    if (spacing > 0.625 && j > 30 && wideBlank) spacing *= 1.25;
    // count keeps its old value from here on; the code below measures the text itself.
    text = text.mid(j);
    p.x += along * j * std::cos(theta) * c * spacing;
    p.y += along * j * std::sin(theta) * c * spacing;
  }
  // A dash, a capital letter and a dash, as in "-A-", are rebuilt as character 150, the letter, a
  // space and character 150.
  if (text.getLength() > 2 && text[0] == L'-' && text[2] == L'-' && text[1] >= L'A' && text[1] <= L'Z') {
    OdString dashed;
    dashed += OdChar(150);
    dashed += text[1];
    dashed += L' ';
    dashed += OdChar(150);
    text = dashed;
  }
  bool underline = false;
  // Has to run before the length is taken for the alignment point, because the fixes change the
  // number of characters.
  FixText(text, underline);
  const bool decorated = underline || style.isUnderlined() || style.isStriked() || style.isOverlined();

  record.Height = h;
  // dir = 8 and up = 10 with TrueType give 0.8 * 0.95 = 0.76.
  record.WidthFactor = (dir / up) * wf;
  record.WidthDivisor = 1.0;
  // A deg of 330 gives a rotation of 30. Up to 1 degree is written as exactly 0, not as nearly
  // 360.
  record.Rotation = std::fabs(deg) <= 1 ? 0.0 : 360.0 - deg;
  if (along < 0 && rise < 0) {
    // Mirrored both ways the text is only turned half round.
    record.Rotation += 180.0;
    // Keeps the turned angle below a full circle: 350 + 180 = 530 becomes 170.
    if (record.Rotation >= 360.0) record.Rotation -= 360.0;
  } else {
    record.MirrorX = along < 0;
    record.MirrorY = rise < 0;
  }
  record.ObliqueAngle = oblique;
  record.FontName = Narrow(face.FontName);
  record.BigFontName.clear();
  record.Decoration = decorated ? 1 : 0;
  record.LinkCandidate = named;

  // The flag and the label come from ProcessBlockReference and ProcessAttribute. While the flag is
  // set the text itself is not handed over: a node with the label is written at its place, or
  // nothing if the label is empty or there is no writer.
  if (m_state->RoomLabelFound) {
    if (!m_state->RoomLabelText.isEmpty() && writer) {
      TextNode node(m_state->RoomLabelText, p.x, p.y);
      writer->fdsDefineTextNode(node);
    }
    return;
  }

  record.Position = OdGePoint2d(p.x, p.y);
  // Goes back to deg because theta may have changed sign while the leading blanks were skipped.
  const double g = deg * 0.017453;
  const double cg = std::cos(g), sg = std::sin(g);
  // The dots of the text as written in ASCII: the escapes written for other characters hold none.
  int dots = static_cast<int>(std::count(text.str().begin(), text.str().end(), L'.'));
  // With a paragraph break only the part before the first one is measured.
  int k = text.find(L"\\P");
  if (k < 0) {
    k = text.getLength();
    if (dots > k) dots = k;
  }
  // Dots are narrow, so two count as one character: "1.2.3" has k = 5 and two dots, which leaves
  // 4. An odd dot is ignored.
  k -= static_cast<int>(dots / 2.0);
  const double dX = rise * sg * h + along * k * cg * c * 0.67;
  const double dY = rise * cg * h + along * k * sg * c * 0.67;
  // Half of the offset, so the point lies mid-text. With deg 0, no mirroring, k = 10, c = 10 and h
  // = 14, dX is 67 and dY is 14: the point is 33.5 along and 7 up from the start.
  record.AlignmentPoint = OdGePoint2d(p.x + dX / 2, p.y + dY / 2);
  record.Text = std::move(text);
  record.IsStroked = stroked;
  // Stroked text is already visible as geometry, so its record goes out marked as hidden instead
  // of being drawn twice.
  record.IsHidden = stroked;
  // The record is not used after it is handed over: the writer takes it as it is.
  if (writer) writer->fdsDrawText(record);
}

// ---- The complete resolution ---------------------------------------------------------------------------

bool GetFontFileInfo(const OdGiTextStyle* style, OdString& trueTypeName, OdString& shxName, OdString& bigFontName) {
  // trueTypeName is both input and output: the name given decides which of the three names are
  // filled, and the result is true only when it ends up as a ".ttf" font.
  bool result = false;
  // Fewer than five characters cannot hold a name plus ".ttf", so the style's own paths are used
  // instead.
  if (trueTypeName.getLength() < 5) {
    shxName = style->fontFilePath();
    bigFontName = style->bigFontFilePath();
    OdString lower = shxName;
    lower.makeLower();
    if (lower.find(L".ttf") > 0) {
      trueTypeName = shxName;
      // empty() clears the string here; it is not a test. The path has moved to trueTypeName and
      // must not remain as an SHX font too.
      shxName.empty();
      result = true;
    }
  } else {
    OdString lower = trueTypeName;
    lower.makeLower();
    const OdString last = lower.right(4);
    // A descriptor may name an SHX file. The name then changes places and the result stays false.
    // With any other ending the three names are left as they came.
    if (last == OdString(L".shx")) {
      shxName = trueTypeName;
      bigFontName = style->bigFontFilePath();
      trueTypeName.empty();
    } else if (last == OdString(L".ttf")) {
      result = true;
    }
  }
  if (IsDebugLevel(0)) {
    WriteStdoutLine("SHX Font: " + AsciiText(shxName));
    WriteStdoutLine("TTF Font: " + AsciiText(trueTypeName));
  }
  return result;
}

namespace {

OdString FindThroughHost(OdDbDatabase* db, const OdString& name) {
  // An empty result stands for "not found", so without a database or its services each SHX font
  // ends in the default font below.
  if (!db || !db->appServices() || name.isEmpty()) return OdString();
  return db->appServices()->findFile(name, db);
}

OdString FileStem(const OdString& path) {
  OdString name = FileNamePart(path);
  const int dot = name.find(L'.');
  // Cuts at the first dot, so "a.b.ttf" gives "a"; a name that begins with its only dot is kept
  // whole.
  return dot > 0 ? name.left(dot) : name;
}

// Lists a font the writer replaced by its default font (nothing without a writer: the list
// belongs to the writer's font map).
void NoteUnmappedFont(TRANS_BASE2* writer, const OdString& name) {
  if (writer && !name.isEmpty()) writer->Fonts.NoteUnmappedFont(name);
}

}  // namespace

void DetermineFontFace(const OdGiTextStyle* style, OdDbDatabase* db, TRANS_BASE2* writer, FontFaceRecord& record,
                       bool& flag) {
  // Without a style neither record nor flag is touched. flag is only ever set to false in this
  // function, so the caller has to give it its starting value.
  if (!style) return;
  OdString styleName = style->styleName();
  const int hash = styleName.find(L'#');
  if (hash > 0) styleName = styleName.left(hash);
  OdString typeface = style->ttfDescriptor().typeface();
  {
    OdString lower = typeface;
    lower.makeLower();
    // The suffix is looked for in the lowered copy but cut from the original, which keeps the
    // typeface's capitals.
    const int hebrew = lower.find(L" (hebrew)");
    if (hebrew > 0) typeface = typeface.left(hebrew);
  }
  OdString trueTypeFile = style->ttfDescriptor().fileName();
  OdString shxName, bigFontName;
  const bool ttf = GetFontFileInfo(style, trueTypeFile, shxName, bigFontName);
  OdString fontName, bigFont;
  const OdString defaultFont = writer ? OdString(writer->GetDefaultFont().c_str()) : OdString(L"Arial");
  if (style->isTtfFont() || ttf) {
    fontName = trueTypeFile;
    if (IsDebugLevel(0)) WriteStdoutLine("TTF Font");
  } else {
    if (bigFontName.isEmpty()) bigFontName = style->bigFontFileName();
    // If no SHX name is known either, fontName stays empty and the record is built from the
    // typeface at the end.
    if (!shxName.isEmpty()) {
      const OdString shxFound = FindThroughHost(db, shxName);
      const OdString bigFound = bigFontName.isEmpty() ? OdString() : FindThroughHost(db, bigFontName);
      if (shxFound.isEmpty()) {
        PrintMessage("Cannot find SHX File, Using Default TrueType Font instead", AsciiText(shxName));
        flag = false;
        fontName = defaultFont;
        NoteUnmappedFont(writer, shxName);
      } else if (!bigFontName.isEmpty() && bigFound.isEmpty()) {
        // A big font that was asked for but not found gives up the main SHX font as well, although
        // that one was found.
        PrintMessage("Cannot find SHX Big Font File, Using Default TrueType Font instead", AsciiText(bigFontName));
        flag = false;
        fontName = defaultFont;
        NoteUnmappedFont(writer, bigFontName);
      } else {
        // The main font keeps the name the style gave, while the big font takes the path the host
        // found.
        fontName = shxName;
        bigFont = bigFound;
        if (IsDebugLevel(0)) WriteStdoutLine("SHX Font");
      }
    }
  }
  if (!typeface.isEmpty()) {
    if (fontName.iCompare(L"CHAR_FAST_FONT") == 0) {
      typeface = OdString(L"Char_Fast_Font");
    } else {
      OdString mapped;
      // A style the writer has a font for keeps its descriptor's typeface. Otherwise the typeface
      // follows the resolved file, so "fonts/romans.shx" gives "romans", or the default font if
      // there is none.
      if (!writer || !writer->GetTextStyleFont(styleName, mapped)) {
        if (fontName.isEmpty()) {
          NoteUnmappedFont(writer, styleName);
          typeface = FileStem(defaultFont);
        } else {
          typeface = FileStem(fontName);
        }
      }
    }
  }
  if (fontName.iCompare(L"arial narrow") == 0 && typeface.isEmpty()) typeface = fontName;
  // Starts from a fresh record so that nothing of the caller's earlier contents remains, such as a
  // big font name.
  record = FontFaceRecord();
  record.StyleName = styleName;
  if (fontName.isEmpty()) {
    record.FontName = typeface;
    record.TypeFace = typeface;
    record.TrueType = true;
    record.StrokeFont = false;
  } else {
    record.FontName = fontName;
    record.TypeFace = typeface;
    record.BigFontName = bigFont;
    record.TrueType = style->isTtfFont() || ttf;
    // Fonts that are not TrueType are always stroked; a TrueType font is stroked only if the
    // writer asks for it.
    record.StrokeFont = (writer && writer->DoStrokeFont(fontName)) || !record.TrueType;
  }
}

std::string ConvertFontName(const OdString& fontName) {
  const OdString name = FileNamePart(fontName);
  const int dot = name.find(L'.');
  // Unlike FileStem, a dot in first place cuts too, so ".shx" gives an empty name.
  return AsciiText(dot >= 0 ? name.left(dot) : fontName);
}
