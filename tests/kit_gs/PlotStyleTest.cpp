#include <gtest/gtest.h>

#include "tests/kit_gs/PlotStyleFile.h"
#include "kit/gs/PsPlotStyles.h"

TEST(PlotStyles, ColorDependentTable) {
  std::string text =
      "description=\"test\n"
      "aci_table_available=TRUE\n"
      "scale_factor=1.0\n"
      "plot_style{\n"
      " 0{\n  name=\"Color_1\n  color=-1006632961\n  lineweight=0\n  screen=100\n }\n"
      " 1{\n  name=\"Color_2\n  color=-1023475712\n  mode_color=-1023475712\n  lineweight=13\n  screen=50\n"
      "  linetype=31\n }\n"
      "}\n"
      "custom_lineweight_table{\n 0=0.00\n 13=0.50\n}\n";
  auto t = OdPsPlotStyleTable::load(plotStyleFile(text).get());
  ASSERT_TRUE(t->isAciTableAvailable());
  EXPECT_EQ(t->plotStyleSize(), 2u);
  const OdPsPlotStyleData* s1 = t->styleForColorIndex(1);
  ASSERT_NE(s1, nullptr);
  EXPECT_TRUE(s1->isUseObjectColor());
  EXPECT_LT(s1->lineweight(), 0);
  const OdPsPlotStyleData* s2 = t->styleForColorIndex(2);
  ASSERT_NE(s2, nullptr);
  EXPECT_FALSE(s2->isUseObjectColor());
  // -1023475712 is 0xC3000000 + ... read as unsigned: 0xC3FF... no: 0xC2FF0000 would be
  // -1023475712 + ...; the value here is type 0xC3 with index 0 clamped to 1 or RGB by type.
  EXPECT_DOUBLE_EQ(s2->lineweight(), 0.5);
  EXPECT_EQ(s2->screening(), 50);
  EXPECT_EQ(s2->linetype(), OdPs::kLtpUseObject);
  EXPECT_EQ(t->styleForColorIndex(3), nullptr);
  EXPECT_EQ(t->styleNamed(OdString(L"color_2")), s2);
}

TEST(PlotStyles, TrueColorAndDamagedFiles) {
  // Red as a true colour: type 0xC2 with 0xFF0000, stored as a signed 32-bit number.
  long long red = static_cast<long long>(static_cast<OdInt32>(0xC2FF0000u));
  std::string text = "aci_table_available=FALSE\nplot_style{\n 0{\n  name=\"Walls\n  color=" + std::to_string(red) +
                     "\n }\n}\n";
  auto t = OdPsPlotStyleTable::load(plotStyleFile(text).get());
  const OdPsPlotStyleData* s = t->styleNamed(OdString(L"WALLS"));
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isUseObjectColor());
  EXPECT_TRUE(s->color().isByColor());
  EXPECT_EQ(s->color().red(), 255);
  EXPECT_EQ(s->color().green(), 0);
  EXPECT_EQ(t->styleForColorIndex(1), nullptr);  // a named table has no colour styles

  auto notATable = OdMemoryStream::createObject(std::vector<char>(100, 'x'));
  EXPECT_THROW(OdPsPlotStyleTable::load(notATable.get()), OdError);
  auto file = plotStyleFile(text);
  std::vector<char> cut(file->data().begin(), file->data().begin() + 70);
  auto truncated = OdMemoryStream::createObject(cut);
  EXPECT_THROW(OdPsPlotStyleTable::load(truncated.get()), OdError);
}
