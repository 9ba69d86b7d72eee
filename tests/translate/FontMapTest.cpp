// The font map file, the stroke fonts and the list of unmapped fonts.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/translate/TestWriter.h"
#include "translate/FontMap.h"

namespace {

// Checks the font map from the file text to the fonts of recorded texts. A map file is written
// first, then read by a TestWriter as it is constructed or by a FontMap of its own, and the
// entries, stroke fonts and lookups are compared with the text below. The later tests cover the
// list of unmapped fonts, which the writer saves when it is destroyed, so they put the writer in
// an inner block before they read the file.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Gives ten entries and two stroke fonts: the second "arial" line and the line without an arrow
// add nothing, "Arial" and "arial" are separate keys, and the bracket lines switch between the
// sections in any letter case.
const char* const MapText =
    "  romans ==> simplex\n"
    "txt ==> arial @ 0.8\n"
    "Arial ==> verdana\n"
    "arial ==> tahoma\n"
    "arial ==> second\n"
    "big ==> huge @ 0.8,1.2\n"
    "comma ==> c @,2\n"
    "half ==> h @ 0.5,\n"
    "empty ==> e @\n"
    "this line has no arrow\n"
    "bold ==> arialbd\r\n"
    "[STROKE] the rest is ignored\n"
    "Romans.shx\n"
    "# a comment becomes a stroke font\n"
    "[Map]\n"
    "late ==> early\n";

}  // namespace

TEST_F(ModelTest, FontMapFile) {
  WriteFile(ProgramFolder + "kv_font_map.txt", MapText);
  TestWriter w;
  ASSERT_EQ(w.Fonts.Entries().size(), 10u);
  // at() throws for a key that is missing, so a lost entry fails the test at once.
  auto entry = [&](const char* key) { return w.Fonts.Entries().at(OdString(key)); };
  EXPECT_EQ(entry("romans").MappedFont, OdString("simplex"));
  EXPECT_EQ(entry("txt").XFactor, 0.8);
  // A single factor holds for both directions. With a comma, a missing first factor is 1 ("@,2"
  // gives 1 and 2) and a missing second one repeats the first ("@ 0.5," gives 0.5 twice).
  EXPECT_EQ(entry("txt").YFactor, 0.8);
  EXPECT_EQ(entry("big").YFactor, 1.2);
  EXPECT_EQ(entry("comma").XFactor, 1.0);
  EXPECT_EQ(entry("comma").YFactor, 2.0);
  EXPECT_EQ(entry("half").YFactor, 0.5);
  EXPECT_EQ(entry("empty").XFactor, 1.0);
  EXPECT_EQ(entry("arial").MappedFont, OdString("tahoma"));  // the first line of a name counts
  EXPECT_EQ(entry("late").MappedFont, OdString("early"));
  ASSERT_EQ(w.Fonts.StrokeFonts().size(), 2u);
  // Stroke fonts are held in lower case; the file has "Romans.shx".
  EXPECT_EQ(w.Fonts.StrokeFonts()[0], OdString("romans.shx"));

  OdString mapped;
  double x = 0, y = 0;
  EXPECT_TRUE(w.GetMappedFont(OdString("ARIAL"), OdString(), mapped, x, y));
  EXPECT_EQ(mapped, OdString("verdana"));  // key order: "Arial" before "arial"
  // The second name is tried when the first has no entry.
  EXPECT_TRUE(w.GetMappedFont(OdString("none"), OdString("BIG"), mapped, x, y));
  EXPECT_EQ(y, 1.2);
  EXPECT_FALSE(w.GetMappedFont(OdString("none"), OdString(), mapped, x, y));

  // The folder and letter case are ignored, but the extension counts.
  EXPECT_TRUE(w.DoStrokeFont(OdString("/fonts/ROMANS.SHX")));
  EXPECT_FALSE(w.DoStrokeFont(OdString("/fonts/romans")));
  EXPECT_FALSE(w.DoStrokeFont(OdString("  ")));
}

TEST(FontMapFile, ReadFromAnyPathAndFoundAsWritten) {
  const std::string path = ::testing::TempDir() + "font_map_of_its_own.txt";
  WriteFile(path, MapText);
  FontMap map;
  map.Read(path);
  ASSERT_NE(map.Find(OdString("Arial")), nullptr);
  EXPECT_EQ(map.Find(OdString("Arial"))->MappedFont, OdString("verdana"));
  EXPECT_EQ(map.Find(OdString("ARIAL")), nullptr) << "Find takes the name as it is held";
  OdString mapped;
  double x = 0, y = 0;
  EXPECT_TRUE(map.Lookup(OdString("ARIAL"), OdString(), mapped, x, y)) << "Lookup ignores letter case";
  EXPECT_TRUE(map.IsStrokeFont(OdString("romans.shx")));
  // A file that is not there leaves what was read.
  map.Read(path + ".missing");
  EXPECT_EQ(map.Entries().size(), 10u);
  map.Clear();
  EXPECT_TRUE(map.Entries().empty());
  EXPECT_TRUE(map.StrokeFonts().empty());
  // This test has no fixture folder, so it removes its own file.
  std::remove(path.c_str());
}

TEST_F(ModelTest, TextIntakeUsesTheFontMap) {
  WriteFile(ProgramFolder + "kv_font_map.txt", MapText);
  TestWriter w;
  w.SetDefaultFont(OdAnsiString("ARIAL"));
  w.Begin();
  w.Text("mapped", 0, 0, 2.5, "ROMANS");  // looked up lower-cased
  w.Text("bold", 0, 10, 2.5, "bold");     // a mapped name ending in "bd" makes the text bold
  w.Text("lower-case key", 0, 20, 2.5, "Arial");
  w.Text("unmapped", 0, 30, 2.5, "Courier");
  auto& groups = w.Model().CurrentColorGroup()->FontGroups;
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].FontName, "simplex");
  // "bold" maps to "arialbd"; the ending is cut off and kept as the Bold flag.
  EXPECT_EQ(groups[1].FontName, "arial");
  EXPECT_TRUE(groups[1].Texts[0].Bold);
  // The name is lower-cased before the search, so the "arial" entry is used and not "Arial ==>
  // verdana".
  EXPECT_EQ(groups[2].FontName, "tahoma");
  // A font without an entry keeps its name, although a default font is set.
  EXPECT_EQ(groups[3].FontName, "Courier");
}

TEST_F(ModelTest, UnmappedFontsList) {
  const std::string path = ProgramFolder + "kv_unmapped_fonts.txt";
  {
    TestWriter w;
  }
  EXPECT_EQ(ReadFile(path), "No unmapped fonts in CAD file\n");

  WriteFile(path, "old.shx\n\n  spaced  \nold.shx\n" + std::string(300, 'x') + "\n");
  Options.CleanMode = false;
  {
    TestWriter w;
    w.UseRunOptions(Options);
    // The blank line and the repeat are dropped and "spaced" is trimmed; the 300 letters count as
    // two names, 255 and 45 long.
    EXPECT_EQ(w.Fonts.UnmappedFonts().size(), 4u);  // a long line arrives in pieces of 255
    w.Fonts.NoteUnmappedFont(OdString(L"caf\u00e9"));
  }
  const std::string written = ReadFile(path);
  EXPECT_NE(written.find("old.shx\nspaced\n"), std::string::npos);
  EXPECT_NE(written.find("caf\xC3\xA9\n"), std::string::npos);
  // No temporary file is left beside the list.
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(Folder)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);

  Options.CleanMode = true;  // the list of earlier runs is not read; this run's list replaces it
  {
    TestWriter w;
    w.UseRunOptions(Options);
    EXPECT_TRUE(w.Fonts.UnmappedFonts().isEmpty());
  }
  EXPECT_EQ(ReadFile(path), "No unmapped fonts in CAD file\n");
}

TEST_F(ModelTest, UnwritableUnmappedFontsListIsNoFailure) {
  ProgramFolder = "/nonexistent-folder/";
  TestWriter w;
  // The list is written as the writer is destroyed at the end of the test; the test passes if that
  // neither throws nor crashes.
  w.Fonts.NoteUnmappedFont(OdString("x"));
}
