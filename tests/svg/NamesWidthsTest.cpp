// Layer and group names, line-width classes, output widths and dash arrays.
#include "tests/svg/SvgTestSupport.h"

namespace {

using svgtest::SvgFixture;

// Checks the conversions behind the SVG text: names into identifiers, widths into class names and
// output widths, line types into dash arrays, compare flags into class lists. The plain tests call
// functions or build small objects directly, while the SvgFixture tests first fill the writer's
// lists and facts and then ask it for results. LineWidthClasses and OutputWidthCache persist
// between calls on a writer, so the tests clear them before results that must follow from new
// input.
TEST(SvgNames, EscapeName) {
  // Most special characters become their hex code between underscores, so a space (0x20) gives
  // _20_ and a hyphen (0x2D) gives _2D_, but '#' shrinks to a single underscore. An ampersand ends
  // up as an entity, and one that is already an entity is not escaped twice. Accented Latin
  // letters fold to plain ones, while U+0416 is kept.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"Walls & Doors (old)", L"Walls_20_&amp;_20_Doors_20__28_old_29_"},
      {L"A&amp;B", L"A&amp;B"},
      {L"Layer #1", L"Layer_20__1"},
      {L"AB\\u0416C", L"AB_u0416C"},
      {L"x\\U+00E9", L"x_u00E9"},
      {L"a-b.c", L"a_2D_b_2E_c"},
      {L"say \"hi\"", L"say_20__22_hi_22_"},
      {std::wstring(1, wchar_t(191)) + wchar_t(192), L"_A"},
      {L"\u00C6sop \u00DF \u00F8", L"AEsop_20_SS_20_oe"},
      {L"Caf\u00E9 \u00D1", L"Cafe_20_N"},
      {L"\u0416", L"\u0416"},
  };
  for (const auto& [input, expected] : cases) {
    OdString name(input);
    DRAWSVG::EscapeName(name);
    EXPECT_EQ(name.str(), expected);
  }
}

// " Walls" in the view and "Walls " in the group differ only in their blanks, so after trimming
// they must share one entry in the name list.
TEST_F(SvgFixture, StandardizeLayerNamesListsEachLayerOnce) {
  ViewRecord& view = AddView();
  AddLayer(view, OdString(L" Walls"));
  view.Groups.emplace_back();
  GroupRecord& group = view.Groups.back();
  group.Name = OdString(L"Doors & Windows");
  group.Layers.emplace_back();
  group.Layers.back().Name = OdString(L"Walls ");
  writer->StandardizeLayerNames();
  // Unlike EscapeName, which writes an ampersand as an entity, a group name gets the word "and"
  // here; the spaces still become _20_.
  EXPECT_EQ(group.Name.str(), L"Doors_20_and_20_Windows");
  ASSERT_EQ(writer->SvgLayerNames.size(), 1u);
  EXPECT_EQ(writer->SvgLayerNames[0].str(), L"Walls");
  EXPECT_EQ(writer->DrawingLayerNames[0].str(), L"Walls");
  EXPECT_EQ(view.Layers.front().Name.str(), L" Walls");  // the drawing name itself is kept
  EXPECT_EQ(group.Layers.front().Name.str(), L"Walls");  // a group's layer name is trimmed
}

// An underscore stands in for the decimal point, because a dot in a CSS selector would start
// another class. Whole widths keep one decimal, so 3.0 gives 3_0.
TEST(SvgWidths, ClassNames) {
  const std::pair<double, const char*> cases[] = {
      {0.2, "sLW_0_2"}, {1.0, "sLW_1_0"}, {12.5, "sLW_12_5"}, {0.01, "sLW_0_01"}, {3.0, "sLW_3_0"}};
  for (const auto& [width, name] : cases) EXPECT_EQ(DRAWSVG::WidthClassName(width), name);
}

TEST_F(SvgFixture, LineWidthClassesAreCollectedAndLookedUp) {
  // "Poly" widths without viewports come out doubled: 0.25, 0.31 and 1.0.
  writer->LineWidthList = {{0.125, 0, false}, {0.155, 0, false}, {0.5, 0, false}};
  writer->LineWidthClasses.clear();
  writer->CollectLineWidthClasses();
  std::vector<std::string> names;
  for (const auto& entry : writer->LineWidthClasses) names.push_back(entry.second);
  EXPECT_EQ(names, (std::vector<std::string>{"sLW_0_2", "sLW_0_31", "sLW_1_0"}));

  const std::pair<double, const char*> lookups[] = {
      {0.25, "sLW_0_25"}, {0.301, "sLW_0_31"}, {0.3, "sLW_0_3"}, {1.1, "sLW_1_11"}, {0.2, "sLW_0_2"}};
  // 0.301 has no class of its own and gets that of 0.31. 0.25 yields sLW_0_25, which is not among
  // the names collected above, so a look-up can return a class that collecting did not produce.
  for (const auto& [width, name] : lookups) EXPECT_EQ(writer->GetLineWidthClass(width), name) << width;
  EXPECT_EQ(writer->LineWidthClasses.count(0.25), 1u);
}

TEST_F(SvgFixture, OutputWidths) {
  // With unit 1.0 a "Normal" width of 0.2 works out as 1.0 x 0.2 / 2 = 0.1, which is then raised
  // to 0.3.
  writer->LineWidthUnit = 1.0;
  EXPECT_DOUBLE_EQ(writer->GetOutputLineWidth(0.2, 0, true), 0.3);   // "Normal": at least the minimum
  EXPECT_DOUBLE_EQ(writer->GetOutputLineWidth(2.0, 0, true), 1.0);   // unit x width / 2
  EXPECT_DOUBLE_EQ(writer->GetOutputLineWidth(0.5, 0, false), 1.0);  // "Poly" without viewports: doubled
  writer->ViewportScales = {3.0, 0.5};
  writer->OutputWidthCache.clear();
  EXPECT_DOUBLE_EQ(writer->GetOutputLineWidth(0.5, 1, false), 1.0);  // the factor never falls below 2
  EXPECT_DOUBLE_EQ(writer->GetOutputLineWidth(0.5, 5, false), 1.5);  // beyond the list: space 0
  // The pen map is keyed by hundredths: width 0.25 looks up 25, finds 0.7, and the factor 2 of
  // space 1 makes 1.4.
  writer->DgnPenMap[25] = 0.7;
  writer->OutputWidthCache.clear();
  EXPECT_DOUBLE_EQ(writer->GetOutputLineWidth(0.25, 1, false), 1.4);
}

struct DashCase {
  const char* linetype;
  double scale;
  // Expected return value: 1 when the line type is in the table, even if its pattern is empty, and
  // 0 when it is not.
  int found;
  const char* text;
};

TEST_F(SvgFixture, DashArrays) {
  std::string text;
  EXPECT_EQ(writer->GetDashArray(OdString(L"DASHED"), 1.0, text), 0);  // no line-type table
  // Each element is multiplied by 0.625 and loses its sign, so 0.5 and -0.25 give 0.3125 and
  // 0.15625. TINY is first enlarged 20 times to bring 0.005 up to 0.1; its 0.01 then gives 0.2 x
  // 0.625 = 0.125.
  writer->EditFacts().LineTypeDefinitions = {{OdString(L"DASHED"), {0.5, -0.25}}, {OdString(L"DOT"), {0.0, -0.25}},
                         {OdString(L"TINY"), {0.01, -0.005}}, {OdString(L"EMPTY"), {}}};
  writer->SetLinetypeScale(1.0);
  const DashCase cases[] = {
      {"DASHED", 1.0, 1, "0.312500 0.156250"},
      {"dashed", 1.0, 1, "0.312500 0.156250"},
      {"DASHED", 150.0, 1, "0.312500 0.156250"},  // a scale above 100 counts as 1
      {"DOT", 1.0, 1, "2.000000 0.156250"},
      {"TINY", 1.0, 1, "0.125000 0.062500"},  // raised so that the smallest dash is 0.1
      {"EMPTY", 1.0, 1, ""},
      {"UNKNOWN", 1.0, 0, ""},
  };
  for (const DashCase& c : cases) {
    EXPECT_EQ(writer->GetDashArray(OdString(c.linetype), c.scale, text), c.found) << c.linetype;
    EXPECT_EQ(text, c.text) << c.linetype;
  }
}

TEST(SvgShared, CompareClassesAndAttributeSets) {
  CompareFlags flags;
  ClearCompareFlags(flags);
  EXPECT_EQ(DRAWSVG::GetCompareClasses(flags), "");
  flags.Color = flags.Text = true;
  EXPECT_EQ(DRAWSVG::GetCompareClasses(flags), "cmpColor cmpText");

  BlockAttributeList list;
  EXPECT_EQ(list.AddAttribute("2F1", "as1", OdString(L" ROOM"), OdString(L"  101"), "at1", 1), 0);
  // A value of "." or an empty one is refused with 1 and leaves no attribute behind, which is why
  // the set below holds just ROOM and AREA.
  EXPECT_EQ(list.AddAttribute("2f1", "as9", OdString(L"NAME"), OdString(L"."), "at2", 1), 1);
  EXPECT_EQ(list.AddAttribute("2f1", "as9", OdString(L"NAME"), OdString(L""), "at2", 1), 1);
  EXPECT_EQ(list.AddAttribute("3A", "as2", OdString(L"ROOM"), OdString(L"102"), "at3", 1), 0);
  EXPECT_EQ(list.AddAttribute("2F1", "as1", OdString(L"AREA"), OdString(L"12"), "at4", 1), 0);
  // The set was created under "2F1", so finding it by "2f1" shows that handles are compared
  // without regard to case.
  const BlockAttributeSet* set = FindBlockAttributeSet(list, "2f1");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->SetId, "as1");
  ASSERT_EQ(set->Attributes.size(), 2u);
  EXPECT_EQ(set->Attributes[0].Tag.str(), L"ROOM");
  EXPECT_EQ(set->Attributes[0].Value.str(), L"101");
  EXPECT_EQ(FindBlockAttributeSet(list, "77"), nullptr);
  EXPECT_DOUBLE_EQ(TriangleArea(0, 0, 4, 0, 0, 3), 6.0);
  EXPECT_EQ(DoubleToString(0.5), "0.500000");
  EXPECT_EQ(LongDoubleToString(-2.0L), "-2.000000");
}

}  // namespace
