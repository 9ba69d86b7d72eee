// The extents report writer on views built in code: the text form of multiline texts, escaped
// view names, views without raster values, and the picture marks.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <FreeImage.h>

#include <filesystem>
#include <memory>

#include "writers/DRAWEXTENTS.h"
#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "tests/foundation/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(ExtentsText, MultilineTextForms) {
  const std::vector<std::pair<std::wstring, std::string>> cases = {
      {L"{abc}", "abc"},
      {L"a\\b", "a\\\\b"},
      {L"\u00E9", "\\\\u00E9"},
      {L"a\tb", "a&#x9;b"},
      {L"a\nb", "a\\\\Pb"},
      {L"a\\nb", "a\\\\Pb"},
      {L"{", ""},
      {L"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(DRAWEXTENTS::FormatExtentsText(OdString(in)), out) << OdStringToUtf8(OdString(in));
}

TEST(ExtentsText, ReportOfViewsBuiltInCode) {
  std::string pattern = (fs::temp_directory_path() / "kvext-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Copied only after mkdtemp has replaced the X characters inside pattern; an earlier copy would
  // name a folder that does not exist.
  const std::string dir = pattern;
  auto writer = std::make_unique<DRAWEXTENTS>();
  // The name is given with .txt, but the report is read from r.extents below: FixOutputName has to
  // change the extension before SetOutputFile receives the name.
  OdString name(Utf8ToOdString(dir + "/r.txt"));
  writer->FixOutputName(name);
  writer->SetOutputFile(name);
  ASSERT_EQ(writer->BeginOutput(), 0);

  // A layout whose name needs escaping, and a view of no width.
  ViewRecord& plan = writer->EditModel().AddView(OdString(L"Plan \"A\"\\1"), 3, 0);
  plan.SavedExtents.Set(0, 0, 100, 50);
  plan.SavedExtentsValid = true;
  ViewRecord& flat = writer->EditModel().AddView(OdString(L"Flat"), 3, 0);
  flat.SavedExtents.Set(10, 0, 10, 50);
  flat.SavedExtentsValid = true;
  ASSERT_EQ(writer->OutputDrawing(true), 0);

  const std::string text = kvtest::ReadFile(dir + "/r.extents");
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  ASSERT_FALSE(doc.HasParseError()) << text;
  ASSERT_TRUE(doc["Views"].IsArray());
  ASSERT_EQ(doc["Views"].Size(), 2u);
  EXPECT_STREQ(doc["Views"][0]["View_Name"].GetString(), "Plan \"A\"\\1");
  // The view is 100 wide and 50 high. 2500 / 100 gives the Scale_X of 25, and 2500 / 50 the
  // Scale_Y of 50. The report holds these numbers as JSON strings, hence GetString.
  EXPECT_STREQ(doc["Views"][0]["Raster_Width"].GetString(), "2500");
  EXPECT_STREQ(doc["Views"][0]["Scale_X"].GetString(), "25");
  EXPECT_STREQ(doc["Views"][0]["Scale_Y"].GetString(), "50");
  // The second view runs from x = 10 to x = 10. A width of zero allows no scale, so the members
  // are left out instead of holding a zero or an infinite value.
  EXPECT_FALSE(doc["Views"][1].HasMember("Raster_Width"));
  EXPECT_FALSE(doc["Views"][1].HasMember("Scale_X"));
  writer.reset();
  fs::remove_all(dir);
}

TEST(ExtentsText, PictureNamesComeFromTheFinalExtensionOnly) {
  std::string pattern = (fs::temp_directory_path() / "kvext-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // The folder itself ends in .extents. A name cut at the first ".extents" would lead to plans.png
  // beside the folder instead of r.png inside it, which the last check rules out.
  const std::string dir = pattern + "/plans.extents";
  fs::create_directories(dir);
  FIBITMAP* white = FreeImage_Allocate(8, 8, 24);
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, white, (dir + "/r.png").c_str(), 0));
  FreeImage_Unload(white);
  auto writer = std::make_unique<DRAWEXTENTS>();
  OdString name(Utf8ToOdString(dir + "/r.extents"));
  writer->FixOutputName(name);
  writer->SetOutputFile(name);
  ASSERT_EQ(writer->BeginOutput(), 0);
  ViewRecord& model = writer->EditModel().AddView(OdString(L"ModelSpace"), 1, 0);
  model.SavedExtents.Set(0, 0, 100, 50);
  model.SavedExtentsValid = true;
  ASSERT_EQ(writer->OutputDrawing(true), 0);
  EXPECT_TRUE(fs::exists(dir + "/r.extents"));
  EXPECT_TRUE(fs::exists(dir + "/r_new.png"));
  EXPECT_FALSE(fs::exists(pattern + "/plans.png"));
  writer.reset();
  fs::remove_all(pattern);
}

TEST(ExtentsText, PictureMarks) {
  FIBITMAP* picture = FreeImage_Allocate(20, 20, 24);
  DRAWEXTENTS::DrawDottedBox(picture, 2, 2, 6, 5, 50, 200, 50);
  DRAWEXTENTS::DrawDashedLine(picture, 0, 10, 8, 14, 255, 0, 0);
  // Points outside the picture are left out.
  DRAWEXTENTS::DrawDashedLine(picture, -30, 19, 40, 19, 255, 0, 0);
  // The colour starts at zero, so a pixel that cannot be read counts as not green. The box colour
  // is the only one here with a green value of 200.
  auto green = [&](unsigned x, unsigned y) {
    RGBQUAD c{};
    FreeImage_GetPixelColor(picture, x, y, &c);
    return c.rgbGreen == 200;
  };
  auto red = [&](unsigned x, unsigned y) {
    RGBQUAD c{};
    FreeImage_GetPixelColor(picture, x, y, &c);
    return c.rgbRed == 255 && c.rgbGreen == 0;
  };
  // Column x1 from y1 up: on, off, on, off; the switch goes on into column x2.
  EXPECT_TRUE(green(2, 2));
  EXPECT_FALSE(green(2, 3));
  EXPECT_TRUE(green(2, 4));
  EXPECT_FALSE(green(2, 5));
  EXPECT_TRUE(green(6, 2));
  // The line: x from 0 to 8, y from 10.5 by 0.5 per step.
  EXPECT_TRUE(red(0, 10));
  // The row is the whole part of y: x = 1 gives 11.0, row 11, and falls on a gap; x = 2 gives
  // 11.5, still row 11, and is drawn; x = 8 gives 14.5, row 14, and is drawn as an even step.
  EXPECT_FALSE(red(1, 11));
  EXPECT_TRUE(red(2, 11));
  EXPECT_TRUE(red(8, 14));
  FreeImage_Unload(picture);
}

}  // namespace
