// The start-up banner and the self-test drawing.
#pragma once

#include <string>

// 75 "=" characters: the rule above and below the banner, and the width texts are centred on.
extern const std::string BannerRule;
// 100 blanks, from which the blanks before a centred text are taken.
extern const std::string BannerBlanks;
// The notice lines under the product line; the second one is shown only on request.
extern const char* const BannerNotices[];
extern const char* const BannerSecondNotice;

// The blanks to write before a text so that it is centred on the rule (none when the text is
// as long as the rule or longer).
std::string CenterPad(const std::string& text);

// Writes the banner to standard output; includeSecondNotice adds the second notice line.
void PrintBanner(int includeSecondNotice);
