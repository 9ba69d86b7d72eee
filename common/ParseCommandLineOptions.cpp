// The option dispatcher: every command-line option and what it sets.
//
// Names of exactly two characters have a vocabulary of their own; every other name runs through
// four chains in a fixed order, and within a chain the first matching entry acts. One name can
// act in more than one chain. Values that must be numbers are read whole: a value that is not a
// number, or does not fit its setting, is reported with the option's name and changes nothing.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <iostream>

#include "common/CommonRoutines.h"
#include "common/ParseCommandLine.h"

namespace {

// A line written straight to standard output, every time.
void PrintLine(const std::string& line) { std::cout << line << std::endl; }

// OdStringToUtf8 yields UTF-8, so sizes and positions in the narrow strings count bytes. The
// option names and keywords compared here are plain ASCII, where one byte is one character.
std::string Narrow(const OdString& text) { return OdStringToUtf8(text); }

// "2,5" -> "5": only the part after the last comma counts, unless the comma is the first
// character.
std::string AfterLastComma(std::string text) {
  size_t comma = text.rfind(',');
  // With several commas the last one decides, so "1,2,3" gives "3", and a trailing comma leaves an
  // empty text. A text whose only comma comes first, such as ",5", is passed on whole.
  if (comma != std::string::npos && comma > 0) text = text.substr(comma + 1);
  return text;
}

// Whole number text: digits with an optional leading "-".
bool IsWholeNumberText(const std::string& text) {
  // A leading minus moves the scan to the second character. A plus sign gets no such treatment, so
  // "+5" does not count as a whole number.
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  // Turns away both the empty text and a lone "-", which would otherwise pass the loop below
  // without a single digit having been seen.
  if (start >= text.size()) return false;
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // This checks form only and puts no limit on the number of digits. Whether the value fits an int
  // or an int64_t is decided by the code that converts it.
  return true;
}

// A NaN fails both comparisons and so counts as out of range. A caller that casts to int must ask
// this first, because converting a double outside the int range is undefined behaviour.
bool InIntRange(double value) { return value >= INT_MIN && value <= INT_MAX; }

// One option being dispatched: its upper-cased name, its values and the value rules.
class Option {
 public:
  // The option keeps a reference to the store but its own copies of the texts. The name is
  // upper-cased once here, which is why the keywords compared with it must be written in capitals,
  // while the value keeps the case it was given in.
  Option(CParseCommandLine& store, const OdString& name, int number, const OdString& text)
      : store_(store), number_(number), text_(text), narrow_(Narrow(text)) {
    OdString upper = name;
    upper.makeUpper();
    name_ = Narrow(upper);
    // A name shorter than three characters is stored whole, since substr stops at the end. First3
    // therefore matches only names that really have those three letters in front.
    first3_ = name_.substr(0, 3);
  }

  const std::string& Name() const { return name_; }
  int Number() const { return number_; }
  const OdString& Text() const { return text_; }
  const std::string& NarrowText() const { return narrow_; }
  bool TextEmpty() const { return text_.isEmpty(); }

  // Matches the complete name. Entries that accept any ending use Prefix or First3 instead, so an
  // exact entry can stand before a prefix entry with the same beginning without swallowing it, as
  // COMPARE does before COMPAREATTR.
  bool Is(std::initializer_list<const char*> words) const {
    for (const char* word : words)
      if (name_ == word) return true;
    return false;
  }
  // Searching backwards from position 0 tests the start of the name only and does not scan the
  // rest. A name equal to the word also matches.
  bool Prefix(const char* word) const { return name_.rfind(word, 0) == 0; }
  bool First3(const char* letters) const { return first3_ == letters; }
  // Values are compared without regard to case, unlike names, which have already been upper-cased.
  bool TextIs(std::initializer_list<const OdChar*> words) const {
    for (const OdChar* word : words)
      if (text_.iCompare(word) == 0) return true;
    return false;
  }

  void Invalid() const { PrintMessage(("Invalid value for option " + name_).c_str(), narrow_); }

  // The integer value: the number of ON/OFF/TRUE/FALSE or of an option without a value, else
  // the value text read whole.
  bool IntegerValue(int& value) const {
    // A text takes precedence over the number: number_ counts only when no text came with the
    // option, so both never mix.
    if (text_.isEmpty()) {
      value = number_;
      return true;
    }
    if (CParseCommandLine::ParseIntChecked(narrow_, value)) return true;
    Invalid();
    return false;
  }
  // A size: a whole number above 0; anything else is reported and changes nothing.
  bool PositiveIntegerValue(int& value) const {
    // Parsing into a local keeps a refused zero or negative number out of the caller's variable,
    // which changes only on success.
    int parsed;
    if (!IntegerValue(parsed)) return false;
    if (parsed <= 0) {
      Invalid();
      return false;
    }
    value = parsed;
    return true;
  }
  // A count or byte size beyond the 32-bit range: digits only, above 0.
  bool PositiveLongValue(int64_t& value) const {
    // strtoll sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    // strtoll alone would accept "12k" as 12, because it stops at the first character that is no
    // digit. The form check turns such a text, and an empty one, into 0, which the test below
    // refuses together with negative numbers. number_ is not consulted here.
    const long long parsed = IsWholeNumberText(narrow_) ? std::strtoll(narrow_.c_str(), &end, 10) : 0;
    if (parsed <= 0 || errno != 0) {
      Invalid();
      return false;
    }
    value = parsed;
    return true;
  }
  // The text is a parameter so that a caller can pass just a part of the value, for example what
  // follows a comma. A failure is still reported with the complete value.
  bool NumberValue(const std::string& text, double& value) const {
    if (store_.ParseDoubleChecked(text, value)) return true;
    Invalid();
    return false;
  }

  // Value rules.
  void Integer(int& target) const {
    int value;
    if (IntegerValue(value)) target = value;
  }
  // Without a text, a number of 0 means that nothing was given and the target keeps its value. A
  // text of "0" does set it to 0. NumberOrZero and ParsedNumber differ from this exactly in the
  // case without a text.
  void Number(double& target) const {
    double value;
    if (!text_.isEmpty()) {
      if (NumberValue(narrow_, value)) target = value;
    } else if (number_ != 0) {
      target = number_;
    }
  }
  // Like Number, except that an option without a text stores its number even when that is 0, so it
  // can overwrite an earlier setting with 0.
  void NumberOrZero(double& target) const {
    double value;
    if (!text_.isEmpty()) {
      if (NumberValue(narrow_, value)) target = value;
    } else {
      target = number_;
    }
  }
  // Reads the text only. Without one the target becomes 0.0, whatever number_ holds.
  void ParsedNumber(double& target) const {
    double value;
    if (text_.isEmpty())
      target = 0.0;
    else if (NumberValue(narrow_, value))
      target = value;
  }
  // An option without a text leaves the earlier setting in place, where a plain assignment would
  // wipe it.
  void NonEmptyText(OdString& target) const {
    if (!text_.isEmpty()) target = text_;
  }
  // The assignment is unconditional, so an empty text replaces an earlier folder. The normalizing
  // works on the stored string in place and has to follow the copy.
  void Directory(OdString& target) const {
    target = text_;
    CParseCommandLine::NormalizeDirectory(target);
  }

 private:
  CParseCommandLine& store_;
  std::string name_;
  std::string first3_;
  int number_;
  OdString text_;
  std::string narrow_;
};

// The image format inside rasterized output: PNG unless one was chosen.
void RasterDefault(CParseCommandLine& store) {
  // A format picked earlier, for example with RFMT, is kept, and an RFMT that comes later replaces
  // the default. The two options can therefore be given in either order.
  if (store.GetRasterFormat() == FileFormat::None) store.SetRasterFormat(FileFormat::Png);
}

// Claims the data mining mode for one option. Each flag is a pointer to a member of the store
// paired with the value to write, so a mode can also switch a flag off. The mode number must not
// be 0, since 0 stands for "no mode yet" in the test below.
void SetMode(CParseCommandLine& store, int modeNumber, std::initializer_list<std::pair<bool*, bool>> flags,
             const OdString& value) {
  // The first mode wins and a refused one changes nothing: after DX3, a DU4 leaves mode number 3,
  // its value and DU4Mode as they were. Repeating the same option is refused too.
  if (store.DataMiningModeNumber != 0) {
    PrintMessage("Multiple Data Mining Modes are mutually exclusive. Only the first (DX/DU) is used");
    return;
  }
  for (const auto& flag : flags) *flag.first = flag.second;
  store.DataMiningModeNumber = modeNumber;
  store.DataMiningValue = value;
}

// BLOCKTOBLACK, B2B: appends block names in the form they take in the SVG output.
void AddBlocksToBlack(CParseCommandLine& store, const OdString& text) {
  SplitList(store.BlockToBlackList, text, OdString(L";"));
  // The loop covers the whole list, including names from an earlier option. That does no harm,
  // because the replacements contain neither a space nor a hyphen. "Door A-1" becomes
  // "Door_20_A_2D_1", and a second pass leaves it alone.
  for (OdString& name : store.BlockToBlackList) {
    name.replace(L" ", L"_20_");
    name.replace(L"-", L"_2D_");
  }
}

// MB, MAPBLOCK*: "from>to" pairs separated by ";"; the first mapping of a name wins.
void AddBlockSubstitutions(CParseCommandLine& store, const OdString& text, bool report) {
  OdStringArray items;
  SplitList(items, text, OdString(L";"));
  for (const OdString& item : items) {
    OdStringArray parts;
    SplitList(parts, item, OdString(L">"));
    // An item that does not split into exactly two parts is passed over without a message, and the
    // items after it are still used.
    if (parts.size() != 2) continue;
    OdString block = parts[0];
    // Keys are stored in upper case, so a lookup in BlockNameMap has to use an upper-cased name.
    // The replacement name keeps its case.
    block.makeUpper();
    // The map outlives this call, so the first mapping also wins across several options. With
    // "a>b;A>c" the key A maps to b and the second pair is dropped.
    if (store.BlockNameMap.count(block)) continue;
    if (report)
      PrintLine("Add Block Substitution: " + Narrow(block) + " -> " + Narrow(parts[1]));
    store.BlockNameMap[block] = parts[1];
  }
}

// Units by word; 0 for a word that names none.
int UnitsFromWord(const OdString& text, bool decimetres) {
  struct Word {
    const OdChar* word;
    int units;
  };
  static const Word words[] = {{L"IN", 1},    {L"INCH", 1},   {L"INCHES", 1}, {L"FT", 2},
                               {L"FOOT", 2},  {L"FEET", 2},   {L"Y", 3},      {L"YD", 3},
                               {L"YARD", 3},  {L"YARDS", 3},  {L"MI", 4},     {L"MILE", 4},
                               {L"MM", 5},    {L"CM", 6},     {L"M", 8},      {L"MT", 8},
                               {L"METER", 8}, {L"METRE", 8}};
  // Decimetres are accepted only on request: UNIT and UNITS ask for them, UN does not, so "dm"
  // yields 7 for the first two and 0 for UN.
  if (decimetres && text.iCompare(L"DM") == 0) return 7;
  for (const Word& word : words)
    if (text.iCompare(word.word) == 0) return word.units;
  return 0;
}

void SetUnits(CParseCommandLine& store, const Option& option, bool decimetres) {
  // The sources are tried in order: a non-zero number, then a text made of digits, then a word. A
  // number of 0 cannot be told from a missing one, so it falls through to the text.
  if (option.Number() != 0) {
    store.Units = option.Number();
    return;
  }
  // Digits are sorted out before the word lookup so that a number too large for an int is reported
  // and leaves Units alone, instead of being taken for an unknown word.
  if (!option.TextEmpty() && IsWholeNumberText(option.NarrowText())) {
    int value;
    if (option.IntegerValue(value)) store.Units = value;
    return;
  }
  // No message appears for an unknown word, or for an option with neither number nor text. Both
  // set Units to 0 and so discard an earlier choice.
  store.Units = UnitsFromWord(option.Text(), decimetres);
}

void SetTreatAsByWord(CParseCommandLine& store, const OdString& text) {
  // The reset comes first, so a word that matches none of the tests below clears an earlier choice
  // instead of keeping it.
  store.SetTreatAs(FileFormat::None);
  if (text.iCompare(L"DGN") == 0 || text.iCompare(L"PCF") == 0)
    store.SetTreatAs(FileFormat::Dgn);
  else if (text.iCompare(L"DWF") == 0)
    store.SetTreatAs(FileFormat::Dwf);
  else if (text.iCompare(L"DWG") == 0)
    store.SetTreatAs(FileFormat::Dwg);
  else if (text.iCompare(L"DXF") == 0)
    store.SetTreatAs(FileFormat::Dxf);
}

void SetHandleLayers(CParseCommandLine& store, const OdString& text) {
  // The flag and the list exclude each other: whichever form comes last sets one and resets the
  // other, so that they never contradict after this call.
  if (text.iCompare(L"*ALL*") == 0) {
    store.HandleAllLayers = true;
    // OdString::empty() clears the string; the question whether it is empty is isEmpty(). For the
    // std::string members of the store empty() is the question, so the two must not be confused.
    store.HandleLayers.empty();
  } else {
    store.HandleAllLayers = false;
    store.HandleLayers = text;
  }
}

// Writes the view word and the mode number as a pair, so entries that use it replace both. Options
// such as MODEL, PAPER and LAST set SpaceMode alone and leave ViewName as it is.
void SetViewMode(CParseCommandLine& store, const OdChar* view, int mode) {
  store.ViewName = view;
  store.SpaceMode = mode;
}

// A minimum that may be given as "a,b" (the part after the last comma counts).
void SetCommaNumber(const Option& option, double& target, const char* missingMessage) {
  if (option.TextEmpty()) {
    PrintLine(missingMessage);
    return;
  }
  // The target is written only after the number has been read, so a refused value leaves the
  // earlier minimum or maximum in place. For "0,3" the number that counts is 3.
  double value;
  if (option.NumberValue(AfterLastComma(option.NarrowText()), value)) target = value;
}

// DPI, RDPI, *RDPI: the value cut toward zero; "?" keeps the resolution.
void SetDpi(CParseCommandLine& store, const Option& option) {
  if (option.TextEmpty()) {
    store.DPI = option.Number();
  } else if (option.Text().getAt(0) != L'?') {
    // Parsed as a double so that "300.7" is accepted and becomes 300. A value starting with "?"
    // skips this block, but DPIGiven is still set below.
    double value;
    if (!option.NumberValue(option.NarrowText(), value)) return;
    // Truncation has to come before the range check, which then sees exactly the value to be
    // stored. 2147483647.5 becomes 2147483647 and still fits.
    value = std::trunc(value);
    if (!InIntRange(value)) {
      option.Invalid();
      // Returning here leaves DPI and DPIGiven untouched, so a refused value does not count as a
      // resolution given by the user.
      return;
    }
    store.DPI = static_cast<int>(value);
  }
  store.DPIGiven = true;
}

// BRIGHT*, BR: the number, 0 included; marks a brightness as given.
void SetBrightness(CParseCommandLine& store, const Option& option) {
  // The new value is collected in a local, so a text that is not a number returns before either
  // member changes.
  double value = store.Brightness;
  if (option.TextEmpty())
    value = option.Number();
  else if (!option.NumberValue(option.NarrowText(), value))
    return;
  store.Brightness = value;
  // The separate flag is needed because 0 is an accepted brightness, so the number by itself
  // cannot show whether the option was used.
  store.BrightnessGiven = true;
}

// The entries below WM_*.
void ProcessWatermark(CParseCommandLine& store, const Option& option) {
  // The exact names and the prefixes in this chain do not overlap. A new prefix must stay long
  // enough to keep WM_CON apart from WM_COL, and WM_ANC apart from WM_ANGLE.
  if (option.Is({"WM_SIZE", "WM_HEIGHT"})) {
    option.NumberOrZero(store.WatermarkSize);
  } else if (option.Is({"WM_ANGLE"})) {
    if (option.TextEmpty()) {
      PrintLine("ERROR: No Value given for WM_ANGLE parameter");
      return;
    }
    // A "d" (or "D") after the number marks degrees.
    std::string text = option.NarrowText();
    // The search starts at the second character because a number must come before the mark.
    // Everything from the mark on is cut, so "45d" and "45deg" are read alike. A capital D is
    // looked for only when there is no small one.
    size_t degrees = text.find('d', 1);
    if (degrees == std::string::npos) degrees = text.find('D', 1);
    std::string number = degrees == std::string::npos ? text : text.substr(0, degrees);
    while (!number.empty() && number.back() == ' ') number.pop_back();
    // Before this point trailing spaces are removed, so "45 d" leaves "45" and not "45 " for the
    // number check.
    double value;
    if (!option.NumberValue(number, value)) return;
    // Converts degrees to radians with a rounded factor: "45d" is stored as 45 * 0.017453 =
    // 0.785385. Without the mark the number is stored as it stands, so "45" means 45 radians.
    if (degrees != std::string::npos) value *= 0.017453;
    store.WatermarkAngle = value;
  } else if (option.Prefix("WM_CON")) {
    store.WatermarkContents = option.Text();
  } else if (option.Prefix("WM_X")) {
    store.WatermarkX = option.NarrowText();
  } else if (option.Prefix("WM_Y")) {
    store.WatermarkY = option.NarrowText();
  } else if (option.Is({"WM_FONT", "WM_TEXTSTYLE", "WM_STYLE"})) {
    store.WatermarkTextStyle = option.NarrowText();
  } else if (option.Prefix("WM_ANC")) {
    store.WatermarkAnchor = option.NarrowText();
  } else if (option.Prefix("WM_LAY")) {
    store.WatermarkLayout = option.NarrowText();
  } else if (option.Prefix("WM_COL")) {
    int value;
    // A colour that is not a number returns before the RGB text is cleared, so a mistyped wm_color
    // does not cost the user an earlier wm_rgb.
    if (!option.IntegerValue(value)) return;
    store.WatermarkColor = value;
    // The colour number wins in either order: here it removes an RGB text given before it, and the
    // WM_RGB branch refuses one that comes after it.
    if (!store.WatermarkRGB.empty()) {
      store.WatermarkRGB.clear();
      PrintMessage("wm_color and wm_rgb are mutually exclusive, wm_color is used");
    }
  } else if (option.Prefix("WM_RGB")) {
    // A colour of 7 counts as no colour chosen, so wm_rgb is accepted while WatermarkColor is 7,
    // even if the user asked for 7 explicitly.
    if (store.WatermarkColor == 7)
      store.WatermarkRGB = option.NarrowText();
    else
      PrintMessage("wm_color and wm_rgb are mutually exclusive, wm_color is used");
  }
}

}  // namespace

// ---- The output-format option F -----------------------------------------------------------------

bool CParseCommandLine::ProcessFormat(int number, const OdString& value) {
  // A format given by number sets OutputFormat alone. FormatExt, the minimum line weight and the
  // colour mode, which several of the words below also set, keep their values.
  if (number != 0) {
    OutputFormat = static_cast<FileFormat>(number);  // a format given by its number
    return true;
  }
  OdString text = value;
  if (text.getAt(0) == L'?') {
    PrintLine("");
    PrintLine("<<< Output Format List >>>");
    PrintLine("pdf - Acrobat PDF");
    PrintLine("png - Portable Network Graphics");
    PrintLine("jpg - Joint Photographers Expert Group");
    PrintLine("gif - Graphics Interchange Format");
    PrintLine("tiff - Tagged Image File Format");
    PrintLine("ccitt - TIFF Group IV");
    PrintLine("cals - CALS Raster Type 1");
    PrintLine("<<< End of Output Format List >>>");
    PrintLine("");
    // ListShown leaves a trace that the list was asked for, and the false result makes
    // ProcessParameter stop before its later chains.
    OutputFormat = FileFormat::ListShown;
    return false;
  }
  // The dot is dropped before the length is measured, so ".winfax" still counts as six characters
  // and is accepted.
  if (text.getAt(0) == L'.') text = text.mid(1);
  // This return comes before the first assignment, so an overlong word leaves the earlier format
  // and extension untouched.
  if (text.getLength() > 6) return false;
  // The word as typed, in its own case, is the starting value for the extension. Branches whose
  // extension differs from the word, such as DXFB or JPEG, overwrite it; PDF or TIF keep what the
  // user wrote.
  FormatExt = text;
  OdString upper = text;
  upper.makeUpper();
  auto is = [&](std::initializer_list<const OdChar*> words) {
    for (const OdChar* word : words)
      if (upper == word) return true;
    return false;
  };
  if (is({L"SVG"})) {
    OutputFormat = FileFormat::Svg;
    // This overwrites a minimum set earlier, so an LWMIN takes effect only when it comes after the
    // format option.
    LineWeightMinimum = 0.6;
    // Covers -raster given before the format. The RASTER entry of the dispatcher handles the
    // opposite order, so the same flags result either way.
    if (RasterRequested) {
      RasterSvg = true;
      RasterDefault(*this);
    }
    FormatExt = L"svg";
  } else if (is({L"SVGZ"})) {
    OutputFormat = FileFormat::Svgz;
    PrintMessage("SVGZ");
    LineWeightMinimum = 0.6;
    if (RasterRequested) {
      RasterSvgz = true;
      RasterDefault(*this);
    }
    FormatExt = L"svgz";
  } else if (is({L"SSVG", L"SIMPLESVG"})) {
    OutputFormat = FileFormat::SimpleSvg;
    LineWeightMinimum = 0.6;
  } else if (is({L"EXT"})) {
    OutputFormat = FileFormat::ExtentsReport;
  } else if (is({L"PDF"})) {
    OutputFormat = FileFormat::Pdf;
  } else if (is({L"DXF"})) {
    OutputFormat = FileFormat::Dxf;
  } else if (is({L"DWG"})) {
    OutputFormat = FileFormat::Dwg;
  } else if (is({L"DWF"})) {
    OutputFormat = FileFormat::Dwf;
  } else if (is({L"WMF"})) {
    OutputFormat = FileFormat::Wmf;
  } else if (is({L"TXT", L"TEXT"})) {
    OutputFormat = FileFormat::Text;
  } else if (is({L"DXFB"})) {
    OutputFormat = FileFormat::BinaryDxf;
    FormatExt = L"dxf";
  } else if (is({L"JPG"})) {
    OutputFormat = FileFormat::Jpeg;
  } else if (is({L"JPEG"})) {
    OutputFormat = FileFormat::Jpeg;
    FormatExt = L"jpg";
  } else if (is({L"JPG0"})) {
    OutputFormat = FileFormat::Jpeg;
    // JPG0 is JPEG with a preset quality. Because the value is written straight away, an RQL that
    // follows replaces it and one that precedes is lost.
    RasterQuality = 2;
    FormatExt = L"jpg";
  } else if (is({L"TIFF", L"TIF"})) {
    OutputFormat = FileFormat::Tiff;
  } else if (is({L"GIF"})) {
    OutputFormat = FileFormat::Gif;
  } else if (is({L"BMP"})) {
    OutputFormat = FileFormat::Bmp;
  } else if (is({L"WMFR"})) {
    OutputFormat = FileFormat::RasterWmf;
  } else if (is({L"PSD"})) {
    OutputFormat = FileFormat::Psd;
  } else if (is({L"PNG"})) {
    OutputFormat = FileFormat::Png;
  } else if (is({L"JSR"})) {
    OutputFormat = FileFormat::JsonRaster;
  } else if (is({L"TGA"})) {
    OutputFormat = FileFormat::Tga;
  } else if (is({L"EPSR"})) {
    OutputFormat = FileFormat::RasterEps;
    FormatExt = L"eps";
  } else if (is({L"SUN"})) {
    OutputFormat = FileFormat::SunRaster;
  } else if (is({L"WPG"})) {
    OutputFormat = FileFormat::Wpg;
  } else if (is({L"PCT", L"PICT"})) {
    OutputFormat = FileFormat::Pict;
  } else if (is({L"GEM"})) {
    OutputFormat = FileFormat::Gem;
  } else if (is({L"MPNT"})) {
    OutputFormat = FileFormat::MacPaint;
  } else if (is({L"PCX"})) {
    OutputFormat = FileFormat::Pcx;
  } else if (is({L"AWD"})) {
    OutputFormat = FileFormat::Awd;
  } else if (is({L"CALS"})) {
    OutputFormat = FileFormat::Cals;
    // The same value that MONO and BW set. CALS, G4 and CCITT bring it along, so a colour mode
    // chosen earlier is replaced, while a later GRAY would still change it.
    ColorMode = 1;
  } else if (is({L"G4"})) {
    OutputFormat = FileFormat::G4;
    ColorMode = 1;
  } else if (is({L"CCITT"})) {
    OutputFormat = FileFormat::Ccitt;
    ColorMode = 1;
    FormatExt = L"tiff";
  } else if (is({L"RPDF"})) {
    // As a value of F this selects ordinary PDF with the RasterPdf flag. The option RPDF in the
    // second chain instead selects the separate format FileFormat::RasterPdf, with ColorMode 1.
    OutputFormat = FileFormat::Pdf;
    RasterPdf = true;
    RasterDefault(*this);
    FormatExt = L"pdf";
  } else if (is({L"RSVG"})) {
    // The raster spelling needs no -raster option: it sets the flag by itself. Unlike plain SVG in
    // this function it leaves LineWeightMinimum alone.
    OutputFormat = FileFormat::Svg;
    RasterSvg = true;
    RasterDefault(*this);
    FormatExt = L"svg";
  } else if (is({L"RSVGZ"})) {
    OutputFormat = FileFormat::Svgz;
    RasterSvgz = true;
    RasterDefault(*this);
    FormatExt = L"svgz";
  } else if (is({L"FAX"})) {
    OutputFormat = FileFormat::Fax;
  } else if (is({L"IOCA"})) {
    OutputFormat = FileFormat::Ioca;
  } else if (is({L"IOCAMO"})) {
    OutputFormat = FileFormat::IocaMono;
  } else if (is({L"WINFAX"})) {
    OutputFormat = FileFormat::WinFax;
    FormatExt = L"wfx";
  } else {
    // An unknown word still returns true. It leaves OutputFormat at None, which replaces an
    // earlier choice, with the word itself in FormatExt.
    OutputFormat = FileFormat::None;
  }
  return true;
}

// ---- The dispatcher ------------------------------------------------------------------------------

bool CParseCommandLine::ProcessParameter(const OdString& name, int number, const OdString& text) {
  Option o(*this, name, number, text);
  // A reference into the option object, valid as long as o lives, which is to the end of this
  // function.
  const std::string& n = o.Name();
  // Names of length two leave here, so an exact two-letter entry added to a chain below would
  // never be reached. Prefix tests such as "US" therefore see longer names only.
  if (n.size() == 2) return ProcessTwoLetter(n, number, text);

  // First chain.
  if (o.Is({"B"}) || o.First3("BAC") || o.First3("BGD")) {
    struct Colour {
      const OdChar* word;
      int index;
    };
    static const Colour colours[] = {{L"BLACK", 0},  {L"RED", 1},     {L"YELLOW", 2},
                                     {L"GREEN", 3},  {L"CYAN", 4},    {L"BLUE", 5},
                                     {L"MAGENTA", 6}, {L"GRAY", 254}, {L"GREY", 254},
                                     {L"WHITE", 255}};
    // Without a text, or with digits, the value is a colour index from 0 to 255. An int outside
    // that range is dropped without a message, while digits that do not fit an int are reported by
    // IntegerValue.
    if (o.TextEmpty() || IsWholeNumberText(o.NarrowText())) {
      int value;
      if (o.IntegerValue(value) && value >= 0 && value <= 255) Background = value;
    } else {
      // The words are compared in full, without regard to case. A word that is not in the table
      // leaves the background as it was.
      for (const Colour& colour : colours)
        if (text.iCompare(colour.word) == 0) Background = colour.index;
    }
  } else if (o.Is({"DEBUGLEVEL"})) {
    int value;
    if (o.IntegerValue(value)) SetDebugLevel(value);
  } else if (o.Is({"DEBUG"})) {
    DebugFlag = true;
  } else if (o.Is({"FLOW"})) {
    FlowTrace = true;
  } else if (o.Is({"SHOWALL", "SHOWALLLAYERS", "SAL"})) {
    ShowAllLayers = true;
    IncludeAllLayers = true;
  } else if (o.Is({"ALLLAYERS", "INCLUDEALL", "INCLUDEALLLAYERS", "IAL"})) {
    IncludeAllLayersFlag = true;
    IncludeAllLayers = true;
  } else if (o.Is({"NOBLOCKS"})) {
    BlocksOn = false;
  } else if (o.Is({"CLEAN"})) {
    CleanMode = IsOnOrTrue(text, number);
  } else if (o.Is({"T2M"})) {
    CreateBlocksFlag = true;
  } else if (o.Is({"LISTAREA"})) {
    ListArea = true;
  } else if (o.First3("MSL") || o.Is({"MAXSTRINGLENGTH", "MAXSTRING"})) {
    o.Integer(MaxStringLength);
  } else if ((o.First3("LAN") && !o.Is({"LANDSCAPE"})) || o.Is({"LANGUAGE"})) {
    // LANDSCAPE also begins with LAN and is kept out of this branch by the condition above.
    // Without that exception it would print this message before the second chain set the
    // orientation.
    if (text.isEmpty()) {
      PrintMessage("Unrecognized Default Unicode Language");
    } else {
      struct Code {
        const OdChar* letters;
        int language;
      };
      static const Code codes[] = {{L"EN", 1}, {L"ES", 8}, {L"SP", 8}, {L"GE", 6}, {L"DE", 6},
                                   {L"FR", 7}, {L"CH", 2}, {L"JA", 3}, {L"JP", 3}, {L"KO", 4},
                                   {L"KR", 4}, {L"HE", 5}, {L"HB", 5}};
      // Two letters decide, so both codes and full names work: "English" gives EN and language 1,
      // "German" gives GE and "Deutsch" gives DE, both language 6. Letters that match no code
      // leave the language unchanged.
      OdString letters = text.left(2);
      for (const Code& code : codes) {
        if (letters.iCompare(code.letters) == 0) {
          SetLanguage(code.language);
          break;
        }
      }
    }
  } else if (o.Is({"ENGLISH", "ENG"})) {
    SetLanguage(1);
  } else if (o.Is({"CHINESE", "CHIN"})) {
    SetLanguage(2);
  } else if (o.Is({"KOREAN", "KOR"})) {
    SetLanguage(4);
  } else if (o.Is({"JAPANESE", "JAP"})) {
    SetLanguage(3);
  } else if (o.Is({"HEBREW", "HEB"})) {
    SetLanguage(5);
  } else if (o.Is({"GERMAN", "GER", "DEUTCH"})) {
    SetLanguage(6);
  } else if (o.Is({"FRENCH"})) {
    SetLanguage(7);
  } else if (o.Is({"SPANISH"})) {
    SetLanguage(8);
  } else if (o.Is({"FONT"})) {
    DefaultFont = text;
  } else if (o.Prefix("DEFAULTS")) {
    DefaultShxFont = text;
  } else if (o.Prefix("DEFAULTB")) {
    DefaultBigFont = text;
  } else if (o.Is({"ITALIC"})) {
    DefaultItalicFont = text;
  } else if (o.Is({"POSTFIX"})) {
    Postfix = true;
  } else if (o.Is({"JSUNICODE"})) {
    JSUnicode = true;
  } else if (o.Is({"SHORT"})) {
    ShortMode = true;
  } else if (o.Is({"BLACK"})) {
    Background = 0;
  } else if (o.Prefix("COLORASC")) {
    ColorsAsClasses = true;
  } else if (o.Prefix("COLORASR")) {
    ColorsAsClasses = false;
  } else if (o.Is({"WHITE"})) {
    Background = 255;
  } else if (o.Is({"CTB"})) {
    CTBFileName = text;
  } else if (o.Is({"TORVALEN", "TVLN"})) {
    // The position plus one is the stored template number, so "24x36Color" is 2, and 0 means none.
    // The upper limit of 4 in the number check and in the loop must follow the length of this
    // array.
    static const OdChar* const templates[] = {L"24x36BW", L"24x36Color", L"PO_24x36FieldEng",
                                              L"PO_24x36NoStamp"};
    if (text.isEmpty() || IsWholeNumberText(o.NarrowText())) {
      int value;
      if (o.IntegerValue(value)) {
        if (value < 0 || value > 4) {
          PrintMessage("Unrecognized Torvalen Parameter, using \"None\"");
          // A readable number out of range falls back to 0, which replaces an earlier template. A
          // number that does not fit an int is reported and changes nothing.
          value = 0;
        }
        SheetTemplate = value;
      }
    } else {
      int found = 0;
      for (int i = 0; i < 4; ++i)
        if (text.iCompare(templates[i]) == 0) found = i + 1;
      if (found == 0) PrintMessage("Unrecognized Torvalen Parameter, using \"None\"");
      SheetTemplate = found;
    }
  } else if (o.Is({"TLTAG", "BNA"})) {
    AttributeName = text;
  } else if (o.Is({"TLPOSTFIX"})) {
    TextLayerPostfix = ToAsciiString(text, L"\\u", L"");
  } else if (o.Is({"SPLITX"})) {
    SplitX = true;
  } else if (o.Is({"UNIFIED"})) {
    Unified = true;
    SetViewMode(*this, L"*BASIC*", 9);
  } else if (o.Is({"COMPARE"})) {
    HandleAllLayers = true;
    SetCompareFile(text);
  } else if (o.Prefix("COMPAREATTR")) {
    CompareAttributes = true;
  } else if (o.Prefix("SAMESI")) {
    KeepSameSize = true;
  } else if (o.Prefix("WATERMARKONBOTTOM")) {
    WatermarkOnTop = false;
  } else if (o.Prefix("EMBED")) {
    EmbedImages = true;
  } else if (o.Prefix("NOEMBED")) {
    EmbedImages = false;
  } else if (o.Prefix("TLPRE")) {
    TextLayerPrefix = text;
  } else if (o.Prefix("CROPT") || o.Prefix("CROP_T")) {
    // The side-specific prefixes have to stand before the bare CROP prefix below, which would
    // otherwise catch CROPTOP and crop every side.
    o.Number(CropBox.Top);
    // Given is switched on by a positive side and is not switched off again by a later 0, because
    // another side may have set it.
    if (CropBox.Top > 0) CropBox.Given = true;
  } else if (o.Prefix("CROPB") || o.Prefix("CROP_B")) {
    o.Number(CropBox.Bottom);
    if (CropBox.Bottom > 0) CropBox.Given = true;
  } else if (o.Prefix("CROPL") || o.Prefix("CROP_L")) {
    o.Number(CropBox.Left);
    if (CropBox.Left > 0) CropBox.Given = true;
  } else if (o.Prefix("CROPR") || o.Prefix("CROP_R")) {
    o.Number(CropBox.Right);
    if (CropBox.Right > 0) CropBox.Given = true;
  } else if (o.Prefix("CROP")) {
    // Starting from 0 makes a missing or refused number look like "no crop", so the sides set by
    // earlier options survive.
    double value = 0.0;
    o.Number(value);
    if (value > 0) {
      CropBox.Top = CropBox.Bottom = CropBox.Left = CropBox.Right = value;
      CropBox.Given = true;
    }
  } else if (o.Is({"MYSQL"})) {
    MySQLMode = true;
  } else if (o.Is({"DPI"})) {
    SetDpi(*this, o);
  } else if (o.Is({"EFR"})) {
    SaveImportedPdfAsDwg = true;
  } else if (o.Is({"NODEMAP"})) {
    SetNodeMap(text);
  } else if (o.Is({"LTD"})) {
    o.Number(LineTypeDivisor);
  } else if (o.Is({"HIS", "HISTORY"})) {
    PrintProgramHistory();
  } else if (o.Is({"RASTER"})) {
    RasterRequested = true;
    // Decides by the format chosen so far. With none yet, RasterRequested remains set and the SVG
    // and SVGZ entries pick it up later. With another format the message is printed and the flag
    // still stays set.
    if (OutputFormat == FileFormat::Svg) {
      RasterSvg = true;
      RasterDefault(*this);
    } else if (OutputFormat == FileFormat::Svgz) {
      RasterSvgz = true;
      RasterDefault(*this);
    } else if (OutputFormat != FileFormat::None) {
      PrintMessage("Cannot mix -raster with non-SVG/SVGZ formats");
    }
  } else if (o.Is({"F"})) {
    // A false result, from the format list or an overlong word, ends the dispatch at once. After a
    // true result the name still runs through the remaining chains.
    if (!ProcessFormat(number, text)) return false;
  } else if (o.Prefix("TOOLT")) {
    TooltipsGiven = true;
    Tooltips = true;
  } else if (o.Prefix("CHECKC")) {
    CheckClosed = true;
  } else if (o.Prefix("TEXTONLY")) {
    TextOnly = true;
  } else if (o.Prefix("MIDPOINT")) {
    MidpointFlag = true;
  } else if (o.Prefix("BRIGHT")) {
    SetBrightness(*this, o);
  } else if (o.Prefix("PAGENUMBER")) {
    o.Integer(PageNumber);
  } else if (o.Prefix("WM_")) {
    ProcessWatermark(*this, o);
  } else if (o.Is({"AUTOTRIM"})) {
    AutoTrim = true;
  } else if (o.Is({"NOTEXTSCALE", "NOTS"})) {
    NoTextScaling = true;
  } else if (o.Is({"EXPORT"})) {
    ExportDataMode = true;
  } else if (o.Is({"LOG"})) {
    Logging = true;
    LogFileName = text;
  } else if (o.Is({"REGEX"})) {
    Regex = o.NarrowText();
  } else if (o.Is({"MARGIN"})) {
    o.Integer(Margin);
  } else if (o.Is({"NETWORK"})) {
    Network = true;
  } else if (o.Is({"IGNORE_BLOCK", "IGNORE_BLOCKS"})) {
    BlocksOff = text;
  } else if (o.Is({"LOFF", "LAYER_OFF", "LAYERS_OFF"})) {
    // Between the two layer lists the first one given wins. LON makes the mirrored test, so
    // neither ever overwrites the other.
    if (!OnLayers.isEmpty())
      PrintMessage("Layers Off and Layers On are mutually exclusive, ignoring second defined: Layers Off");
    else
      OffLayers = text;
    // Layer options beat part options in both orders: here they clear part lists given earlier,
    // and PON and POFF refuse to start once a layer list exists. The clearing also happens when
    // the layer list itself was just refused.
    if (!PartOnLayers.isEmpty() || !PartOffLayers.isEmpty()) {
      PrintMessage("Layers Off and Part On/Off are mutually exclusive, ignoring Part On/Off");
      PartOnLayers.empty();
      PartOffLayers.empty();
    }
  } else if (o.Is({"LON", "LAYER_ON", "LAYERS_ON"})) {
    if (!OffLayers.isEmpty()) {
      PrintMessage("Layers Off and Layers On are mutually exclusive, ignoring second defined: Layers On");
    } else if (text == L"*") {
      // A lone star sets the same two flags as SHOWALL and leaves OnLayers empty or as it was, so
      // it does not block a later LOFF by itself.
      ShowAllLayers = true;
      IncludeAllLayers = true;
    } else {
      OnLayers = text;
    }
    if (!PartOnLayers.isEmpty() || !PartOffLayers.isEmpty()) {
      PrintMessage("Layers On and Part On/Off are mutually exclusive, ignoring Part On/Off");
      PartOnLayers.empty();
      PartOffLayers.empty();
    }
  } else if (o.Is({"PON", "PART_ON", "PARTON"})) {
    if (!OnLayers.isEmpty() || !OffLayers.isEmpty())
      PrintMessage("Layers Off/On and Part On are mutually exclusive, ignoring Part On");
    else
      PartOnLayers = text;
  } else if (o.Is({"POFF", "PART_OFF", "PARTOFF"})) {
    if (!OnLayers.isEmpty() || !OffLayers.isEmpty())
      PrintMessage("Layers Off/On and Part Off are mutually exclusive, ignoring Part Off");
    else
      PartOffLayers = text;
  } else if (o.Is({"ALL"})) {
    SetViewMode(*this, L"*ALL*", 3);
  } else if (o.Is({"NOLAST"})) {
    SetViewMode(*this, L"*NOLAST*", 8);
  } else if (o.Is({"MODELONLY"})) {
    SetViewMode(*this, L"*MODELONLY*", 11);
  } else if (o.Is({"BASIC"})) {
    SetViewMode(*this, L"*BASIC*", 9);
  } else if (o.Is({"ALLPAPER"})) {
    SetViewMode(*this, L"*ALLPAPER*", 4);
  } else if (o.Is({"ALLMODEL"})) {
    SetViewMode(*this, L"*ALLMODEL*", 5);
  } else if (o.Is({"LAYOUTSONLY", "ONLYLAYOUTS"})) {
    SetViewMode(*this, L"*LAYOUTSONLY*", 6);
  } else if (o.Is({"FIRSTLAYOUT", "FIRSTSHEET", "FIRST"})) {
    SetViewMode(*this, L"*FIRSTLAYOUT*", 10);
  } else if (o.Is({"VIEWSONLY", "ONLYVIEWS"})) {
    SetViewMode(*this, L"*VIEWSONLY*", 7);
  } else if (o.Is({"CODEPAGE"})) {
    CodePage = o.NarrowText();
  } else if (o.Is({"CSV"})) {
    CSVOutput = true;
    // Without a file name the option still switches CSV output on and keeps a name given earlier.
    if (!text.isEmpty()) CSVFileName = text;
  } else if (o.Is({"SAVEDXF"})) {
    SaveDxf = true;
  } else if (o.Is({"SAVEDWG"})) {
    SaveDwg = true;
  } else if (o.Is({"DWF"})) {
    OutputFormat = FileFormat::Dwf;
    FormatExt = L"dwf";
  } else if (o.Is({"PDF"})) {
    OutputFormat = FileFormat::Pdf;
    FormatExt = L"pdf";
  } else if (o.Is({"DXF"})) {
    OutputFormat = FileFormat::Dxf;
    FormatExt = L"dxf";
  } else if (o.Is({"DWG"})) {
    OutputFormat = FileFormat::Dwg;
    FormatExt = L"dwg";
  } else if (o.Is({"SVG"})) {
    OutputFormat = FileFormat::Svg;
    // As an option of its own the word sets a fixed extension and does not touch
    // LineWeightMinimum, while F with the value svg also sets that minimum to 0.6.
    if (RasterRequested) {
      RasterSvg = true;
      RasterDefault(*this);
    }
    FormatExt = L"svg";
  } else if (o.Is({"RSVG"})) {
    OutputFormat = FileFormat::Svg;
    RasterSvg = true;
    RasterDefault(*this);
    FormatExt = L"svg";
  } else if (o.Is({"RSVGZ"})) {
    OutputFormat = FileFormat::Svgz;
    RasterSvgz = true;
    RasterDefault(*this);
    FormatExt = L"svgz";
  } else if (o.Is({"SVGZ"})) {
    OutputFormat = FileFormat::Svgz;
    PrintMessage("SVGZ");
    if (RasterRequested) {
      RasterSvgz = true;
      RasterDefault(*this);
    }
    FormatExt = L"svgz";
  } else if (o.Is({"SSVG", "SIMPLESVG"})) {
    OutputFormat = FileFormat::SimpleSvg;
    FormatExt = L"svg";
  } else if (o.Is({"VERBOSE", "TRACE"})) {
    SetVerbose();
  } else if (o.Is({"REPO", "REPOSITORY"})) {
    RepositoryMode = true;
  } else if (o.Prefix("QUANT")) {
    o.Integer(Quantization);
  } else if (o.Is({"HLALL"})) {
    HandleAllLayers = true;
    HandleLayers.empty();
  } else if (o.Is({"HANDLELAYER", "HANDLELAYERS", "HLAYERS"})) {
    SetHandleLayers(*this, text);
  } else if (o.Is({"RED", "REDLINE"})) {
    Redline = true;
    RedlineFile = text;
  }

  // Second chain.
  if (o.Is({"UNICODEFILENAME", "UFN"})) {
    UnicodeFileName = true;
  } else if (o.Is({"NOHATCH"})) {
    NoHatch = true;
  } else if (o.Is({"NOPLACEHOLDER"})) {
    // This name acts twice: here it clears RasterSvgPlaceholders, and in the third chain, where
    // NPH is a second spelling, it clears SvgPlaceholders. NPH alone therefore leaves the raster
    // setting on.
    RasterSvgPlaceholders = false;
  } else if (o.Is({"HANDLEBASED"})) {
    SetHandleBased(true);
  } else if (o.Is({"LWS"})) {
    o.Number(LineWidthScale);
  } else if (o.Is({"LWMIN"})) {
    // The text is tried first, then a non-zero number. The message appears only when neither is
    // there, so a number of 0 without a text counts as missing.
    if (!text.isEmpty()) {
      double value;
      if (o.NumberValue(AfterLastComma(o.NarrowText()), value)) LineWeightMinimum = value;
    } else if (number != 0) {
      LineWeightMinimum = number;
    } else {
      PrintLine("ERROR: No Value given for LWMIN parameter");
    }
  } else if (o.Is({"FSMIN"})) {
    // Seeded with the current minimum so that a missing or refused value hands the same number
    // back to the setter. The call below is made in every case.
    double value = FontSizeMinimum;
    SetCommaNumber(o, value, "ERROR: No Value given for FS parameter");
    SetFontSizeMinimum(value);
  } else if (o.Is({"BLDG", "BUILDING"})) {
    o.NonEmptyText(BuildingName);
  } else if (o.Is({"FLR", "FLOOR"})) {
    o.NonEmptyText(FloorName);
  } else if (o.Is({"JPG", "JPEG"})) {
    OutputFormat = FileFormat::Jpeg;
    FormatExt = L"jpg";
  } else if (o.Is({"JPG0"})) {
    OutputFormat = FileFormat::Jpeg;
    RasterQuality = 2;
    FormatExt = L"jpg";
  } else if (o.Is({"TIFF", "TIF"})) {
    OutputFormat = FileFormat::Tiff;
    FormatExt = L"tif";
  } else if (o.Is({"CCITT"})) {
    OutputFormat = FileFormat::Ccitt;
    ColorMode = 1;
    FormatExt = L"tiff";
  } else if (o.Is({"RPDF"})) {
    OutputFormat = FileFormat::RasterPdf;
    ColorMode = 1;
    FormatExt = L"pdf";
  } else if (o.Is({"GIF"})) {
    OutputFormat = FileFormat::Gif;
    FormatExt = L"gif";
  } else if (o.Is({"PNG"})) {
    OutputFormat = FileFormat::Png;
    FormatExt = L"png";
  } else if (o.Is({"CAL", "CALS"})) {
    OutputFormat = FileFormat::Cals;
    ColorMode = 1;
    FormatExt = L"cal";
  } else if (o.Is({"JSR"})) {
    OutputFormat = FileFormat::JsonRaster;
    // Sets PNG outright instead of going through RasterDefault, so an image format chosen earlier
    // is replaced.
    SetRasterFormat(FileFormat::Png);
    FormatExt = L"png";
  } else if (o.Is({"HATCHLAYER", "HATCHLAYERS"})) {
    HLayers = text;
  } else if (o.Is({"TEXTLAYER", "TEXTLAYERS"})) {
    TLayers = text;
  } else if (o.Is({"BLOCKLAYER", "BLOCKLAYERS"})) {
    BLayers = text;
  } else if (o.Is({"LINK_BLOCK", "LINK_BLOCKS"})) {
    LinkBlocks = true;
  } else if (o.Is({"ALTTEXTLAYER", "ALTTEXTLAYERS", "ALTTEXT"})) {
    AltTextLayers = text;
  } else if (o.Is({"ROOMLAYER", "ROOMLAYERS"})) {
    RLayers = text;
  } else if (o.Is({"EXTRAAREA", "EXTRAAREALAYER", "EXTRAAREALAYERS"})) {
    ExtraAreaLayers = text;
  } else if (o.Is({"HATCH"})) {
    DefaultHatch = o.NarrowText();
  } else if (o.Is({"OUTPUTCOLORCODE", "OUTPUTCOLORCODES", "OCC"})) {
    OutputColorCodes = true;
  } else if (o.Is({"HATCHSCALE"})) {
    o.Number(HatchScale);
  } else if (o.Is({"LAY", "LAYOUT"})) {
    OdString optionName, layout;
    // The layout name is taken from CurrentParameter and not from the text argument. The caller
    // must have set that member to the option being dispatched before it calls this function.
    SplitAtEquals(CurrentParameter, optionName, layout);
    // Removes a marker that can follow a layout name, so that LayoutName holds the bare name.
    layout.replace(L" (Uninitialized)", L"");
    LayoutName = layout;
    SpaceMode = 12;
  } else if (o.Is({"EXT", "EXTENTS"})) {
    ZoomExtents = true;
  } else if (o.Is({"NOEXTENTS"})) {
    ZoomExtents = false;
  } else if (o.Is({"PREC"})) {
    // A number from 1 to 15 is stored directly. Precision 0 is reached through the words LOW or
    // "0", because a number of 0 without a text is ignored here. Other texts leave the setting
    // alone.
    if (number >= 1 && number <= 15) {
      Precision = number;
    } else if (!text.isEmpty()) {
      if (o.TextIs({L"HIGH", L"HI", L"2"}))
        Precision = 2;
      else if (o.TextIs({L"MEDIUM", L"MED", L"1"}))
        Precision = 1;
      else if (o.TextIs({L"LOW", L"0"}))
        Precision = 0;
    }
  } else if (o.Is({"HIGH"})) {
    Precision = 2;
  } else if (o.Is({"MEDIUM"})) {
    Precision = 1;
  } else if (o.Is({"LOW"})) {
    Precision = 0;
  } else if (o.Is({"Q", "QUIET"})) {
    Quiet = 1;
  } else if (o.Is({"ORNT", "R"})) {
    int value;
    if (o.IntegerValue(value)) {
      // Only -1, 0 and 1 are stored. LANDSCAPE and PORTRAIT are fixed spellings of 1 and 0.
      if (value < -1 || value > 1)
        PrintMessage("Invalid parameter for Originatation", value);
      else
        Orientation = value;
    }
  } else if (o.Is({"LANDSCAPE"})) {
    Orientation = 1;
  } else if (o.Is({"PORTRAIT"})) {
    Orientation = 0;
  } else if (o.Is({"ROT"})) {
    int value;
    // Only quarter turns are taken. Another whole number, such as 45 or -90, is dropped without a
    // message and the earlier rotation stays.
    if (o.IntegerValue(value) && (value == 0 || value == 90 || value == 180 || value == 270))
      Rotation = value;
  } else if (o.Is({"LAST"})) {
    SpaceMode = 0;
  } else if (o.Is({"MONO"})) {
    ColorMode = 1;
  } else if (o.Is({"GRAY", "GREY", "GRAYSCALE", "GREYSCALE"})) {
    ColorMode = 2;
  } else if (o.Is({"MODEL"})) {
    SpaceMode = 1;
  } else if (o.Is({"PAPER"})) {
    SpaceMode = 2;
  } else if (o.Is({"SUB"})) {
    ProcessSubDirectories = true;
  } else if (o.Is({"STROKE"})) {
    StrokeText = true;
  } else if (o.Prefix("STROKEA")) {
    StrokeAllShx = true;
    // Tightens the tolerance only while it is exactly 0.005; another value is respected. Because
    // 0.0025 no longer matches, giving the option twice does not halve it again. A later SVGTOL
    // still overrides the result.
    if (SvgTolerance == 0.005) SvgTolerance = 0.0025;
  } else if (o.Prefix("KEEPD")) {
    KeepDgnText = true;
  } else if (o.Is({"BLOCKTOBLACK", "B2B"})) {
    AddBlocksToBlack(*this, text);
  } else if (o.Is({"LIST"})) {
    if (text.isEmpty()) {
      ListViews = true;
    } else {
      OdStringArray items;
      SplitList(items, text, OdString(L";"));
      for (const OdString& item : items) {
        // The first two letters of each item decide, so "HI;LA" switches on both listings. Items
        // with other beginnings are ignored.
        OdString letters = item.left(2);
        if (letters.iCompare(L"HI") == 0)
          ListBlockTree = true;
        else if (letters.iCompare(L"LA") == 0)
          ListLayerTable = true;
      }
    }
  } else if (o.Is({"STSZ"})) {
    o.NumberOrZero(StampSize);
  } else if (o.Is({"STX"})) {
    o.Integer(StampX);
  } else if (o.Is({"STY"})) {
    o.Integer(StampY);
  } else if (o.Is({"TOL"})) {
    o.NumberOrZero(Tolerance);
    ToleranceGiven = true;
  } else if (o.Is({"SVGTOL"})) {
    o.NumberOrZero(SvgTolerance);
  } else if (o.Is({"A"})) {
    int value;
    if (o.IntegerValue(value)) {
      // The test is written as a subtraction because value + 6 would overflow, which is undefined
      // for an int. A value of 4 gives paper size 10, the same as the names A4 and DIN4.
      if (value > INT_MAX - 6)
        o.Invalid();
      else
        PaperSize = value + 6;
    }
  }

  // Third chain.
  if (o.Is({"LWTEXT"})) {
    LineWidthText = IsOnOrTrue(text, number);
  } else if (o.Prefix("DIN")) {
    // The position is the distance from paper size 6, so DIN0 is 6 and DIN5 is 11. Plain DIN also
    // enters this branch, matches no size and goes on to the fourth chain, where it sets
    // PaperMode.
    static const char* const sizes[] = {"DIN0", "DIN1", "DIN2", "DIN3", "DIN4", "DIN5"};
    for (int i = 0; i < 6; ++i)
      if (n == sizes[i]) PaperSize = 6 + i;
  } else if (o.Prefix("LETTER")) {
    PaperSize = 1;
  } else if (o.Prefix("LEGAL")) {
    PaperSize = 18;
  } else if (o.Prefix("TABLOID") || o.Prefix("LEDGER")) {
    PaperSize = 2;
  } else if (o.Prefix("US")) {
    // USA to USE are sizes 1 to 5, the numbers that UA to UE give. LETTER shares 1 with USA, and
    // TABLOID and LEDGER share 2 with USB.
    static const char* const sizes[] = {"USA", "USB", "USC", "USD", "USE"};
    for (int i = 0; i < 5; ++i)
      if (n == sizes[i]) PaperSize = 1 + i;
  } else if (o.Prefix("ARCH")) {
    static const char* const sizes[][2] = {{"ARCHA", "ARCH_A"}, {"ARCHB", "ARCH_B"}, {"ARCHC", "ARCH_C"},
                                           {"ARCHD", "ARCH_D"}, {"ARCHE", "ARCH_E"}};
    // Both spellings lead to the same number: ARCHA and ARCH_A give 12, ARCHE and ARCH_E give 16.
    // The order of the rows fixes these numbers.
    for (int i = 0; i < 5; ++i)
      if (n == sizes[i][0] || n == sizes[i][1]) PaperSize = 12 + i;
  } else if (o.Prefix("ZEFRA")) {
    PaperSize = 17;
  } else if (o.Is({"UNIT", "UNITS"})) {
    SetUnits(*this, o, true);
  } else if (o.Is({"INCH", "INCHES"})) {
    Units = 1;
  } else if (o.Is({"FOOT", "FEET"})) {
    Units = 2;
  } else if (o.Is({"YARD", "YARDS"})) {
    Units = 3;
  } else if (o.Is({"MILE", "MILES"})) {
    Units = 4;
  } else if (o.Is({"METER", "METRE", "M"})) {
    Units = 8;
  } else if (o.Is({"METERS", "METRES"})) {
    Units = 8;
  } else if (o.Is({"NOUNINIT", "NUI"})) {
    ProcessUninitializedLayouts = false;
  } else if (o.Is({"DENY"})) {
    DenyPermissions(o.NarrowText());
  } else if (o.Is({"AUTHOR"})) {
    Author = o.NarrowText();
  } else if (o.Is({"SUBJECT"})) {
    Subject = o.NarrowText();
  } else if (o.Is({"KEYWORDS"})) {
    Keywords = o.NarrowText();
  } else if (o.Is({"TITLE"})) {
    Title = o.NarrowText();
  } else if (o.Is({"VER"})) {
    o.Integer(Version);
  } else if (o.Is({"IGNOREATTRIBUTES"})) {
    IgnoreAttributes = true;
  } else if (o.Is({"DPT", "DWFPDFTEXT"})) {
    o.ParsedNumber(DwfTextScale);
  } else if (o.Is({"BATTR", "BLANKATTRIBUTES"})) {
    // A missing text is replaced by a visible marker. The two-letter name BA stores its text as it
    // comes, so there an empty text stays empty.
    BlankAttributes = text.isEmpty() ? OdString(L"**EMPTY**") : text;
  } else if (o.Is({"INVISIBLE_ATTRIBUTES", "ALL_ATTRIBUTES"})) {
    InvisibleAttributes = true;
  } else if (o.Is({"OPACITY"})) {
    o.ParsedNumber(Opacity);
  } else if (o.Is({"MINER"})) {
    MinerMode = true;
  } else if (o.Is({"NOPLACEHOLDER", "NPH"})) {
    SvgPlaceholders = false;
  } else if (o.Is({"SMELTER", "DU2"})) {
    // SMELTER and SCRAPER share mode number 2, so the number alone does not identify a mode. Code
    // that needs to know which one is active has to look at the flags.
    SetMode(*this, 2, {{&SmelterMode, true}}, text);
  } else if (o.Is({"SCRAPER", "DX2"})) {
    SetMode(*this, 2, {{&ScraperMode, true}}, text);
  } else if (o.Is({"BOA"})) {
    BOAMode = true;
    // This entry does not go through SetMode: it leaves DataMiningModeNumber alone and does not
    // block a mode that follows. Such a mode then replaces this value, and BOA in turn replaces
    // the value of a mode given before it.
    DataMiningValue = text;
  } else if (o.Is({"BA1", "DX1"})) {
    SetMode(*this, 1, {{&BA1Mode, true}}, text);
  } else if (o.Is({"DX3"})) {
    SetMode(*this, 3, {{&DX3Mode, true}}, text);
  } else if (o.Is({"DX4"})) {
    SetMode(*this, 4, {{&DX4Mode, true}}, text);
  } else if (o.Is({"CREATEDUMMYENTITIES-BASIC", "CREATEDEMOENTITIES-BASIC", "CDE-BASIC"})) {
    SetMode(*this, 99, {{&CreateDummyEntitiesMode, true}, {&CreateDummyEntitiesBasic, true}}, text);
  } else if (o.Is({"CREATEDUMMYENTITIES", "CREATEDEMOENTITIES", "CDE"})) {
    // Mode 99 again, with the second flag written as false explicitly, so the flags describe
    // exactly the variant that was accepted.
    SetMode(*this, 99, {{&CreateDummyEntitiesMode, true}, {&CreateDummyEntitiesBasic, false}}, text);
  } else if (o.Is({"BLOCKINGLINES"})) {
    BlockingLines = text;
  } else if (o.Is({"CORRIDORLINES"})) {
    CorridorLines = text;
  } else if (o.Is({"OUTPUTDISTANCES", "ODJ"})) {
    SetMode(*this, 100, {{&OutputDistancesMode, true}}, text);
  } else if (o.Is({"THRESHOLDDISTANCE", "THRESHOLD"})) {
    o.ParsedNumber(ThresholdDistance);
  } else if (o.Is({"DXLIST"})) {
    PrintLine("DXList");
    SetMode(*this, 98, {{&DXListMode, true}}, text);
  } else if (o.Is({"DX5"})) {
    PrintLine("DX5");
    SetMode(*this, 5, {{&DX5Mode, true}}, text);
  } else if (o.Is({"DX4S", "NORMALIZE"})) {
    SetMode(*this, 14, {{&DX4sMode, true}}, text);
  } else if (o.Is({"DU1"})) {
    SetMode(*this, 1, {{&DU1Mode, true}}, text);
  } else if (o.Is({"DU4"})) {
    SetMode(*this, 4, {{&DU4Mode, true}}, text);
  } else if (o.Is({"SPATH", "SERVERPATH"})) {
    o.Directory(ServerPath);
  } else if (o.Is({"WKSP", "WORKSPACE"})) {
    WorkspaceFileName = text;
  } else if (o.Is({"XPATH", "XREFPATH"})) {
    o.Directory(XrefPath);
  }

  // Fourth chain; `sized` marks the entries from HIRES onward.
  bool sized = false;
  if (o.Is({"FPATH", "FONTPATH"})) {
    o.Directory(FontPath);
  } else if (o.Is({"RASTERPATH", "RPATH"})) {
    o.Directory(RasterPath);
  } else if (o.Is({"RASTERFORMAT", "RFORMAT", "RFMT"})) {
    std::string lower = o.NarrowText();
    // The format is searched as a part of the lower-cased text, so "image/jpeg" works too. The
    // tests run in order, and a text that names both jpg and png selects JPEG.
    MakeLower(lower);
    if (lower.find("jpg") != std::string::npos || lower.find("jpeg") != std::string::npos)
      SetRasterFormat(FileFormat::Jpeg);
    else if (lower.find("png") != std::string::npos)
      SetRasterFormat(FileFormat::Png);
    else if (lower.find("gif") != std::string::npos)
      SetRasterFormat(FileFormat::Gif);
  } else if (o.Is({"VIEW"})) {
    // A view may be given by number; it is then turned into text, since ViewName holds a string.
    // SpaceMode 13 goes with a single named view.
    ViewName = text.isEmpty() ? OdString(IntToString(number)) : text;
    SpaceMode = 13;
  } else if (o.Is({"BLOCKS"})) {
    // Without a text the number decides, and 0 switches blocks off. A text that is in neither list
    // leaves the setting unchanged.
    if (text.isEmpty())
      BlocksOn = number != 0;
    else if (o.TextIs({L"IGNORE", L"OFF", L"NO"}))
      BlocksOn = false;
    else if (o.TextIs({L"ON", L"YES"}))
      BlocksOn = true;
  } else if (o.Is({"BLOCKNAME"})) {
    o.NonEmptyText(BlockName);
  } else if (o.Is({"ATTRIBUTEKEY"})) {
    o.NonEmptyText(AttributeKey);
  } else if (o.Is({"BLOCKNAMELAYER", "BNL"})) {
    o.NonEmptyText(BlockNameLayer);
  } else if (o.Is({"SOLIDHATCH"})) {
    o.NonEmptyText(SolidHatch);
  } else if (o.Is({"TAG"})) {
    o.NonEmptyText(AttributeName);
  } else if (o.Is({"WATERMARK"})) {
    Watermark = text;
  } else {
    // The flag is raised before the tests and lowered in the final else. A new entry added in
    // between is thus counted without setting anything itself.
    sized = true;
    if (o.Is({"HIRES", "HIGHRES"})) {
      HighResolution = true;
    } else if (o.Is({"DRAWSZ"})) {
      int value;
      // Accepts 0, 1 and 2, the modes that ANSI, DIN and PTS set by name. Other whole numbers
      // become 0, while a text that is not a number leaves the mode unchanged.
      if (o.IntegerValue(value)) PaperMode = value < 0 || value > 2 ? 0 : value;
    } else if (o.Is({"JSON"})) {
      JsonParameters = ToAsciiString(text, L"\\u", L"");
      JsonParametersGiven = true;
      // ReadJsonParameters takes no argument, so the text has to be stored in JsonParameters
      // before the call. An empty text is not read at all and does not count as a failure.
      if (!JsonParameters.empty() && !ReadJsonParameters()) JsonReadFailed = true;
    } else if (o.Is({"POINTCIRCLE", "PTC"})) {
      PointsAsCircles = 1;
    } else if (o.Prefix("SHOWINSERT") || o.Is({"SIP"})) {
      ShowInsertionPoints = true;
    } else if (o.Prefix("NOBLOCKEX") || o.Is({"NBE"})) {
      DetailedBlockExtents = false;
    } else if (o.Prefix("TREATRGB")) {
      TreatRGB = true;
    } else if (o.Is({"TREATAS"})) {
      SetTreatAsByWord(*this, text);
    } else if (o.Is({"STRICTURL", "STRICTHYPERLINK", "STRICT"})) {
      LenientHyperlinks = false;
    } else if (o.Prefix("NOHYPER") || o.Prefix("NO_HYPER")) {
      HyperlinksOn = false;
    } else if (o.Prefix("MAPBLOCK") || o.Prefix("MAP_BLOCK")) {
      // The last argument asks for a line per accepted pair. The short form MB does the same work
      // silently.
      AddBlockSubstitutions(*this, text, true);
    } else if (o.Is({"ANSI"})) {
      PaperMode = 0;
    } else if (o.Is({"DIN"})) {
      PaperMode = 1;
    } else if (o.Is({"PTS"})) {
      PaperMode = 2;
    } else if (o.Is({"RWD", "WIDTH"})) {
      int value;
      if (o.PositiveIntegerValue(value)) {
        // DefaultSize is cleared only after the value passed, so a refused width does not switch
        // off the default size.
        DefaultSize = false;
        Width = value;
      }
    } else if (o.Is({"RHT", "HEIGHT"})) {
      int value;
      if (o.PositiveIntegerValue(value)) {
        DefaultSize = false;
        Height = value;
      }
    } else if (o.Is({"MAXPRIMITIVES"})) {
      int64_t value;
      // These limits need a text: the number passed with the option is not used. That makes values
      // beyond an int possible, such as 5000000000.
      if (o.PositiveLongValue(value)) Limits.maxPrimitives = value;
    } else if (o.Is({"MAXOUTPUTSIZE"})) {
      int64_t value;
      if (o.PositiveLongValue(value)) Limits.maxOutputBytes = value;
    } else if (o.Is({"RSZ", "SIZE"})) {
      int value;
      if (o.PositiveIntegerValue(value)) {
        DefaultSize = false;
        // One value sets both sides and the size limit together, so a WIDTH or HEIGHT has to
        // follow this option to have an effect.
        Width = Height = MaxOutputSize = value;
        PrintMessage("Set RasterSize", value);
      }
    } else if (o.Is({"LTS"})) {
      o.NumberOrZero(LineTypeScale);
    } else {
      sized = false;
    }
  }
  // The result does not tell whether a name was known. It is true for entries from HIRES onward
  // and for names starting with "*" or "R", and false for the others, even when an earlier chain
  // acted on them.
  if (sized) return true;
  // The test for an empty name must come first, since the other two look at its first character.
  if (n.empty() || (n[0] != '*' && n[0] != 'R')) return false;

  // Raster entries, for names that begin with "*" or "R".
  if (o.Is({"*RCC"})) {
    o.Integer(CcittCompression);
  } else if (o.Is({"*RFC"})) {
    o.Integer(FaxCompression);
  } else if (o.Is({"*RWD"})) {
    // Unlike RWD and RHT, which have already returned above, the starred forms store the number
    // without demanding that it be positive and do not touch DefaultSize.
    o.Integer(Width);
  } else if (o.Is({"*RHT"})) {
    o.Integer(Height);
  } else if (o.Is({"*RDPI"})) {
    SetDpi(*this, o);
  } else if (o.Is({"RCC"})) {
    o.Integer(CcittCompression);
  } else if (o.Is({"RFC"})) {
    o.Integer(FaxCompression);
  } else if (o.Is({"RDPI"})) {
    SetDpi(*this, o);
  } else if (o.Is({"ROR"})) {
    o.Integer(RasterResolution);
  } else if (o.Is({"RQL"})) {
    o.Integer(RasterQuality);
  }
  // Reached for every name with the right first letter, including ones like ROT or RED that acted
  // in an earlier chain and match nothing here.
  return true;
}

// ---- Names of two characters ---------------------------------------------------------------------

bool CParseCommandLine::ProcessTwoLetter(const std::string& upper, int number, const OdString& text) {
  // The name arrives upper-cased. It is wrapped in an Option again only to reuse the value rules
  // and the error message; the comparisons below use the string directly.
  Option o(*this, OdString(upper.c_str()), number, text);
  auto is = [&](const char* word) { return upper == word; };

  // Switches.
  if (is("AU")) AutoTrim = true;
  else if (is("AL")) IncludeAllLayers = true;
  else if (is("OL")) OutputList = true;
  else if (is("TT")) TooltipsGiven = Tooltips = true;
  else if (is("IA") || is("AA")) InvisibleAttributes = true;
  else if (is("IP")) IgnorePoints = true;
  else if (is("SL")) SlOption = true;
  else if (is("LA")) ListArea = true;
  else if (is("RE")) RepositoryMode = true;
  else if (is("DG")) ProcessGroups = true;
  else if (is("LB")) LinkBlocks = true;
  else if (is("XL")) BreakByLayer = true;
  else if (is("HB")) SetHandleBased(true);
  else if (is("NW")) Network = true;
  else if (is("ST")) StrokeText = true;
  else if (is("KD")) KeepDgnText = true;
  else if (is("SA")) {
    StrokeAllShx = true;
    // The same rule as STROKEA: only a tolerance of exactly 0.005 is tightened, so another value
    // given before is kept.
    if (SvgTolerance == 0.005) SvgTolerance = 0.0025;
  } else if (is("WB")) WatermarkOnTop = false;
  else if (is("SU")) LenientHyperlinks = false;

  // Fixed values.
  else if (is("BW")) ColorMode = 1;
  else if (is("GS")) ColorMode = 2;
  else if (is("G4")) {
    OutputFormat = FileFormat::G4;
    FormatExt = L"g4";
    ColorMode = 1;
  } else if (is("MM")) Units = 5;
  else if (is("CM")) Units = 6;
  else if (upper.size() == 2 && upper[0] == 'A' && upper[1] >= '0' && upper[1] <= '5') {
    // The digit is the distance from A0: A0 gives 6, A4 gives 10. Names from A6 upwards do not
    // match and end as unknown.
    PaperSize = 6 + (upper[1] - '0');
    PaperMode = 1;
  } else if (upper.size() == 2 && upper[0] == 'U' && upper[1] >= 'A' && upper[1] <= 'E') {
    // UA gives 1 and UE gives 5. The range stops at E, which leaves UK, UN, UP and US free for
    // their own entries further down.
    PaperSize = 1 + (upper[1] - 'A');
  } else if (is("EN") || is("UK")) SetLanguage(1);
  else if (is("CH")) SetLanguage(2);
  else if (is("JP") || is("JA")) SetLanguage(3);
  else if (is("KR") || is("KO")) SetLanguage(4);
  else if (is("HE")) SetLanguage(5);
  else if (is("DE") || is("GE")) SetLanguage(6);
  else if (is("FR")) SetLanguage(7);
  else if (is("SP") || is("ES")) SetLanguage(8);

  // Texts.
  else if (is("IB") || is("BO")) BlocksOff = text;
  else if (is("BA")) BlankAttributes = text;
  else if (is("BK") || is("ON")) {
    bList = text;
    // The flag is set for an empty text as well, so that the list can be given and empty at the
    // same time.
    bListGiven = true;
  } else if (is("RL")) RLayers = text;
  else if (is("EA")) ExtraAreaLayers = text;
  else if (is("SH")) SolidHatch = text;
  else if (is("BN")) BlockName = text;
  else if (is("AK")) AttributeKey = text;
  else if (is("TG")) AttributeName = text;
  else if (is("AT")) AltTextLayers = text;
  else if (is("TL")) TLayers = text;
  else if (is("KL")) ALayers = text;
  else if (is("HT")) HLayers = text;
  else if (is("RA")) roomAtt = text;
  else if (is("BL")) BLayers = text;
  else if (is("RX")) Regex = o.NarrowText();
  else if (is("CP")) CodePage = o.NarrowText();
  else if (is("DF")) DefaultFont = text;
  else if (is("DI")) DefaultItalicFont = text;
  else if (is("LT")) LayerTable = text;
  else if (is("CW")) ColorWidthTable = text;
  else if (is("UP")) UserPassword = o.NarrowText();
  else if (is("MP")) MasterPassword = o.NarrowText();
  else if (is("ND")) SetNodeMap(text);
  else if (is("VN")) ViewName = text;
  else if (is("WM")) Watermark = text;
  else if (is("ID")) o.Directory(InputDirectory);
  else if (is("OD")) o.Directory(OutputDirectory);
  else if (is("RP")) o.Directory(RasterPath);

  // Integers and numbers.
  else if (is("PG")) o.Integer(PageNumber);
  else if (is("CQ")) o.Integer(Quantization);
  else if (is("MA")) o.Integer(Margin);
  else if (is("OM")) o.Integer(OverwriteMode);
  else if (is("HS")) o.Number(HatchScale);
  else if (is("LS")) o.Number(LineSpacing);
  else if (is("FS")) o.Number(FontSizeMinimum);
  else if (is("LW")) o.Number(LineWidthScale);
  else if (is("OP")) o.ParsedNumber(Opacity);
  else if (is("TD")) o.ParsedNumber(ThresholdDistance);

  // Rules of their own.
  else if (is("BR")) SetBrightness(*this, o);
  else if (is("MD")) SetCommaNumber(o, MaximumDashSize, "ERROR: No Value given for MD parameter");
  else if (is("MG")) SetCommaNumber(o, MaximumGapSize, "ERROR: No Value given for MG parameter");
  else if (is("ML")) SetCommaNumber(o, LineWeightMinimum, "ERROR: No Value given for ML parameter");
  else if (is("HP")) {
    int value;
    if (o.IntegerValue(value)) {
      // One value feeds two settings: 0 switches high resolution off and sets precision 0, while 2
      // switches it on with precision 2.
      HighResolution = value != 0;
      Precision = value;
    }
  } else if (is("RO")) {
    int value;
    if (o.IntegerValue(value) && (value == 0 || value == 90 || value == 180 || value == 270))
      Rotation = value;
  } else if (is("PW")) {
    int value;
    // The value is a percentage: 50 gives a scale of 0.5. Dividing by 100.0 keeps the fraction,
    // which an integer division would lose. Zero and negative values are ignored.
    if (o.IntegerValue(value) && value > 0) PenWidthScale = value / 100.0;
  } else if (is("US")) {
    if (text.isEmpty()) {
      // Without a text the number is stored as the paper size itself, with no range check, so here
      // even 0 replaces an earlier size.
      PaperSize = number;
    } else {
      OdChar first = text.getAt(0);
      // Only the first character counts and it is compared as typed, so "D" gives 4. Another
      // character leaves the paper size unchanged.
      if (first >= L'A' && first <= L'E') PaperSize = 1 + static_cast<int>(first - L'A');
    }
  } else if (is("UN")) {
    SetUnits(*this, o, false);
  } else if (is("TA")) {
    SetTreatAsByWord(*this, text);
  } else if (is("HL")) {
    SetHandleLayers(*this, text);
  } else if (is("MB")) {
    AddBlockSubstitutions(*this, text, false);
  } else if (is("JS")) {
    OutputFormat = FileFormat::JavaScript;
    FormatExt = L"js";
    // JavaScript output brings a set of defaults with it, a 3000 by 3000 size among them. They
    // overwrite what came before, so options meant to change them have to follow this one.
    Precision = 2;
    DefaultSize = false;
    Height = Width = 3000;
    LineWeightMinimum = 0.6;
  } else if (is("XP")) {
    // The same folder rule as XPATH: the separator that the path already uses.
    o.Directory(XrefPath);
  } else {
    // The only false result of this function, so here it does mean that the name is unknown.
    return false;
  }
  // A known name yields true even when its value was refused and nothing changed, so the caller
  // cannot detect a bad value from the result.
  return true;
}
