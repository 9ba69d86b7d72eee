// The command-line parser: argument forms, positional names, joined values, the output-name
// derivation, the subdirectory mode, the reset option Z, the echo mask of the PDF passwords.
#include "tests/params/ParamsTestSupport.h"

namespace {

class ParseTest : public ParamsTest {};

TEST_F(ParseTest, ArgumentForms) {
  struct Case {
    std::vector<std::string> arguments;
    const OdChar* input;
    const OdChar* output;
    FileFormat format;
  };
  const Case cases[] = {
      // Positional names and a format given as the next argument.
      {{"in.dwg", "out.svg", "-F", "SVG"}, L"in.dwg", L"out.svg", FileFormat::Svg},
      // "=" form, case-insensitive names and values.
      {{"in.dwg", "out.pdf", "-f=pdf"}, L"in.dwg", L"out.pdf", FileFormat::Pdf},
      {{"in.dwg", "out.pdf", "-F=Pdf"}, L"in.dwg", L"out.pdf", FileFormat::Pdf},
      // No output name: derived from the input and the final format.
      {{"in.dwg", "-F=PDF"}, L"in.dwg", L"in.pdf", FileFormat::Pdf},
      {{"plans/a.dwg"}, L"plans/a.dwg", L"plans/a.svg", FileFormat::Svg},
      // An option first: no name is taken by position; the bare names join the option's value.
      {{"-F", "SVG", "in.dwg"}, L"", L"", FileFormat::Svg},
      // A third bare argument is joined to the output name.
      {{"in", "out", "SVG"}, L"in", L"out=SVG", FileFormat::Svg},
      // Slash-led arguments are paths: as the first two they are the input and output.
      {{"/data/in.dwg", "/data/out.svg"}, L"/data/in.dwg", L"/data/out.svg", FileFormat::Svg},
      // ... and after an option they are its value.
      {{"in.dwg", "out.svg", "-I", "/data/x.dwg"}, L"/data/x.dwg", L"out.svg", FileFormat::Svg},
      // Backslashes become slashes everywhere.
      {{"C:\\work\\plan.dwg", "-O=C:\\out\\p.svg"}, L"C:/work/plan.dwg", L"C:/out/p.svg", FileFormat::Svg},
      // An en dash or an em dash opens an option too.
      {{"in.dwg", "out.x", "\xE2\x80\x93" "F=PDF"}, L"in.dwg", L"out.x", FileFormat::Pdf},
      {{"in.dwg", "out.x", "\xE2\x80\x94" "f=png"}, L"in.dwg", L"out.x", FileFormat::Png},
      // Percent codes.
      {{"plan%20one.dwg", "a%2520b"}, L"plan one.dwg", L"a b", FileFormat::Svg},
      {{"x%2Fy"}, L"x%2Fy", L"x%2Fy.svg", FileFormat::Svg},
      // I and O: as "=" values, or the next token whole.
      {{"-I=plan.dwg", "-O=out.svg"}, L"plan.dwg", L"out.svg", FileFormat::Svg},
      {{"-O", "-Q"}, L"", L"-Q", FileFormat::Svg},
      {{"-I"}, L" ", L" .svg", FileFormat::Svg},
      {{"", "out.svg"}, L"-o=out.svg", L"-o=out.svg", FileFormat::Svg},
  };
  for (const Case& c : cases) {
    store.Reset();
    Parse(c.arguments);
    std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(store.GetInputFile(), OdString(c.input)) << what;
    EXPECT_EQ(store.GetOutputFile(), OdString(c.output)) << what;
    EXPECT_EQ(store.GetOutputFormat(), c.format) << what;
  }
}

TEST_F(ParseTest, SwitchValues) {
  // ON/TRUE/OFF/FALSE and the bare option for a switch-like integer.
  const std::pair<const char*, int> cases[] = {
      {"-DRAWSZ=ON", 1}, {"-DRAWSZ=true", 1}, {"-DRAWSZ=OFF", 0}, {"-DRAWSZ=False", 0},
      {"-DRAWSZ", 0},    {"-drawsz=2", 2},    {"-DrawSz", 0}};
  for (const auto& c : cases) {
    store.Reset();
    store.PaperMode = 1;
    Parse({c.first});
    EXPECT_EQ(store.GetPaperMode(), c.second) << c.first;
  }
  store.Reset();
  Parse({"-LAYERS_OFF", "A", "B"});
  EXPECT_EQ(store.GetOffLayers(), OdString(L"A=B"));
  store.Reset();
  Parse({"-X", ""});
  EXPECT_TRUE(store.GetInputFile().isEmpty());
}

TEST_F(ParseTest, OptionsTakeEffectInOrder) {
  Parse({"in.dwg", "-F=SVG", "-Z"});
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Dwf);
  EXPECT_EQ(store.GetWidth(), 1000);
  EXPECT_EQ(store.GetHeight(), 1000);
  EXPECT_EQ(store.GetVersion(), 4);
  store.Reset();
  Parse({"in.dwg", "-Z", "-F=SVG"});
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Svg);
  EXPECT_EQ(store.GetOutputFile(), OdString(L"in.svg"));

  store.Reset();
  Parse({"-STAMP"});
  EXPECT_TRUE(store.GetStampName().isEmpty());
  store.Reset();
  Parse({"-STAMP=logo.dwg"});
  EXPECT_EQ(store.GetStampName(), OdString(L"logo.dwg"));
  // Parsing starts from its preliminary values.
  EXPECT_EQ(store.GetFormatExt(), OdString(L"dwf"));
  EXPECT_EQ(store.GetLanguage(), 0);
}

TEST_F(ParseTest, HelpEndsParsingAndTheRunGoesOn) {
  int result = -1;
  std::string out = ParseOutput({"-F=PDF", "-?", "in.dwg", "-WIDTH=10"}, &result);
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find("Parameters"), std::string::npos);
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Pdf);
  // The options after "?" are not applied and no output name is derived.
  EXPECT_EQ(store.GetWidth(), 2500);
  EXPECT_TRUE(store.GetOutputFile().isEmpty());
}

TEST_F(ParseTest, OutputNameDerivation) {
  struct Case {
    const OdChar* input;
    const OdChar* directory;
    FileFormat format;
    const OdChar* output;
  };
  const Case cases[] = {
      {L"plans/a.dwg", L"", FileFormat::Svg, L"plans/a.svg"},
      {L"plans/a.dwg", L"out/", FileFormat::Pdf, L"out/a.pdf"},
      {L"a.b.dwg", L"", FileFormat::Jpeg, L"a.b.jpg"},
      {L"plan", L"", FileFormat::Dwg, L"plan.dwg"},
      {L".plan", L"", FileFormat::Svg, L".plan.svg"},
      {L"plan.dwg", L"", FileFormat::BinaryDxf, L"plan"},
      {L"C:\\work\\a.dwg", L"out/", FileFormat::Svg, L"out/a.svg"},
      {L"", L"", FileFormat::Svg, L".svg"},
      {L"plan.dwg", L"", FileFormat::Svgz, L"plan.svg"},
      {L"plan.dwg", L"", FileFormat::Ccitt, L"plan.tif"},
      // A dot in a folder name is not an extension.
      {L"/data/v1.2/plan", L"", FileFormat::Svg, L"/data/v1.2/plan.svg"},
      {L"C:\\v1.2\\plan", L"", FileFormat::Pdf, L"C:\\v1.2\\plan.pdf"},
      {L"/data/v1.2/.plan", L"", FileFormat::Svg, L"/data/v1.2/.plan.svg"},
      {L"plan", L"out.d/", FileFormat::Svg, L"out.d/plan.svg"},
  };
  for (const Case& c : cases) {
    OdString output = L"old";
    EXPECT_EQ(store.DeriveOutputName(c.format, c.input, output, c.directory), 1);
    EXPECT_EQ(output, OdString(c.output)) << OdCharMapper::wideToUtf8(c.input);
  }
  Parse({"/data/v1.2/plan", "-OD=/out/dir"});
  EXPECT_EQ(store.GetOutputFile(), OdString(L"/out/dir/plan.svg"));
}

TEST_F(ParseTest, SubdirectoryModeAndPlotStyleFromTheEnvironment) {
  Parse({"in/plans/a.dwg", "-SUB"});
  EXPECT_EQ(store.GetInputDirectory(), OdString(L"in/plans/"));
  EXPECT_EQ(store.GetInputFile(), OdString(L"a.dwg"));
  EXPECT_EQ(store.GetOutputDirectory(), OdString(L"in/plans/"));
  EXPECT_EQ(store.GetOutputFile(), OdString(L"a.svg"));

  setenv("CTBFILE", "mono.ctb", 1);
  store.Reset();
  Parse({"in.dwg"});
  EXPECT_EQ(store.GetCTBFileName(), OdString(L"mono.ctb"));
  store.Reset();
  Parse({"in.dwg", "-CTB=acad.ctb"});
  EXPECT_EQ(store.GetCTBFileName(), OdString(L"acad.ctb"));
  unsetenv("CTBFILE");
}

TEST_F(ParseTest, NumbersAreReadWholeAndNotCutTo16Bits) {
  Parse({"-WIDTH=40000", "-HEIGHT=70000", "-RWD=40000"});
  EXPECT_EQ(store.GetWidth(), 40000);
  EXPECT_EQ(store.GetHeight(), 70000);

  // A value that is not a number, or too large, is reported with the option and changes nothing.
  const char* bad[] = {"-WIDTH=abc", "-WIDTH=12ab", "-WIDTH=1-2", "-WIDTH=99999999999",
                       "-WIDTH=1.5", "-WIDTH=-"};
  for (const char* option : bad) {
    ResetProcessSwitches();
    store.Reset();
    std::string out = ParseOutput({option});
    EXPECT_EQ(store.GetWidth(), 2500) << option;
    EXPECT_TRUE(store.GetDefaultSize()) << option;
    EXPECT_NE(out.find("Invalid value for option WIDTH"), std::string::npos) << option << out;
  }
  struct Case {
    const char* option;
    const char* message;
  };
  const Case others[] = {{"-LWS=thick", "LWS"},       {"-DPI=high", "DPI"},   {"-QUANT=x", "QUANT"},
                         {"-MARGIN=5px", "MARGIN"},   {"-MA=x", "MA"},        {"-HS=x", "HS"},
                         {"-OPACITY=half", "OPACITY"}, {"-WM_ANGLE=d90", "WM_ANGLE"},
                         {"-DEBUGLEVEL=x", "DEBUGLEVEL"}, {"-B=99999999999", "B"}};
  for (const Case& c : others) {
    ResetProcessSwitches();
    store.Reset();
    CParseCommandLine before;
    std::string out = ParseOutput({c.option});
    EXPECT_NE(out.find(std::string("Invalid value for option ") + c.message), std::string::npos)
        << c.option << out;
    EXPECT_EQ(store.GetLineWidthScale(), before.GetLineWidthScale());
    EXPECT_EQ(store.GetDPI(), 0);
    EXPECT_FALSE(store.HasDPI());
    EXPECT_EQ(store.GetQuantization(), 3);
    EXPECT_EQ(store.GetMargin(), 0);
    EXPECT_EQ(store.GetWatermarkAngle(), 0.0);
    EXPECT_EQ(store.GetBackground(), 255);
    EXPECT_EQ(store.Opacity, 0.5);
    EXPECT_EQ(store.HatchScale, 1.0);
    EXPECT_EQ(DebugLevel, 0);
  }
}

TEST_F(ParseTest, PasswordsAreMaskedInTheArgumentEcho) {
  const char* argv[] = {"kv2025", "in.dwg", "-UP=secret", "-mp", "hidden", "words", "-F=PDF",
                        "/UP=s2", "\xE2\x80\x93" "Up=s3", "-UPX=shown"};
  std::vector<std::string> echo = CParseCommandLine::MaskedArguments(10, argv);
  const std::vector<std::string> expected = {"in.dwg", "-UP=****", "-mp", "****", "****", "-F=PDF",
                                             "/UP=****", "\xE2\x80\x93" "Up=****", "-UPX=shown"};
  EXPECT_EQ(echo, expected);
  std::string all;
  for (const std::string& e : echo) all += e;
  EXPECT_EQ(all.find("secret"), std::string::npos);
  EXPECT_EQ(all.find("hidden"), std::string::npos);

  // The passwords themselves reach the store.
  Parse({"in.dwg", "-UP=secret", "-MP", "hidden"});
  EXPECT_EQ(store.GetUserPassword(), OdAnsiString("secret"));
  EXPECT_EQ(store.GetMasterPassword(), OdAnsiString("hidden"));
}

}  // namespace
