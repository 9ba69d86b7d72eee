// Names, extensions and number text: the UTF-8 form of kit strings, the pieces of file names,
// number tests, list splitting and membership, and random characters for identifiers.
#pragma once

#include <list>
#include <string>

#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// The character set of random text: letters first, then digits.
inline constexpr char RandomCharacterSet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The text as UTF-8 ("?" for a value above U+10FFFF).
std::string OdStringToUtf8(const OdString& text);

// File names. An escape "\U+XXXX" or "\uXXXX" inside a name never counts as a separator.
OdString GetExtension(const OdString& name);
OdString GetBaseName(const OdString& name);
int FindLastSeparator(const OdString& text);
int FindLastSeparator(const std::string& text);
const char* FindLastSeparator(const char* text);
bool DetectSeparator(const OdString& text, char& separator);
bool DetectSeparator(const char* text, char& separator);
// A layout or view name as part of a file name: every character outside 32..126, every "/",
// "\" and ":", and a leading "." become "_u" and four upper-case hexadecimal digits, so that
// the part can neither leave the output folder nor hide the file; a "_" before "u" is escaped
// too, so that different names give different parts. A part longer than 120 characters keeps
// its first 100 and "_h" with a 64-bit hash of the whole.
OdString EscapeFileNamePart(const OdString& name);

// Number text.
bool IsNumber(const std::string& text);
bool IsDigits(const std::string& text);
int ToInt(const std::string& text);
std::string FormatInt(int value, int width, char fill);
std::string ToHex4(int value);

// Text and lists.
void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement);
int SplitListReverse(OdString text, OdStringArray& pieces, bool upperCase);
bool ListContains(const std::list<int>& list, int value);
bool ListContains(const std::list<double>& list, double value);
bool ListContains(const std::list<std::string>& list, const std::string& value);
std::string RemoveWhitespace(std::string& text);  // in place
int RemoveWhitespace(char* text);                 // blanks only; the new length

// Random text (the C library's rand, seeded once per run).
char RandomAlnum();
char RandomLetter();
std::string RandomString(int length, bool withDigits);
