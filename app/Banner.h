// The start-up banner and the self-test drawing.
#pragma once

#include <string>

// 75 "=" characters: the rule above and below the banner, and the width texts are centred on.
inline const std::string BannerRule(75, '=');
// 100 blanks, from which the blanks before a centred text are taken.
inline const std::string BannerBlanks(100, ' ');
// The notice lines under the product line; the second one is shown only on request.
inline constexpr const char* BannerNotices[] = {
    "Drawing conversion for the Planwright viewer",
    "Copyright (c) Kestrelvane. All rights reserved.",
    nullptr,
};
inline constexpr const char* BannerSecondNotice = "Licensed for unattended server use";

// The blanks to write before a text so that it is centred on the rule (none when the text is
// as long as the rule or longer).
std::string CenterPad(const std::string& text);

// Writes the banner to standard output; includeSecondNotice adds the second notice line.
void PrintBanner(int includeSecondNotice);
