/*
 * Centres a text by writing half of the rule's unused width as blanks before it, and sends the
 * banner line by line to standard output.
 */
#include "app/Banner.h"

#include "common/ProgramState.h"
#include "log/Messages.h"

std::string CenterPad(const std::string& text) {
  if (text.size() >= BannerRule.size()) return std::string();
  // A 44-character notice gets (75 - 44) / 2 = 15 blanks; an odd remainder rounds down.
  return BannerBlanks.substr(0, (BannerRule.size() - text.size()) / 2);
}

namespace {
void WriteCentred(const std::string& text) { WriteStdoutLine(CenterPad(text) + text); }
}  // namespace

void PrintBanner(int includeSecondNotice) {
  WriteStdoutLine("");
  WriteStdoutLine(BannerRule);
  WriteCentred(ProductName + "  " + ProgramVersion);
  for (const char* const* notice = BannerNotices; *notice; ++notice) WriteCentred(*notice);
  if (includeSecondNotice) WriteCentred(BannerSecondNotice);
  WriteStdoutLine(BannerRule);
}
