// The JSON parameter document: inline and file forms, array and object forms, its place among
// the options, failures, and the sections General, Blocks, Layers and Variables.
#include <rapidjson/document.h>

#include "tests/params/ParamsTestSupport.h"

namespace {

// A global, because the reader is installed as a plain function pointer and has no object to keep
// its results in.
std::vector<std::string> SectionsSeen;
// Notes the section name passed by the parser beside the member name as the document spells it, so
// a test sees both the normalized name and the order of the calls.
void RecordSection(const std::string& section, const JsonMember& member, CParseCommandLine&) {
  SectionsSeen.push_back(section + "=" + member.name.GetString());
}

class JsonTest : public ParamsTest {
 protected:
  // The list outlives a single test, so it is emptied before each one.
  void SetUp() override {
    ParamsTest::SetUp();
    SectionsSeen.clear();
  }
  // Reads a "General" section given as the members of one object.
  void General(const std::string& members) {
    // Resetting first keeps the calls independent: a value set by one call is not mistaken for the
    // result of the next. The members are given without outer braces, so "Margin":5 is parsed as
    // {"General":{"Margin":5}}.
    store.Reset();
    ParseOutput({"-JSON={\"General\":{" + members + "}}"});
  }
};

TEST_F(JsonTest, InlineObjectAndItsPlaceAmongTheOptions) {
  // Starting from -1 makes the later check for 0 prove that the parse reported success.
  int result = -1;
  std::string out = ParseOutput({"in.dwg", "-WIDTH=100", "-HEIGHT=100",
                                 R"(-JSON={"General":{"Width":"800","Format":"pdf"}})", "-HEIGHT=5"},
                                &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(store.JsonParametersGiven);
  EXPECT_EQ(store.GetWidth(), 800);    // the document overrides the options before it
  EXPECT_EQ(store.GetHeight(), 5);     // and the options after it override the document
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Pdf);
  // No output file was given, so its name comes from in.dwg with the extension of the chosen
  // format.
  EXPECT_EQ(store.GetOutputFile(), OdString(L"in.pdf"));
  EXPECT_EQ(out.find("Name: "), std::string::npos);  // the object form announces nothing
}

TEST_F(JsonTest, ArrayFormFromAFileAnnouncesEveryMember) {
  std::string path = Write("params.json", R"([ {"general": {"Quiet": true}},
      {"Layers": {"RL": ["A", "B"]}}, 5, {"Colors": {}} ])");
  int result = -1;
  std::string out = ParseOutput({"-JSON=" + path}, &result);
  EXPECT_EQ(result, 0);
  // Section names match in any case but are announced as written. The bare 5 is passed over
  // silently, while the unknown "Colors" is announced and then reported.
  EXPECT_NE(out.find("Name: general\nName: Layers\nName: Colors\n** Unexpected data type ** Colors\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(store.GetQuiet(), 1);
  // An array of strings is joined with semicolons.
  EXPECT_EQ(store.GetRLayers(), OdString(L"A;B"));
}

TEST_F(JsonTest, ObjectFormReadsSectionsInItsOwnOrder) {
  // "Blocks" before "General" in the text; General is read first all the same, and an
  // unknown member is ignored without a word.
  std::string out = ParseOutput({R"(-JSON={"Blocks":{"x":{"Blockname":"Door","Attributes":{"ROOM":" 101 "}}},)"
                                 R"("Colors":1,"General":{"InputFile":"a.dwg"}})"});
  EXPECT_EQ(out, "");
  EXPECT_EQ(store.GetInputFile(), OdString(L"a.dwg"));
  ASSERT_TRUE(store.HasBlockAttributes());
  // The record is copied, so it stays valid whatever becomes of the list the getter returned.
  const BlockAttributeOverride record = store.GetBlockAttributeList().Overrides.front();
  // The block name is stored in lower case, while the attribute tag keeps its case and its value
  // loses the blanks around it.
  EXPECT_EQ(record.BlockName, "door");
  EXPECT_TRUE(record.Handle.empty());
  EXPECT_EQ(record.Attributes.at("ROOM"), "101");
}

TEST_F(JsonTest, DataSectionsGoToTheDataMiningReader) {
  // From here the data sections are passed to the recorder, until the pointer is cleared near the
  // end of the test.
  DataSectionReader = &RecordSection;
  ParseOutput({R"(-JSON=[{"xdata_CODES":[]},{"Room_Data_Codes":[]},{"parameters":{}},{"OE_CODES":[]}])"});
  // The array form matches names in any case and keeps the document's order. The reader gets the
  // standard spelling: xdata_CODES arrives as XData_Codes.
  EXPECT_EQ(SectionsSeen, (std::vector<std::string>{"XData_Codes=xdata_CODES", "Room_Data_Codes=Room_Data_Codes",
                                                    "Parameters=parameters", "OE_Codes=OE_CODES"}));
  SectionsSeen.clear();
  // The object form finds the code section as written, in lower or in upper case only.
  ParseOutput({R"(-JSON={"xdata_codes":[],"XDATA_DEFAULTS":{},"Room_Type_Codes":[]})"});
  // The object form looks its sections up in a fixed order, so XDATA_DEFAULTS comes last although
  // it stands second in the text.
  EXPECT_EQ(SectionsSeen, (std::vector<std::string>{"XData_Codes=xdata_codes", "Room_Type_Codes=Room_Type_Codes",
                                                    "XDATA_DEFAULTS=XDATA_DEFAULTS"}));
  SectionsSeen.clear();
  // The array form would accept this mixed spelling; the object form does not find it.
  ParseOutput({R"(-JSON={"XData_Codes":[]})"});
  EXPECT_TRUE(SectionsSeen.empty());
  // Without a reader installed the sections are skipped.
  DataSectionReader = nullptr;
  int result = -1;
  ParseOutput({R"(-JSON={"XDATA_Codes":[[1,"Area",1040]]})"}, &result);
  EXPECT_EQ(result, 0);
}

TEST_F(JsonTest, StandardJsonWithEscapesAndAByteOrderMark) {
  // Backslashes are JSON escapes, read once; a byte-order mark is skipped.
  std::string path = Write("bom.json", "\xEF\xBB\xBF{\"General\": {\"XrefPath\": \"C:\\\\xrefs\\\\a\","
                                       " \"BLOCKNAME\": \"say \\\"hi\\\"\", \"AttributeName\": \"Room No\"}}");
  int result = -1;
  ParseOutput({"-JSON=" + path}, &result);
  EXPECT_EQ(result, 0);
  // Four backslashes in the C++ literal are two in the file and one after the JSON escapes are
  // read.
  EXPECT_EQ(store.GetXrefPath(), OdString(L"C:\\xrefs\\a"));
  EXPECT_EQ(store.GetBlockName(), OdString(L"say \"hi\""));
  // Blanks in strings after an escaped quote survive.
  EXPECT_EQ(store.GetAttributeName(), OdString(L"Room No"));

  // Inline on the command line the escapes survive the backslash clean-up of the arguments.
  store.Reset();
  ParseOutput({R"(-JSON={"General":{"XrefPath":"C:\\x","Author":"caf\u00e9"}})"});
  EXPECT_EQ(store.GetXrefPath(), OdString(L"C:\\x"));
  EXPECT_EQ(store.GetAuthor(), OdAnsiString("caf\xC3\xA9"));

  // UTF-8 texts become the characters they encode.
  store.Reset();
  std::string utf8 = Write("utf8.json", "{\"General\":{\"InputFile\":\"plan\xC3\xA9.dwg\"}}");
  ParseOutput({"-JSON=" + utf8});
  EXPECT_EQ(store.GetInputFile(), OdString(L"plan\u00E9.dwg"));
}

TEST_F(JsonTest, UnreadableDocumentsFailTheParse) {
  struct Case {
    std::string option;
    const char* message;
  };
  // The folder and /dev/zero exist but are no regular files. /dev/zero never ends, so it has to be
  // refused rather than read to its end. In the last case the value begins with a blank, which
  // makes it a file name.
  const Case cases[] = {
      {"-JSON={\"General\":{\"Width\":\"800\",}}", "Offset"},
      {"-JSON=" + Write("broken.json", "[{\"General\": {\"Width\": 5}"), "Offset"},
      {"-JSON=" + dir + "/missing.json", "Unable to read JSON parameter file"},
      {"-JSON=" + dir, "Unable to read JSON parameter file"},
      {"-JSON=/dev/zero", "Unable to read JSON parameter file"},
      {"-JSON=" + Write("empty.json", ""), "Empty JSON Object"},
      {"-JSON=" + Write("number.json", "42"), "JSON parameters must be an object or an array"},
      {"-JSON= {", "Unable to read JSON parameter file"},
  };
  for (const Case& c : cases) {
    ResetProcessSwitches();
    store.Reset();
    // Starts at 0, the value for success, so that the failure has to be set by the parse.
    int result = 0;
    std::string out = ParseOutput({"in.dwg", c.option, "-WIDTH=10"}, &result);
    EXPECT_NE(result, 0) << c.option;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.option << "\n" << out;
    EXPECT_EQ(store.GetWidth(), 10) << c.option;  // the run ends, but parsing went on
  }
  // The error names the place where parsing stopped.
  ResetProcessSwitches();
  store.Reset();
  std::string out = ParseOutput({"-JSON={\"a\" 1}"});
  // Offsets count from zero: in {"a" 1} the brace is 0, the closing quote 3, the blank 4 and the
  // unexpected 1 is 5.
  EXPECT_NE(out.find("Offset 5"), std::string::npos) << out;

  // An empty JSON option reads nothing and is no failure.
  ResetProcessSwitches();
  store.Reset();
  int result = -1;
  ParseOutput({"-JSON"}, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(store.JsonParametersGiven);
}

TEST_F(JsonTest, GeneralSectionKeysByType) {
  // Keys match in any case, and the file name keeps its capitals.
  General(R"("inputfile":"A.DWG","format":"svgz")");
  EXPECT_EQ(store.GetInputFile(), OdString(L"A.DWG"));
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Svgz);
  // DWG is not taken as an output format, so the format is Svg after the reset.
  General(R"("Format":"DWG")");
  EXPECT_EQ(store.GetOutputFormat(), FileFormat::Svg);
  // The same word differs by key: "ALL" under SpaceMode selects *MODELONLY*, under View it selects
  // *ALL*. An empty SpaceMode gives the view name *ALL* as well, but with another mode number than
  // View does.
  General(R"("SpaceMode":"ALL")");
  EXPECT_EQ(store.GetViewName(), OdString(L"*MODELONLY*"));
  EXPECT_EQ(store.GetSpaceMode(), 11);
  General(R"("SpaceMode":"")");
  EXPECT_EQ(store.GetViewName(), OdString(L"*ALL*"));
  EXPECT_EQ(store.GetSpaceMode(), 3);
  General(R"("View":"ALL")");
  EXPECT_EQ(store.GetViewName(), OdString(L"*ALL*"));
  EXPECT_EQ(store.GetSpaceMode(), 0);
  // A number is accepted as a view and kept as its text, and unlike the string "ALL" it also
  // changes the space mode.
  General(R"("View":3)");
  EXPECT_EQ(store.GetViewName(), OdString(L"3"));
  EXPECT_EQ(store.GetSpaceMode(), 13);
  // Values outside the accepted set do not fail the parse: the orientation ends as 1 and the
  // rotation as 0.
  General(R"("Orientation":"sideways","Rotation":"45")");
  EXPECT_EQ(store.GetOrientation(), 1);
  EXPECT_EQ(store.GetRotation(), 0);
  // Text behind the digits is ignored, so "90deg" is 90. "Margin" and "margin" are the same key,
  // and the later one wins.
  General(R"("Rotation":"90deg","Margin":"5","margin":"7")");
  EXPECT_EQ(store.GetRotation(), 90);
  EXPECT_EQ(store.GetMargin(), 7);
  // An empty string switches these options on, like an option given without a value.
  General(R"("Clean":"","Blocks":"")");
  EXPECT_TRUE(store.CleanMode);
  EXPECT_TRUE(store.GetBlocksOn());
  General(R"("Clean":"off","CSV":"yes")");
  EXPECT_FALSE(store.CleanMode);
  EXPECT_FALSE(store.GetCSVOutput());
  store.CleanMode = true;
  // One number sets width, height and the size limit together.
  General(R"("RSZ":"800")");
  EXPECT_EQ(store.GetWidth(), 800);
  EXPECT_EQ(store.GetHeight(), 800);
  EXPECT_EQ(store.MaxOutputSize, 800);
  EXPECT_FALSE(store.GetDefaultSize());
  // The limit is capped at 20000 while the width keeps the 30000 asked for.
  General(R"("SIZE":30000)");
  EXPECT_EQ(store.GetWidth(), 30000);
  EXPECT_EQ(store.MaxOutputSize, 20000);
  // The raw string needs the delimiter J because the layout name ends in a parenthesis and a
  // quote, which would close a plain one. A lower-case "d" converts degrees to radians with the
  // rounded factor 0.017453, so 90 becomes about 1.57077.
  General(R"J("Layout":"Sheet (Uninitialized)","WM_Angle":"90d","language":"JAPANESE")J");
  EXPECT_EQ(store.GetLayoutName(), OdString(L"Sheet"));
  EXPECT_NEAR(store.GetWatermarkAngle(), 90 * 0.017453, 1e-12);
  EXPECT_EQ(store.GetLanguage(), 3);
  // An upper-case "D" converts nothing, so the angle stays 90. The words of "Deny" are found
  // between commas, blanks and parentheses.
  General(R"J("WM_Angle":"90D","Deny":"Edit, Copy (Print)")J");
  EXPECT_EQ(store.GetWatermarkAngle(), 90);
  EXPECT_TRUE(store.PreventEdit && store.PreventCopy && store.PreventPrint);
  // Fractions are cut off for integer settings, so 2.9 gives 2. Where text is stored, an integer
  // becomes its plain digits and a floating-point number gets six decimals.
  General(R"("Margin":2.9,"WM_X":12,"WM_Y":12.0,"CP":1252,"DIN":2)");
  EXPECT_EQ(store.GetMargin(), 2);
  EXPECT_EQ(store.GetWatermarkX(), "12");
  EXPECT_EQ(store.GetWatermarkY(), "12.000000");
  EXPECT_EQ(store.GetCodePage(), OdAnsiString("1252"));
  EXPECT_EQ(store.GetPaperSize(), 8);
  EXPECT_EQ(store.GetPaperMode(), 1);
  // Cutting goes toward zero, so -2.9 gives -2 and not -3.
  General(R"("Margin":-2.9,"UNITS":11,"Orientation":5,"A":5)");
  EXPECT_EQ(store.GetMargin(), -2);
  EXPECT_EQ(store.GetUnits(), 0);
  EXPECT_EQ(store.GetOrientation(), 1);
  EXPECT_EQ(store.GetPaperSize(), 11);
  General(R"("HANDLEBASED":false,"GRAY":false,"BW":false,"CheckClosed":false)");
  EXPECT_FALSE(store.GetHandleBased());
  EXPECT_EQ(store.GetColorMode(), 0);
  EXPECT_TRUE(store.GetCheckClosed());
  // Switching this option off also sets the SVG tolerance.
  General(R"("StrokeAllShx":false)");
  EXPECT_FALSE(store.GetStrokeAllShx());
  EXPECT_EQ(store.SvgTolerance, 0.0025);
  store.SvgTolerance = 0.005;
  General(R"("Deny":["ed","Print"],"Brightness":1)");
  EXPECT_TRUE(store.PreventEdit);
  EXPECT_FALSE(store.PreventPrint);
  EXPECT_EQ(store.GetBrightness(), 1.0);
  EXPECT_TRUE(store.HasBrightness());
  General(R"("Brightness":0.5,"PreventPrint":"yes","b":3)");
  EXPECT_FALSE(store.HasBrightness());
  EXPECT_FALSE(store.PreventPrint);
  EXPECT_EQ(store.GetBackground(), 255);

  store.Reset();
  // 2147483648 is one more than a 32-bit int can hold, so it is reported like the null as a wrong
  // type. "tall" has a usable type but no number in it, which gives a different message. The
  // settings keep their defaults in each case.
  std::string out = ParseOutput({R"(-JSON={"General":{"Width":null,"Quiet":2147483648,"Height":"tall"}})"});
  EXPECT_NE(out.find("** Unexpected data type ** Width\n"), std::string::npos) << out;
  EXPECT_NE(out.find("** Unexpected data type ** Quiet\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid value for JSON parameter Height: tall"), std::string::npos) << out;
  EXPECT_EQ(store.GetWidth(), 2500);
  EXPECT_EQ(store.GetHeight(), 2500);
  EXPECT_EQ(store.GetQuiet(), 0);

  // The raster paths get a closing slash; the layer postfix and the sample data are stored as
  // given.
  General(R"("TLPOSTFIX":"_d","SAMPLE_DATA":"yes","RasterPath":"r","RSPath":"http://srv")");
  EXPECT_EQ(store.TextLayerPostfix, "_d");
  EXPECT_EQ(store.SampleData, OdString(L"yes"));
  EXPECT_EQ(store.GetRasterPath(), OdString(L"r/"));
  EXPECT_EQ(store.RasterServerPath, OdString(L"http://srv/"));
  // A raster request of the command line reaches a later SVG format of the document.
  store.Reset();
  ParseOutput({"-F=PDF", "-RASTER", R"(-JSON={"General":{"Format":"SVG"}})"});
  // While the format was PDF the request had no SVG to apply to, so it must be remembered until
  // the document changes the format.
  EXPECT_TRUE(store.GetRasterSvg());
  EXPECT_EQ(store.GetRasterFormat(), FileFormat::Png);
}

TEST_F(JsonTest, BlocksLayersAndVariables) {
  ParseOutput({R"(-JSON={"Blocks":{"a":{"Attributes":{"NO":"1"},"Blockname":"Door"},)"
               R"("b":{"Blockname":"Win","Handle":"1F3","Attributes":{"x":{"tag":"W","VALUE":"90"},"y":"",)"
               R"("z":5}},"c":7},)"
               R"("Layers":{"hl":"*all*","Off":["A",5,"B"],"hlayers":["X"],"On":[],"EA":"ea","unknown":"u"},)"
               R"("Variables":{"Date":{"prefix":"On ","value":"today","size":2.5},"user":"me","DATE":{"value":"now"}}})"});
  // "Attributes" before "Blockname" adds nothing; empty values add nothing.
  BlockAttributeOverrideList list = store.GetBlockAttributeList();
  // Block "b" alone gives a record, since "c" is no object. Its attribute "x" is stored under its
  // own tag "W" with the value 90; the empty "y" and the number "z" are dropped.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Overrides.front().BlockName, "win");
  EXPECT_EQ(list.Overrides.front().Handle, "1F3");
  EXPECT_EQ(list.Overrides.front().Attributes, (std::map<std::string, std::string>{{"W", "90"}}));

  // "*all*" sets a flag instead of a list, and the later "hlayers" entry adds no name while that
  // flag is on.
  EXPECT_TRUE(store.GetHandleAllLayers());
  EXPECT_TRUE(store.GetHandleLayers().isEmpty());
  // The number 5 between the two names is skipped and leaves no empty place in the list.
  EXPECT_EQ(store.GetOffLayers(), OdString(L"A;B"));
  EXPECT_TRUE(store.GetOnLayers().isEmpty());
  EXPECT_EQ(store.ExtraAreaLayers, OdString(L"ea"));

  // "Date" and "DATE" are one variable, so two remain of the three entries. It keeps its place and
  // its first spelling, but its contents are replaced as a whole, which empties the prefix.
  ASSERT_EQ(WorkspaceVariables.size(), 2u);
  const WorkspaceVariable& date = WorkspaceVariables.front();
  EXPECT_EQ(date.name, "Date");
  EXPECT_EQ(date.prefix, "");  // replaced by the later DATE
  EXPECT_EQ(date.value, "now");
  EXPECT_EQ(date.number, 0);
  WorkspaceVariable user;
  // The lookup ignores case too. A plain string in place of an object sets just the value.
  ASSERT_TRUE(GetWorkspaceVariable("USER", user));
  EXPECT_EQ(user.value, "me");

  ResetProcessSwitches();
  store.Reset();
  // The same variable without a later duplicate keeps its prefix, and "n" supplies its number. The
  // count of one also shows that "user" from the parse before is gone.
  ParseOutput({R"(-JSON={"Variables":{"Date":{"prefix":"On ","value":"today","size":2.5,"n":3}}})"});
  ASSERT_EQ(WorkspaceVariables.size(), 1u);
  EXPECT_EQ(WorkspaceVariables.front().prefix, "On ");
  EXPECT_EQ(WorkspaceVariables.front().number, 3);
}

TEST_F(JsonTest, ALeadingBlankMakesAFileName) {
  // The text behind the blank would be a valid document, but the value has to begin with its
  // bracket to be read inline.
  std::string out = ParseOutput({"-JSON= {\"General\":{}}"});
  EXPECT_NE(out.find("Unable to read JSON parameter file"), std::string::npos);
}

}  // namespace
