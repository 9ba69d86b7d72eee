// The parameter store: construction and reset, token splitting, value conversions, the
// command-line parser, the output-name derivation and the text getters.
#include "common/ParseCommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/CommonRoutines.h"
#include "kit/kernel/OdCharMapper.h"

// Null until a reader is assigned, so a caller has to test it before the call.
JsonDataSectionReader DataSectionReader = nullptr;

namespace {

bool StartsWith(const OdString& text, OdChar ch) { return !text.isEmpty() && text.getAt(0) == ch; }

// Wider than the tests in steps 2 and 3 of Parse, which take "-" alone as the start of an option.
// There an argument such as "/data/a.dwg" is a file name or a value.
bool IsOptionChar(OdChar ch) { return ch == L'-' || ch == L'/' || ch == L'\\'; }

}  // namespace

// ---- Construction and reset ----------------------------------------------------------------------

CParseCommandLine::CParseCommandLine() {
  HandleAllLayers = false;
  Reset();
}

void CParseCommandLine::Reset() {
  // Built once, on the first call, through the tagged constructor. The default constructor calls
  // Reset itself, so using it here would enter this initialisation again before it had finished.
  static const CParseCommandLine initial{InitialValuesTag{}};
  const int modeNumber = DataMiningModeNumber;  // the first mode option stays the chosen one
  *this = initial;
  DataMiningModeNumber = modeNumber;
  // Has to follow the assignment, which replaces the object's values. Asking again on each Reset
  // lets a change of the numeric locale take effect.
  DecimalComma = IsDecimalComma();

  DebugFlag = false;
  FlowTrace = false;
}

// ---- Value conversions ---------------------------------------------------------------------------

bool CParseCommandLine::IsDecimalComma() { return std::atof("0.1") == 0.0; }

double CParseCommandLine::ParseDoubleText(std::string& text) const {
  // In a locale with a decimal comma std::atof stops at the point and would read "0.1" as 0. The
  // caller's text is changed in place, and text that is no number gives 0.
  if (DecimalComma) ReplaceChar(text, '.', ',');
  return std::atof(text.c_str());
}

double CParseCommandLine::ParseDouble(const OdString& text) const {
  std::string narrow = OdStringToUtf8(text);
  return ParseDoubleText(narrow);
}

bool CParseCommandLine::ParseDoubleChecked(std::string text, double& value) const {
  if (text.empty()) return false;
  if (DecimalComma) ReplaceChar(text, '.', ',');
  // std::strtod sets errno on a range error but does not clear it on success, so an old ERANGE
  // would reject a good number.
  errno = 0;
  char* end = nullptr;
  double result = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "1.5mm" fails; "1e999" fails by range, and "inf" and "nan",
  // which std::strtod accepts, fail the last test. On failure the caller's value is untouched.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(result)) return false;
  value = result;
  return true;
}

bool CParseCommandLine::ParseIntChecked(const std::string& text, int& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long result = std::strtoll(text.c_str(), &end, 10);
  // The int limits need their own test because long long is wider: "2147483648" converts without
  // ERANGE and is still refused. As in ParseDoubleChecked, a failure leaves the value alone.
  if (end != text.c_str() + text.size() || errno == ERANGE || result < INT_MIN || result > INT_MAX)
    return false;
  value = static_cast<int>(result);
  return true;
}

bool CParseCommandLine::IsOnOrTrue(const OdString& text, int number) {
  // SplitParameter turns "ON" and "TRUE" into the number 1 with an empty text, so for an empty
  // text the number decides. The comparison below serves text that did not go through that
  // conversion.
  if (text.isEmpty()) return number == 1;
  return text.iCompare(L"ON") == 0 || text.iCompare(L"TRUE") == 0;
}

bool CParseCommandLine::IsRegularFile(const std::string& path) {
  struct stat status;
  // stat follows links, so a link to a regular file counts; a missing path gives false.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

OdString CParseCommandLine::ToWide(const std::string& text) {
  // Arguments come as raw bytes. Text that is not valid UTF-8 goes to the OdString constructor for
  // narrow text instead of the UTF-8 decoder.
  if (OdCharMapper::isValidUtf8(text.data(), text.size())) return OdCharMapper::utf8ToWide(text);
  return OdString(text);
}

bool* CParseCommandLine::PermissionFlag(const std::string& code) {
  struct Code {
    const char* letters;
    bool CParseCommandLine::*flag;
  };
  // The table holds pointers to members, so one static copy serves all objects; the loop below
  // binds the match to this object. The returned pointer is valid as long as the object lives, and
  // null means an unknown code.
  static const Code codes[] = {
      {"ed", &CParseCommandLine::PreventEdit},      {"co", &CParseCommandLine::PreventCopy},
      {"pr", &CParseCommandLine::PreventPrint},     {"an", &CParseCommandLine::PreventAnnotate},
      {"as", &CParseCommandLine::PreventAssembly},  {"hi", &CParseCommandLine::PreventHiResPrint},
      {"op", &CParseCommandLine::PreventDocOpen},   {"se", &CParseCommandLine::PreventDocSecure},
      {"fi", &CParseCommandLine::PreventFillForms}, {"ac", &CParseCommandLine::PreventAccessSupport}};
  for (const Code& c : codes)
    if (EqualsNoCase(code, c.letters)) return &(this->*c.flag);
  return nullptr;
}

void CParseCommandLine::DenyPermissions(const std::string& text) {
  std::vector<std::string> words;
  SplitAnyOf(words, text, " ,\t\n(", false);
  for (const std::string& word : words) {
    if (word.empty()) continue;
    // The first two letters decide, so "print" and "PR" both set PreventPrint. Flags are set here
    // and not cleared, so several calls add up, and unknown words are ignored.
    if (bool* flag = PermissionFlag(word.substr(0, 2))) *flag = true;
  }
}

int CParseCommandLine::NormalizeDirectory(OdString& directory) {
  if (directory.isEmpty()) return 0;
  char separator = '/';
  // Without a separator in the text this gives "/", so "plans" becomes "plans/", while "a\b" keeps
  // its own style and becomes "a\b\".
  DetectSeparator(directory, separator);
  while (!directory.isEmpty() && directory.getAt(directory.getLength() - 1) == L' ')
    directory = directory.left(directory.getLength() - 1);
  if (directory.isEmpty()) return 0;
  OdChar last = directory.getAt(directory.getLength() - 1);
  // A closing quote left at the end is replaced by the separator: /out/plans" becomes /out/plans/.
  if (last == L'"' || last == L'\'') {
    directory = directory.left(directory.getLength() - 1);
    directory += static_cast<OdChar>(separator);
  } else if (last != L'/' && last != L'\\') {
    directory += static_cast<OdChar>(separator);
  }
  return 0;
}

// ---- Token splitting -----------------------------------------------------------------------------

void CParseCommandLine::SplitParameter(const OdString& token, OdString& name, int& number,
                                       OdString& text) const {
  SplitAtEquals(token, name, text);
  // Without "=" the number keeps the value the caller passed in, so callers have to set it first;
  // Parse starts it at 0.
  if (token.find(L'=') < 0) return;
  // The loop takes off several layers of quotes, but just in pairs: a quote at one end alone
  // stays.
  while (text.getLength() >= 2 && text.getAt(0) == L'"' && text.getAt(text.getLength() - 1) == L'"')
    text = text.mid(1, text.getLength() - 2);
  if (text.iCompare(L"ON") == 0 || text.iCompare(L"TRUE") == 0) {
    number = 1;
    text.empty();
    return;
  }
  if (text.iCompare(L"OFF") == 0 || text.iCompare(L"FALSE") == 0) {
    number = 0;
    text.empty();
    return;
  }
  std::string narrow = OdStringToUtf8(text);
  if (IsNumber(narrow)) {
    // A whole number in the range of int; anything else ("1.5", "1-2", too long) leaves the
    // number alone and reaches the option's handler as text.
    int value = 0;
    // A point makes the number 0: "HS=1.5" gives 0 with the text "1.5". "DPI=300" gives 300 and
    // keeps "300" as text, while "1-2" fails in ParseIntChecked and leaves the number as it was.
    if (narrow.find('.') != std::string::npos)
      number = 0;
    else if (ParseIntChecked(narrow, value))
      number = value;
  }
}

void CParseCommandLine::SplitAtEquals(const OdString& token, OdString& name, OdString& text) const {
  text.empty();
  // The first "=" splits, so later ones stay in the value: "I=a=b.dwg" gives "I" and "a=b.dwg".
  int equals = token.find(L'=');
  if (equals < 0) {
    name = token;
    return;
  }
  name = token.left(equals);
  text = token.mid(equals + 1);
}

// True means that the text is refused, and the message has then been printed. A "%" or two
// underscores in a row are refused; a single underscore, as in "ROOM_1", passes.
bool HasMySQLWildcards(const OdString& text) {
  if (text.find(L'%') >= 0 || text.find(L"__") >= 0) {
    PrintMessage("Wildcards are not allowed in MySQL Parameters", text);
    return true;
  }
  return false;
}

// ---- Output-name derivation ----------------------------------------------------------------------

int CParseCommandLine::DeriveOutputName(FileFormat format, const OdString& input, OdString& output,
                                        const OdString& outputDirectory) const {
  static const std::map<FileFormat, const char*> extensions = {
      {FileFormat::Dwf, ".dwf"}, {FileFormat::Svf, ".svf"}, {FileFormat::Ai, ".ai"},  {FileFormat::Eps, ".eps"}, {FileFormat::Ps, ".ps"},
      {FileFormat::Pdf, ".pdf"}, {FileFormat::Plt, ".plt"}, {FileFormat::Hp2, ".hp2"}, {FileFormat::Iges, ".igs"}, {FileFormat::Cdl, ".cdl"},
      {FileFormat::Cgm, ".cgm"}, {FileFormat::Dwg, ".dwg"}, {FileFormat::Dxf, ".dxf"}, {FileFormat::Svg, ".svg"}, {FileFormat::Svgz, ".svg"},
      {FileFormat::SimpleSvg, ".svg"}, {FileFormat::Text, ".txt"}, {FileFormat::Swf, ".swf"}, {FileFormat::JavaScript, ".js"},  {FileFormat::Jpeg, ".jpg"},
      {FileFormat::Png, ".png"}, {FileFormat::Gif, ".gif"}, {FileFormat::Tiff, ".tif"}, {FileFormat::RasterWmf, ".wmf"}, {FileFormat::Psd, ".psd"},
      {FileFormat::Tga, ".tga"}, {FileFormat::RasterEps, ".eps"}, {FileFormat::SunRaster, ".sun"}, {FileFormat::Wpg, ".wpg"}, {FileFormat::Pict, ".pct"},
      {FileFormat::Gem, ".gem"}, {FileFormat::MacPaint, ".mac"}, {FileFormat::Pcx, ".pcx"}, {FileFormat::RasterPdf, ".pdf"}, {FileFormat::RasterSvg, ".svg"},
      {FileFormat::RasterSvgz, ".svg"}, {FileFormat::JsonRaster, ".png"}, {FileFormat::Awd, ".awd"}, {FileFormat::Cals, ".cal"}, {FileFormat::G4, ".g4"},
      {FileFormat::Ccitt, ".tif"}, {FileFormat::Fax, ".fax"}, {FileFormat::Ioca, ".ica"}, {FileFormat::IocaMono, ".ica"}, {FileFormat::WinFax, ".wfx"}};

  OdString base;
  if (outputDirectory.isEmpty()) {
    base = input;
  } else {
    int separator = FindLastSeparator(input);
    // The folder and the name are joined as they are, so the output folder must already end with a
    // separator. Without a separator in the input the index is -1 and the whole input is taken.
    base = outputDirectory + input.mid(separator + 1);
  }
  // The extension is the text after the last "." of the file's own name: a dot in a folder
  // name ("/data/v1.2/plan") is not one, nor is the dot that starts a name (".plan").
  int separator = FindLastSeparator(base);
  int dot = base.reverseFind(L'.');
  // "/out/plan.v2.dwg" as Pdf loses ".dwg" and becomes "/out/plan.v2.pdf"; ".plan" keeps its dot
  // and becomes ".plan.pdf". A format that the table does not list gets no extension, although the
  // old one is already cut.
  if (dot > separator + 1) base = base.left(dot);
  auto it = extensions.find(format);
  if (it != extensions.end()) base += it->second;
  output = base;
  return 1;
}

// ---- Argument echo -------------------------------------------------------------------------------

std::vector<std::string> CParseCommandLine::MaskedArguments(int argc, const char* const* argv) {
  std::vector<std::string> result;
  bool maskingValue = false;  // the values after -UP or -MP written without "="
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i] ? argv[i] : "";
    // The option characters that Parse accepts: "-", "/", "\" and an en or em dash.
    size_t start = std::string::npos;
    if (!argument.empty() && (argument[0] == '-' || argument[0] == '/' || argument[0] == '\\'))
      start = 1;
    else if (argument.rfind("\xE2\x80\x93", 0) == 0 || argument.rfind("\xE2\x80\x94", 0) == 0)
      start = 3;
    // Parse joins arguments that start with "/" or "\" to the option before them, so after "-UP"
    // they are values and must be masked. A dash ends the masking: "-UP a b -DPI=300" gives "-UP",
    // two masked entries and "-DPI=300".
    bool dashOption = start != std::string::npos && argument[0] != '/' && argument[0] != '\\';
    if (maskingValue && !dashOption) {
      result.push_back("****");
      continue;
    }
    maskingValue = false;
    if (start != std::string::npos) {
      size_t equals = argument.find('=', start);
      std::string name = argument.substr(start, equals == std::string::npos ? std::string::npos
                                                                            : equals - start);
      MakeUpper(name);
      if (name == "UP" || name == "MP") {
        if (equals == std::string::npos)
          maskingValue = true;
        else
          argument = argument.substr(0, equals + 1) + "****";
      }
    }
    result.push_back(argument);
  }
  return result;
}

// ---- Command-line parser -------------------------------------------------------------------------

int CParseCommandLine::Parse(int argc, const char* const* argv) {
  static const OdChar* const kEndMarker = L" ";
  static const std::pair<const OdChar*, const OdChar*> kPercentCodes[] = {
      {L"%20", L" "}, {L"%21", L"!"}, {L"%22", L"\""}, {L"%23", L"#"}, {L"%24", L"$"},
      {L"%25", L"%"}, {L"%26", L"&"}, {L"%27", L"'"},  {L"%28", L"("}, {L"%29", L")"}};

  // 1. Collect the arguments after the program name, then the end marker.
  std::vector<OdString> tokens;
  for (int i = 1; i < argc; ++i) {
    OdString token = ToWide(argv[i] ? argv[i] : "");
    // The codes are replaced one after another in table order. "%2520" becomes "%20" after the
    // turn of "%20" has passed, which is why step 4 replaces it once more.
    for (const auto& code : kPercentCodes) token.replace(code.first, code.second);
    if (StartsWith(token, L'\u2013') || StartsWith(token, L'\u2014')) token.setAt(0, L'-');
    tokens.push_back(token);
  }
  const size_t argumentCount = tokens.size();
  // The loops below run while pos + 1 is less than the size and so stop before this marker. It
  // also gives look-ahead to the next token a valid element after the last argument.
  tokens.emplace_back(kEndMarker);
  auto isEndMarker = [&](const OdString& token) { return token == kEndMarker; };

  // 2. Positional input and output names.
  if (argumentCount >= 1 && !StartsWith(tokens[0], L'-')) {
    // "a.dwg b.pdf -DPI=300" becomes "-i=a.dwg", "-o=b.pdf", "-DPI=300". The second name is looked
    // at only when the first argument is a name too.
    tokens[0] = OdString(L"-i=") + tokens[0];
    if (argumentCount >= 2 && !StartsWith(tokens[1], L'-')) tokens[1] = OdString(L"-o=") + tokens[1];
  }

  // 3. Join the values that follow an option as separate arguments.
  for (size_t pos = 0; pos + 1 < tokens.size(); ++pos) {
    if (isEndMarker(tokens[pos])) continue;
    while (pos + 1 < tokens.size() - 1 && !isEndMarker(tokens[pos + 1]) &&
           !StartsWith(tokens[pos + 1], L'-')) {
      tokens[pos] += L'=';
      tokens[pos] += tokens[pos + 1];
      // Erasing moves the following token to pos + 1, so the inner loop tests the same place
      // again: "-X", "a", "b" end as "-X=a=b". A value that starts with "-", such as "-5", is not
      // joined and has to be written with "=".
      tokens.erase(tokens.begin() + static_cast<long>(pos) + 1);
    }
  }

  // 4. Clean: "\" becomes "/", a "%20" left by "%2520" a blank. An inline JSON parameter
  // document keeps its backslashes: they are the escapes of its strings.
  for (size_t pos = 0; pos + 1 < tokens.size(); ++pos) {
    // Seven characters hold "-JSON=" and the opening bracket, which tells an inline document from
    // a file name. A file name still gets its backslashes turned.
    OdString head = tokens[pos].left(7);
    bool inlineJson = head.iCompare(L"-JSON=[") == 0 || head.iCompare(L"-JSON={") == 0;
    if (!inlineJson) tokens[pos].replace(L'\\', L'/');
    tokens[pos].replace(L"%20", L" ");
  }

  // Whether an option "?" is among the arguments: a parameter document named before it that
  // does not exist yet is then the file that receives the parameter table.
  for (size_t pos = 0; pos + 1 < tokens.size(); ++pos) {
    const OdString& token = tokens[pos];
    if (!token.isEmpty() && IsOptionChar(token.getAt(0))) {
      OdString rest = token.mid(1);
      int equals = rest.find(L'=');
      // Has to be known before step 6, because the options are applied in order and "?" may come
      // after the document's name.
      if ((equals < 0 ? rest : rest.left(equals)) == L"?") HelpRequested = true;
    }
  }

  // 5. Preliminary values.
  BlocksOff.empty();
  OffLayers.empty();
  OnLayers.empty();
  HandleLayers.empty();
  LayoutName.empty();
  UserPassword.empty();
  MasterPassword.empty();
  Author.empty();
  Keywords.empty();
  Subject.empty();
  Title.empty();
  InputFile.empty();
  OutputFile.empty();
  CSVFileName.empty();
  StampName.empty();
  DatabaseName.empty();
  NoHatch = false;
  SpaceMode = 0;
  Language = 0;
  DefaultFont = L"ARIAL";
  DefaultItalicFont = L"ARIALI";
  FormatExt = L"dwf";

  // 6. Apply the options in order.
  bool inputGiven = false;
  bool outputGiven = false;
  for (size_t pos = 0; pos + 1 < tokens.size(); ++pos) {
    const OdString token = tokens[pos];
    if (!token.isEmpty() && IsOptionChar(token.getAt(0))) {
      OdString option = token.mid(1);
      CurrentParameter = option;
      OdString name, text;
      int number = 0;
      SplitParameter(option, name, number, text);
      if (name.iCompare(L"I") == 0 || name.iCompare(L"O") == 0) {
        OdString value;
        // The value is cut from the raw option, not from the split text, which SplitParameter
        // would empty for a file named "on" and strip of its quotes. "i=" has length 2 and, like a
        // bare "i", takes the next token.
        if (option.getLength() > 2) {
          value = option.mid(2);
        } else if (pos + 1 < tokens.size()) {
          ++pos;  // the next token, whole
          value = tokens[pos];
        }
        if (name.iCompare(L"I") == 0) {
          InputFile = value;
          inputGiven = true;
        } else {
          OutputFile = value;
          outputGiven = true;
        }
        if (pos + 1 >= tokens.size()) break;  // the end marker was taken
      } else if (name.iCompare(L"STAMP") == 0) {
        StampName = option.mid(6);
      } else if (name.iCompare(L"Z") == 0) {
        // Takes effect at its place in the order: options before it lose the values listed here,
        // options after it set them anew. InputFile and OutputFile are not touched.
        InputDirectory.empty();
        OutputDirectory.empty();
        SpaceMode = 0;
        ColorMode = 0;
        Version = 4;
        Margin = 0;
        Orientation = -1;
        Units = 0;
        OutputFormat = FileFormat::Dwf;
        Precision = 2;
        ProcessSubDirectories = false;
        Watermark.empty();
        HighResolution = false;
        Width = 1000;
        Height = 1000;
        DPI = 0;
        RasterResolution = 300;
        RasterQuality = 25;
        FaxCompression = 2;
        CcittCompression = 2;
        Sharpen = 1;
        RasterDither = 3;
      } else if (name == L"?") {
        PrintHelp();
        // Ends the parsing here, so later options are not applied and step 7 does not run.
        return JsonReadFailed ? 1 : 0;
      } else {
        ProcessParameter(name, number, text);
      }
    } else if (pos == 0) {
      InputFile = token;
      inputGiven = true;
    } else if (pos == 1) {
      OutputFile = token;
      outputGiven = true;
    }
  }

  // 7. Finish.
  if (inputGiven && !outputGiven) DeriveOutputName(OutputFormat, InputFile, OutputFile, OutputDirectory);
  // Comes after the output name is derived, because the steps below cut the folders off both file
  // names. "/data/plans/a.dwg" is split into the folder "/data/plans/" and the name "a.dwg".
  if (ProcessSubDirectories) {
    // The folder has to be taken from InputFile before the cut below removes it.
    if (InputDirectory.isEmpty()) InputDirectory = InputFile;
    int separator = FindLastSeparator(InputDirectory);
    if (separator >= 0) InputDirectory = InputDirectory.left(separator + 1);
    separator = FindLastSeparator(InputFile);
    if (separator >= 0) InputFile = InputFile.mid(separator + 1);
    if (!OutputDirectory.isEmpty()) {
      separator = FindLastSeparator(OutputDirectory);
      // Text after the last separator is dropped, so "/out/x" becomes "/out/" while "/out/x/"
      // stays whole.
      if (separator >= 0) OutputDirectory = OutputDirectory.left(separator + 1);
    } else {
      OutputDirectory = InputDirectory;
    }
    separator = FindLastSeparator(OutputFile);
    if (separator >= 0) OutputFile = OutputFile.mid(separator + 1);
  }
  // Tested after all options, so a table named among the parameters wins over the environment
  // variable.
  if (IsCTBFileNameEmpty()) {
    std::string value;
    if (GetEnvVar("CTBFILE", value)) CTBFileName = ToWide(value);
  }
  return JsonReadFailed ? 1 : 0;
}

// ---- Text getters that log -----------------------------------------------------------------------

#define KV_LOGGING_GETTER(Type, Getter, Member) \
  Type CParseCommandLine::Getter() const {      \
    LogValue(#Getter, Member);                  \
    return Member;                              \
  }

// Each line expands to a const getter that passes its own name and the member to LogValue and
// returns the member, so each call logs. The getter and the member can differ in name:
// WorkspaceFile returns WorkspaceFileName. The type has to be given per line because the last
// three return OdAnsiString.
KV_LOGGING_GETTER(OdString, GetCSVFileName, CSVFileName)
KV_LOGGING_GETTER(OdString, GetViewName, ViewName)
KV_LOGGING_GETTER(OdString, GetBuildingName, BuildingName)
KV_LOGGING_GETTER(OdString, GetFloorName, FloorName)
KV_LOGGING_GETTER(OdString, GetFontPath, FontPath)
KV_LOGGING_GETTER(OdString, GetInputFile, InputFile)
KV_LOGGING_GETTER(OdString, GetServerPath, ServerPath)
KV_LOGGING_GETTER(OdString, WorkspaceFile, WorkspaceFileName)
KV_LOGGING_GETTER(OdString, GetCTBFileName, CTBFileName)
KV_LOGGING_GETTER(OdString, GetInputDirectory, InputDirectory)
KV_LOGGING_GETTER(OdString, GetOutputDirectory, OutputDirectory)
KV_LOGGING_GETTER(OdString, GetDatabaseName, DatabaseName)
KV_LOGGING_GETTER(OdString, GetColorWidthTable, ColorWidthTable)
KV_LOGGING_GETTER(OdString, GetLayerTable, LayerTable)
KV_LOGGING_GETTER(OdString, GetStampName, StampName)
KV_LOGGING_GETTER(OdString, GetWatermark, Watermark)
KV_LOGGING_GETTER(OdString, GetFormatExt, FormatExt)
KV_LOGGING_GETTER(OdString, GetLayoutName, LayoutName)
KV_LOGGING_GETTER(OdString, GetDefaultItalicFont, DefaultItalicFont)
KV_LOGGING_GETTER(OdString, GetbList, bList)
KV_LOGGING_GETTER(OdString, GetRLayers, RLayers)
KV_LOGGING_GETTER(OdString, GetSolidHatch, SolidHatch)
KV_LOGGING_GETTER(OdString, GetBlockName, BlockName)
KV_LOGGING_GETTER(OdString, GetAttributeKey, AttributeKey)
KV_LOGGING_GETTER(OdString, GetAttributeName, AttributeName)
KV_LOGGING_GETTER(OdString, GetHLayers, HLayers)
KV_LOGGING_GETTER(OdString, GetTLayers, TLayers)
KV_LOGGING_GETTER(OdString, GetBLayers, BLayers)
KV_LOGGING_GETTER(OdString, GetALayers, ALayers)
KV_LOGGING_GETTER(OdString, GetroomAtt, roomAtt)
KV_LOGGING_GETTER(OdAnsiString, GetDefaultHatch, DefaultHatch)
KV_LOGGING_GETTER(OdAnsiString, GetAuthor, Author)
KV_LOGGING_GETTER(OdAnsiString, GetKeywords, Keywords)

#undef KV_LOGGING_GETTER
