/*
 * Checks the start-up banner: the padding that centres a line in 75 columns, and the printed
 * result as a whole, which is rebuilt from the same notices and compared character by character.
 */
#include <gtest/gtest.h>

#include "tests/foundation/TestSupport.h"
#include "app/Banner.h"
#include "common/ProgramState.h"

namespace {

TEST(Banner, CenterPadRoundsDown) {
  // The padding is half the free width, rounded down: 1 free column gives 0, 2 give 1, 75 give 37.
  // A line over 75 gets none, and the 29-character product line gets 23.
  EXPECT_EQ(CenterPad(std::string(75, 'x')), "");
  EXPECT_EQ(CenterPad(std::string(74, 'x')), "");
  EXPECT_EQ(CenterPad(std::string(73, 'x')), " ");
  EXPECT_EQ(CenterPad(std::string(200, 'x')), "");
  EXPECT_EQ(CenterPad(""), std::string(37, ' '));
  EXPECT_EQ(CenterPad(ProductName + "  " + ProgramVersion), std::string(23, ' '));
}

class BannerPrint : public kvtest::PrinterTest {};

TEST_F(BannerPrint, LayoutAndSecondNotice) {
  EXPECT_EQ(ProgramVersion, "V25.11.152r");
  std::string out = kvtest::CaptureOut([] { PrintBanner(0); });
  std::string rule(75, '=');
  std::string expected = "\n" + rule + "\n" + std::string(23, ' ') + "Kestrelvane 2025  V25.11.152r\n";
  // The list of notices ends with a null pointer.
  for (const char* const* n = BannerNotices; *n; ++n) {
    ASSERT_LE(std::string(*n).size(), 75u);
    expected += CenterPad(*n) + *n + "\n";
  }
  EXPECT_EQ(out, expected + rule + "\n");
  std::string withSecond = kvtest::CaptureOut([] { PrintBanner(1); });
  EXPECT_EQ(withSecond,
            expected + CenterPad(BannerSecondNotice) + BannerSecondNotice + "\n" + rule + "\n");
  // The banner is not a general message: a second banner is printed in full.
  EXPECT_EQ(kvtest::CaptureOut([] { PrintBanner(0); }), out);
}

}  // namespace
