// Settings of the run, coordinate text, layer-name standardization and line widths.
#include "tests/translate/TestWriter.h"

// DefineViewport returns 0 when it stores a viewport and 1 when it refuses one. Numbers must
// follow on without a repeat or a gap: after 1 and 2, a second 2 is refused and so is 4.
TEST_F(ModelTest, ViewportsAndSpaces) {
  TestWriter w;
  EXPECT_TRUE(w.SetCurrentSpace(0));
  EXPECT_FALSE(w.SetCurrentSpace(1));
  EXPECT_EQ(w.DefineViewport(1, 0.5, 0, 0, 10, 10), 0);
  // The corners are passed in reverse, (10, 10) before (0, 0). The later check that b.x is 10
  // means the larger corner is read back second.
  EXPECT_EQ(w.DefineViewport(2, 2.0, 10, 10, 0, 0), 0);
  EXPECT_EQ(w.DefineViewport(2, 1.0, 0, 0, 1, 1), 1);
  EXPECT_EQ(w.DefineViewport(4, 1.0, 0, 0, 1, 1), 1);
  EXPECT_EQ(w.Viewports.size(), 2u);
  // Start values that differ from both viewports, so a failed GetViewport that still wrote to
  // scale would be noticed.
  double scale = -7;
  OdGePoint2d a(-1, -1), b(-1, -1);
  EXPECT_EQ(w.GetViewport(0, scale, a, b), 1);
  EXPECT_EQ(w.GetViewport(3, scale, a, b), 1);
  EXPECT_EQ(scale, -7);
  EXPECT_EQ(w.GetViewport(2, scale, a, b), 0);
  EXPECT_EQ(scale, 2.0);
  EXPECT_EQ(b.x, 10);
  EXPECT_TRUE(w.SetCurrentSpace(2));
  EXPECT_EQ(w.GetCurrentSpace(), 2);
  w.ResetView();
  EXPECT_EQ(w.GetCurrentSpace(), 0);
  EXPECT_TRUE(w.Viewports.empty());
}

TEST_F(ModelTest, LineWidthScaleFactorNeedsExactlyOneViewport) {
  TestWriter w;
  w.LineWidthScaleFactor = 4.0;
  w.ViewportScales = {1, 2, 3};
  // With three viewport scales, argument 0 gets a neutral 1.0 but argument 1 gets the factor; once
  // a single scale is left, argument 0 gets the factor too.
  EXPECT_EQ(w.GetLineWidthScaleFactor(0), 1.0);
  EXPECT_EQ(w.GetLineWidthScaleFactor(1), 4.0);
  w.ViewportScales = {1};
  EXPECT_EQ(w.GetLineWidthScaleFactor(0), 4.0);
}

TEST_F(ModelTest, PageSizeRoundsUpFromOneHundredth) {
  struct Case {
    double w, h;
    long ew, eh;
  };
  // A fraction has to exceed about 0.01 before the size goes up: 594.005 stays 594, while 100.02
  // becomes 101. 1e300 does not fit a long, and converting it directly would be undefined, so a
  // limit just under the largest signed 64-bit value is expected.
  for (const Case& c : {Case{841.0, 594.005, 841, 594}, Case{841.5, 0.02, 842, 1}, Case{100.0, 100.005, 100, 100},
                        Case{100.02, 1e300, 101, 9200000000000000000L}}) {
    TestWriter w;
    double pw = 0, ph = 0;
    // The TestWriter constructor has already set a page of 1000 by 500, so the flag is cleared by
    // hand to reach the state without a page size.
    w.PageSizeSet = false;
    EXPECT_FALSE(w.GetPageSize(pw, ph));
    w.SetPageSize(c.w, c.h);
    EXPECT_EQ(w.GetPageWidth(), c.ew) << c.w;
    EXPECT_EQ(w.GetPageHeight(), c.eh) << c.h;
    EXPECT_TRUE(w.GetPageSize(pw, ph));
  }
}

TEST_F(ModelTest, UnitsAndEntityState) {
  TestWriter w;
  w.SetBlockUnits(7);
  EXPECT_EQ(w.GetBlockUnitsFormat(), "Kilometers");
  EXPECT_DOUBLE_EQ(w.BlockUnitsValue, 39370.1);
  w.SetBlockUnits(30);
  EXPECT_EQ(w.GetBlockUnitsFormat(), "");
  EXPECT_EQ(w.GetBlockUnitsValue(), 1.0);
  w.SetLinearUnitsFormat(0);
  EXPECT_EQ(w.GetLinearUnitsFormatName(), "");
  w.SetLinearUnitsFormat(4);
  EXPECT_EQ(w.GetLinearUnitsFormatName(), "Architectural");
  EXPECT_EQ(w.GetMeasurementName(), "English");

  w.SetCurrentLayerName(OdString());
  EXPECT_EQ(w.GetCurrentLayerName(), OdString("0"));
  EXPECT_EQ(w.CurrentLayerName, OdString("0"));

  // Leaving a hatch that was never entered must keep the depth at 0. At -1, the increment below
  // would only bring it back to 0.
  w.DecrementHatchDepth();
  EXPECT_EQ(w.HatchDepth, 0);
  w.IncrementHatchDepth();
  EXPECT_TRUE(w.IsInHatch());

  double area = -1;
  w.SetEntityArea(0x2AF, 12.5);  // list-area off: nothing is remembered
  EXPECT_FALSE(w.GetEntityArea("2AF", area));
  w.SetListArea(true);
  w.SetEntityArea(0x2AF, 12.5);
  EXPECT_TRUE(w.GetEntityArea("2af", area));
  EXPECT_EQ(area, 12.5);
  // An area of 0 withdraws the 12.5 remembered for this handle, so the next lookup fails.
  w.SetEntityArea(0x2AF, 0);
  EXPECT_FALSE(w.GetEntityArea("2AF", area));

  // The handle's hexadecimal digits in upper case, without leading zeros.
  const std::pair<std::uint64_t, const char*> handles[] = {
      {0x1F, "1F"}, {0, "0"}, {0xA, "A"}, {0x100, "100"}, {0xABCDEF0123456789ull, "ABCDEF0123456789"},
      {~std::uint64_t(0), "FFFFFFFFFFFFFFFF"}};
  for (const auto& [value, text] : handles) {
    w.SetCurrentEntityHandleFromId(value);
    EXPECT_EQ(w.CurrentEntityHandle, text);
  }
}

TEST_F(ModelTest, CoordinateTextForEveryPrecision) {
  struct Case {
    int decimals;
    double value;
    const char* text;
  };
  // Values are rounded to the given decimals, then trailing zeros after the point are dropped
  // together with a bare point. Zeros of the whole part stay (120 is not shortened to 12), and a
  // value that rounds to zero loses its minus sign.
  const Case cases[] = {
      {0, 120, "120"},       {0, 0, "0"},          {0, -3.6, "-4"},           {0, -0.4, "0"},
      {0, 10, "10"},         {1, 12.04, "12"},     {1, 120, "120"},           {1, 0.04, "0"},
      {1, -0.04, "0"},       {2, 12.5, "12.5"},    {2, 12, "12"},             {2, 120, "120"},
      {2, 0.05, "0.05"},     {2, -0.001, "0"},     {2, 100.5, "100.5"},       {2, 100, "100"},
      {3, 12.3456, "12.346"}, {3, 1234.5678, "1234.568"}, {3, 0.0005, "0.001"}, {4, 0.000123456, "0.0001"},
      {4, 123456, "123456"}, {4, 2.5, "2.5"},      {5, 1.000001, "1"},        {5, 3.14159265, "3.14159"},
      {6, 1e-7, "0"},        {6, -2.0000004, "-2"}, {6, 1234567.1234567, "1234567.123457"}};
  TestWriter w;
  for (const Case& c : cases) {
    w.SetCoordinateDecimals(c.decimals);
    EXPECT_STREQ(w.p2x(c.value), c.text) << c.decimals << " " << c.value;
    EXPECT_STREQ(w.p2y(c.value), c.text) << c.decimals << " " << c.value;
  }
  // One x and one y text are held at a time.
  w.SetCoordinateDecimals(2);
  const char* x = w.p2x(1.5);
  const char* y = w.p2y(2.5);
  EXPECT_STREQ(x, "1.5");
  EXPECT_STREQ(y, "2.5");
  EXPECT_STREQ(w.p2x(std::nan("")), "0");
  // Huge values are written whole: no buffer limits the text.
  const std::string big = w.p2x(1e300);
  // 10 to the power 300 is a 1 followed by 300 zeros, hence 301 digits. The nearest double lies
  // slightly above it, so the first digit is still 1.
  EXPECT_EQ(big.size(), 301u);
  EXPECT_EQ(big[0], '1');
}

TEST_F(ModelTest, LayerNameStandardization) {
  TestWriter w;
  w.Begin("V", " A (1) ", 1);
  w.Line(0, 0, 10, 10);
  double y = 20;
  for (const char* name : {"R&D", "#1", "Stra\xC3\x9F" "e", "A_B", "A__B", "A B", "A  B"}) {
    w.SetCurrentLayerName(OdCharMapper::utf8ToWide(std::string(name)));
    w.Line(0, y, 10, y);
    y += 10;
  }
  w.StandardizeLayerNames();
  std::vector<std::string> names;
  for (const LayerRecord& l : w.Model().CurrentView()->Layers) names.push_back(OdCharMapper::wideToUtf8(l.OutputName));
  // The outer spaces are trimmed first. A space or bracket then reads as a character reference
  // whose "&" has become "_and_": "A B" gives "A&#x20;B" and from that "A_and_#x20;B". A double
  // underscore shrinks to one.
  const std::vector<std::string> expected = {"A_and_#x20;_and_#x28;1_and_#x29;", "R_and_D", "_1", "StraSSe",
                                             "A_B", "A_B", "A_and_#x20;B", "A_and_#x20;_and_#x20;B"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(w.Model().CurrentView()->Layers.front().NarrowName, "A (1)");
  // A_B and A__B standardize alike: the name is listed once.
  EXPECT_EQ(w.StandardizedLayerNames.size(), 7u);
}

TEST_F(ModelTest, LineWidthClasses) {
  TestWriter w;
  w.Begin();
  // Four lines give two classes: the repeated 0.5 adds nothing, -1.0 is stored as 0.0, and the
  // last 0.5 finds the first class again.
  for (double width : {0.5, 0.5, -1.0, 0.5}) w.Line(0, 0, 10, width + 5, width);
  ASSERT_EQ(w.LineWidthList.size(), 2u);
  EXPECT_EQ(w.LineWidthList[0].Width, 0.5);
  EXPECT_EQ(w.LineWidthList[1].Width, 0.0);
  EXPECT_FALSE(w.LineWidthList[0].IsNormal);
  // The same width in another space is a class of its own.
  w.DefineViewport(1, 1, 0, 0, 1, 1);
  w.SetCurrentSpace(1);
  w.Line(0, 0, 20, 20, 0.5);
  EXPECT_EQ(w.LineWidthList.size(), 3u);
  // A new view starts a new list, and its first width counts even when it repeats the last one.
  w.ResetView();
  w.DefineView(OdString("Next"), 1);
  w.Line(0, 0, 30, 30, 0.5);
  ASSERT_EQ(w.LineWidthList.size(), 1u);

  // GetLineWidth returns an index into this list and accepts a small difference: 0.595 is 0.005
  // away from 0.6 and gives 1. 0.7 is too far from both widths and falls back to index 0.
  w.OutputLineWidths = {0.3, 0.6};
  EXPECT_EQ(w.GetLineWidth(0.305), 0);
  EXPECT_EQ(w.GetLineWidth(0.595), 1);
  EXPECT_EQ(w.GetLineWidth(0.7), 0);

  w.SetLineWidthScale(0.005);
  EXPECT_EQ(w.GetLineWidthScale(), 0.01);
  w.SetLineWidthScale(0.01);
  EXPECT_EQ(w.GetLineWidthScale(), 0.01);

  double pens[32];
  for (int i = 0; i < 32; ++i) pens[i] = i * 0.1;
  w.DefineDGNPenMap(pens);
  // The second map is all zeros and must change nothing. The entries read below still come from
  // the first one: pens[15] = 1.5 under key 211 and pens[14] = 1.4 under key 200.
  double other[32] = {};
  w.DefineDGNPenMap(other);
  EXPECT_DOUBLE_EQ(w.DgnPenMap[211], 1.5);
  EXPECT_DOUBLE_EQ(w.DgnPenMap[200], 1.4);
  EXPECT_EQ(w.DgnPenMap.size(), 14u);
}
