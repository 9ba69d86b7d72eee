// The colour table: index colours, grey ramps, true colours, palettes and the colour texts.
#include "tests/translate/TestWriter.h"

// Checks how a requested colour becomes an entry of the colour table and how that entry becomes
// output text. SetColor resolves grey ramps, paper and ink, and contrast into CurrentColorIndex,
// while the index asked for is kept apart and read through GetStoredColorIndex. TestWriter appends
// colours that the table lacks, whereas a plain TRANS_BASE2 settles for the nearest entry, so some
// tests use both. The last test drives ColorTable alone, without a writer.
TEST_F(ModelTest, GreyRampsAppendOrTakeTheNearestColour) {
  TestWriter writer;  // a writer appends colours the table lacks
  writer.SetSwapBlackWhite(true);
  // The starting table has 16 entries, 0 to 15, so the first appended colour gets index 16.
  EXPECT_EQ(writer.SetColor(252), 16);
  EXPECT_EQ(writer.CurrentColorIndex, 16);
  EXPECT_EQ(writer.Colors().Entry(16), (ColorTableEntry{132, 132, 132}));

  TRANS_BASE2 base;  // the base class takes the nearest entry
  base.SetSwapBlackWhite(true);
  EXPECT_EQ(base.SetColor(252), 9);
  EXPECT_EQ(base.CurrentColorIndex, 9);

  TestWriter plain;
  plain.SwapBlackWhite = false;
  const int index = plain.SetColor(255);
  EXPECT_EQ(plain.Colors().Entry(index), (ColorTableEntry{179, 179, 179}));
}

TEST_F(ModelTest, FindColorIndex) {
  TRANS_BASE2 base;
  EXPECT_EQ(base.FindColorIndex(250, 10, 10), 1);  // (255,0,0) is nearer than (128,0,0)
  TestWriter w;
  EXPECT_EQ(w.FindColorIndex(255, 0, 0), 1);
  w.SetColorTableEntry(20, 9, 9, 9);  // beyond the table: appended at 16
  EXPECT_EQ(w.Colors().Size(), 17);
  // A negative index also returns 1 but stores nothing: the next new colour below still lands at
  // 17.
  EXPECT_EQ(w.SetColorTableEntry(-1, 1, 1, 1), 1);
  EXPECT_EQ(w.SetColorTableEntry(3, 1, 2, 3), 0);
  w.SetColorTableEntry(5, 1, 2, 3);
  EXPECT_EQ(w.FindColorIndex(1, 2, 3), 3);  // the lower of two equal entries
  EXPECT_EQ(w.FindColorIndex(10, 20, 30), 17);
  // Looking up a missing colour changes state, since the appended entry also becomes the current
  // one.
  EXPECT_EQ(w.CurrentColorIndex, 17);
}

TEST_F(ModelTest, ContrastColourDoesNotLoop) {
  TRANS_BASE2 base;  // entry 7 is white; black is entry 0
  base.Drawn.FillOverridden = true;
  base.SetColor(7);
  EXPECT_EQ(base.CurrentColorIndex, 0);
  TestWriter w;
  // Entry 7 is now black and entry 0 almost black, so neither of the usual contrast partners is
  // white. The colour must still resolve to white.
  w.SetColorTableEntry(7, 0, 0, 0);
  w.SetColorTableEntry(0, 1, 1, 1);
  w.Drawn.FillOverridden = true;
  w.SetColor(3);
  EXPECT_EQ(w.Colors().Entry(w.CurrentColorIndex), (ColorTableEntry{255, 255, 255}));
}

TEST_F(ModelTest, StoredColourIsTheOneAskedFor) {
  TestWriter w;
  EXPECT_EQ(w.GetStoredColorIndex(), 7);
  w.SetColor(3);
  w.GetColorIndex(10, 20, 30);  // appended and made current on the way, not asked for
  EXPECT_EQ(w.GetStoredColorIndex(), 3);
  w.SetColor(252);  // resolved through the grey ramp to an appended entry
  EXPECT_EQ(w.GetStoredColorIndex(), 252);
  EXPECT_NE(w.CurrentColorIndex, 252);
  const int grey = w.CurrentColorIndex;
  w.SetColor(5);
  // Restoring a colour goes through the requested index. For 252 this runs the grey ramp again and
  // must arrive at the same entry as before.
  w.SetColor(w.GetStoredColorIndex());
  EXPECT_EQ(w.CurrentColorIndex, 5);
  w.SetColor(252);
  w.SetColor(w.GetStoredColorIndex());
  EXPECT_EQ(w.CurrentColorIndex, grey);
}

TEST_F(ModelTest, Palettes) {
  TestWriter w;
  w.SetInputType(FileFormat::Dwf);
  EXPECT_EQ(w.Colors().Size(), 256);
  EXPECT_EQ(w.Colors().PaperIndex(), 225);
  EXPECT_EQ(w.Colors().InkIndex(), 0);
  EXPECT_EQ(w.CurrentColorIndex, 0);
  EXPECT_EQ(w.Colors().Entry(11), (ColorTableEntry{0, 0, 51}));
  EXPECT_EQ(w.Colors().Entry(46), (ColorTableEntry{51, 0, 0}));
  EXPECT_EQ(w.Colors().Entry(229), (ColorTableEntry{40, 40, 40}));
  // Asking for the paper entry itself gives the ink, so the drawing stays visible on the page.
  // Index 255 goes the other way: it becomes the paper entry and sets PaperSubstituted, which the
  // polyline below records as WhiteSubstituted.
  w.SetColor(225);
  EXPECT_EQ(w.CurrentColorIndex, 0);
  w.SetColor(255);
  EXPECT_EQ(w.CurrentColorIndex, 225);
  EXPECT_TRUE(w.PaperSubstituted);
  w.SetColor(251);
  EXPECT_EQ(w.CurrentColorIndex, 251);
  w.Begin();
  w.SetColor(255);
  w.Polyline({{0, 0}, {1, 0}, {1, 1}});
  EXPECT_TRUE(w.Model().CurrentColorGroup()->Polylines.back().WhiteSubstituted);

  TestWriter grey;
  // Background 254 is neither white nor black, so no entry is picked as paper or ink and both stay
  // at -1. The text functions must still give an answer for that index.
  grey.SetBackground(254);
  grey.SetPalette(std::vector<std::uint32_t>{0x000000, 0xFFFFFF, 0x0000FF});
  EXPECT_EQ(grey.Colors().PaperIndex(), -1);
  EXPECT_EQ(grey.CurrentColorIndex, -1);
  EXPECT_EQ(grey.GetHexColorOfIndex(-1), "#FFF");
  EXPECT_EQ(grey.GetColorName(-1, false), "black");
  EXPECT_EQ(grey.Colors().Entry(2), (ColorTableEntry{255, 0, 0}));  // red in the low byte

  TestWriter black;
  black.SetBackground(0);
  black.SetPalette(std::vector<std::uint32_t>{0x000000, 0xFFFFFF});
  EXPECT_EQ(black.Colors().InkIndex(), 1);
  EXPECT_EQ(black.Colors().PaperIndex(), 0);
}

TEST_F(ModelTest, SwapBlackWhiteOncePerWriter) {
  TestWriter w;
  w.SetSwapBlackWhite(true);
  EXPECT_EQ(w.Colors().Entry(0), (ColorTableEntry{0, 0, 0}));
  w.SetSwapBlackWhite(false);
  EXPECT_EQ(w.Colors().Entry(0), (ColorTableEntry{255, 255, 255}));
  // Setting the same value again must not exchange the entries once more; a plain toggle would
  // turn entry 0 back to black here.
  w.SetSwapBlackWhite(false);
  EXPECT_EQ(w.Colors().Entry(0), (ColorTableEntry{255, 255, 255}));
}

TEST_F(ModelTest, ColourTexts) {
  TestWriter w;
  EXPECT_EQ(w.GetHexColor(18, 52, 86), "#123456");
  // The last component is 0F, so all six digits are needed, while 255,0,0 shortens to #F00. A
  // negative component makes the whole colour black.
  EXPECT_EQ(w.GetHexColor(0, 0, 15), "#00000F");
  EXPECT_EQ(w.GetHexColor(255, 0, 0), "#F00");
  EXPECT_EQ(w.GetHexColor(-1, 0, 0), "#000");
  EXPECT_EQ(w.GetHexColorOfIndex(1), "#F00");
  EXPECT_EQ(w.GetHexColorOfIndex(255), "#000");  // beyond the table on a white page
  EXPECT_EQ(w.GetColorName(12, false), "rgb(128,0,0)");
  EXPECT_EQ(w.GetColorName(3, false), "yellow");
  EXPECT_EQ(w.GetColorName(254, true), "grey");
  ColorRecord rgb;
  rgb.SetRgb(1, 2, 3);
  EXPECT_EQ(w.GetHexColorOfRecord(rgb), "#010203");
  EXPECT_EQ(w.GetHexColorOfRecord(ColorRecord(5)), "#F0F");
  w.SetMonochrome(1);
  EXPECT_EQ(w.GetColorName(1, false), "black");
  EXPECT_EQ(w.GetHexColorOfIndex(1), "#000");
  EXPECT_EQ(w.GetHexColor(255, 255, 255), "#000");
  w.SetMonochrome(0);
}

TEST_F(ModelTest, TrueColourLayerIds) {
  TestWriter w;
  ColorRecord orange, green;
  orange.SetRgb(255, 136, 0);
  green.SetRgb(0, 255, 0);
  w.SetLayerColor(orange);
  w.SetLayerColor(green);
  // The repeated orange keeps its id and the indexed colour gets none, so two ids remain, numbered
  // from 1000 in order of first use.
  w.SetLayerColor(orange);
  w.SetLayerColor(ColorRecord(3));
  ASSERT_EQ(w.Colors().LayerColorIds().size(), 2u);
  // The key must be spelled as it was stored, without '#': orange keeps six digits although they
  // pair up, while green is stored in the short form.
  EXPECT_EQ(w.Colors().LayerColorId("FF8800"), 1000);
  EXPECT_EQ(w.Colors().LayerColorId("0F0"), 1001);
  EXPECT_EQ(w.CurrentLayerColor.ColorIndex, 3);
}

// The table on its own: look-ups see only the defined entries, palettes fix paper and ink by the
// page, entries set past the end are appended.
TEST(ColorTableTest, LookUpsAndPalettes) {
  ColorTable table;
  EXPECT_EQ(table.Size(), 16);
  EXPECT_EQ(table.DefinedCount(), 16);
  struct Case {
    ColorTableEntry Wanted;
    // Index of an equal entry, or -1 when the table has none; Nearest is an entry's index in each
    // case listed.
    int Exact;
    int Nearest;
  };
  const Case cases[] = {
      {{255, 0, 0}, 1, 1},        {{250, 10, 10}, -1, 1},  {{130, 130, 130}, -1, 9},
      {{0, 0, 0}, 0, 0},          {{1, 1, 1}, -1, 0},      {{200, 200, 200}, -1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Wanted.Red) + "," + std::to_string(c.Wanted.Green));
    EXPECT_EQ(table.FindExact(c.Wanted), c.Exact);
    EXPECT_EQ(table.FindNearest(c.Wanted), c.Nearest);
  }
  EXPECT_EQ(table.SetEntry(40, 9, 9, 9), 1);  // past the end: appended at 16
  EXPECT_EQ(table.Entry(16), (ColorTableEntry{9, 9, 9}));
  EXPECT_EQ(table.SetEntry(-1, 1, 1, 1), 1);
  EXPECT_EQ(table.Size(), 17);
  // Entries 0 to 16 exist by now, so 17 is the first index out of range.
  EXPECT_THROW(table.Entry(17), std::out_of_range);

  struct PaletteCase {
    int Background;
    int Sheet;
    int Ink;
    int Paper;
    ColorTableEntry Entry9;
  };
  // Red sits in the low byte, so 0x0000FF is red and the last colour, entry 9, is green. Black
  // occurs at 2 and again from 3 to 8; the ink or paper index is the lowest of them.
  const std::vector<std::uint32_t> colors = {0x0000FF, 0xFFFFFF, 0x000000, 0, 0, 0, 0, 0, 0, 0x00FF00};
  // A white page (255) makes entry 1 the paper and black entry 2 the ink, a black page (0) swaps
  // them, and 254 gives neither. Sheets 3 and 4 turn entry 9 from green to black.
  const PaletteCase palettes[] = {
      {255, 0, 2, 1, {0, 255, 0}},
      {0, 0, 1, 2, {0, 255, 0}},
      {254, 0, -1, -1, {0, 255, 0}},
      {255, 3, 2, 1, {0, 0, 0}},
      {255, 4, 2, 1, {0, 0, 0}},
  };
  for (const PaletteCase& c : palettes) {
    SCOPED_TRACE(std::to_string(c.Background) + "/" + std::to_string(c.Sheet));
    ColorTable t;
    t.SetBackground(c.Background);
    t.LoadPalette(colors, c.Sheet);
    EXPECT_TRUE(t.IsPalette());
    EXPECT_EQ(t.InkIndex(), c.Ink);
    EXPECT_EQ(t.PaperIndex(), c.Paper);
    EXPECT_EQ(t.Entry(0), (ColorTableEntry{255, 0, 0}));
    EXPECT_EQ(t.Entry(9), c.Entry9);
    EXPECT_EQ(t.DefinedCount(), 10);
  }
}
