// Numbers read from the text of data files: the whole text (blanks, tabs and line ends around
// it aside) must be the number, so that a heading or a word is told apart from a value.
#pragma once

#include <string>

// A decimal integer with an optional sign that fits 32 bits.
bool ParseWholeInt(const std::string& text, int& value);
// A finite decimal number (optional sign, fraction and exponent).
bool ParseWholeDouble(const std::string& text, double& value);
