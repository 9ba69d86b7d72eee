// Helpers of the text tests: sample paths, a synthetic SHX font, and running ezdxf.
#pragma once

#include <string>
#include <vector>

#include "kit/gi/GiTextStyle.h"
#include "kit/text/OdShxFont.h"
#include "kit/kernel/OdString.h"
#include "tests/support/TestEnvironment.h"

// The samples folder (kvtest::SamplesDir()).
std::string samplesDir();
// A file of the installed DejaVu fonts (fonts-dejavu-core), or empty.
std::string dejaVuFont(const char* fileName);

// Builds an "AutoCAD-86 shapes 1.0" text font: a header (above, below, mode) and shapes given
// as (number, definition bytes without the name and without the final 0).
std::vector<unsigned char> makeShapesFont(int above, int below, int mode,
                                          const std::vector<std::pair<int, std::vector<int>>>& shapes);
// Builds an "AutoCAD-86 bigfont 1.0" font with lead-byte ranges.
std::vector<unsigned char> makeBigFont(int above, const std::vector<std::pair<int, int>>& leadRanges,
                                       const std::vector<std::pair<int, std::vector<int>>>& shapes);
// Writes bytes to a fresh temporary file and returns its path.
std::string writeTempFile(const std::string& name, const std::vector<unsigned char>& bytes);

// Whether Arial, Times New Roman and Courier New, or fonts with their metrics (Liberation Sans,
// Serif and Mono of fonts-liberation2), are installed: the texts of most drawings are laid out
// in them.
bool haveWindowsFontMetrics();
// Whether /usr/bin/python3 can import ezdxf.
bool haveEzdxf();
// Runs /usr/bin/python3 with a script and arguments; returns its standard output ("" on failure).
std::string runPython(const std::string& script, const std::vector<std::string>& args);

// A text font with capitals 6 units high and descenders 2 deep: "A" is a 4 x 6 box in a cell 6
// wide, "g" a stroke from 2 below the baseline to 4 above it, " " and "?" are blanks 6 wide.
OdShxFontPtr boxFont();
// A style that draws with boxFont().
OdGiTextStyle boxStyle();
