// Small string and list utilities: case, comparison without regard to case, trimming, cutting,
// replacing, splitting, look-ups in lists and wildcard matching.
//
// Routines marked "in place" change their argument and also return a copy.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// Case and character tests (the C library's mapping per byte or character).
bool IsLetter(int c);
bool IsLetter(char c);
bool IsUpper(int c);
bool IsUpper(char c);
bool IsLower(int c);
void MakeUpper(std::string& text);
void MakeLower(std::string& text);
void MakeLower(std::wstring& text);
std::string ToLower(std::string& text);     // in place
std::wstring ToLower(std::wstring& text);   // in place
void UpperCase(char* text);
void LowerCase(char* text);
bool EqualsNoCase(const std::string& a, const std::string& b);
bool EqualsNoCase(const OdString& a, const OdString& b);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
inline bool EqualsNoCase(const char* a, const char* b) { return EqualsNoCase(std::string(a), std::string(b)); }

// Number and environment texts.
std::string ToString(int value);
std::string ToString(double value);
std::string IntToString(int value);
bool GetEnvVar(const char* name, std::string& value);
std::string GetEnv(const char* name);
std::string TimestampString();
void FillString(char* buffer, int count, char fill);
std::string ToHex(const std::string& text);

// Trimming (blanks only for narrow text; white space for wide text), cutting and replacing.
std::string TrimLeft(std::string& text);    // in place
std::string TrimRight(std::string& text);   // in place
std::string Trim(std::string& text);        // in place
std::wstring TrimLeft(std::wstring& text);  // in place
std::wstring TrimRight(std::wstring& text); // in place
std::wstring Trim(std::wstring& text);      // in place
OdString TrimString(const OdString& text);
void CollapseSpaces(std::string& text);
bool BothSpaces(char a, char b);
std::string RightString(const std::string& text, size_t n);
std::string LeftString(const std::string& text, size_t n);
std::string ReplaceChar(std::string& text, char oldChar, char newChar);  // in place
std::string& ReplaceString(std::string& text, const std::string& pattern, const std::string& replacement);
std::wstring ReplaceAll(std::wstring text, const std::wstring& pattern, const std::wstring& replacement);

// Splitting; pieces are appended to the list in text order.
int SplitByChar(const std::string& text, std::vector<std::string>& pieces, char delimiter);
int SplitAnyOf(std::vector<std::string>& pieces, const std::string& text, const std::string& delimiters,
               bool withVariant = false);
int SplitList(OdStringArray& pieces, const OdString& text, const OdString& separator, bool withVariant = false);
int SplitQuoted(std::vector<std::string>& pieces, const std::string& text, const std::string& separator);

// Look-ups.
bool IsInArray(int value, const int* array, int count);
bool ContainsInt(const std::vector<int>& list, int value);
bool ContainsString(const std::vector<std::string>& list, const std::string& text);
bool ContainsNoCase(const std::vector<std::string>& list, const std::string& text);
int IndexOfNoCase(const std::vector<std::string>& list, const std::string& text);
bool FindString(const std::vector<std::string>& list, const std::string& text, size_t& position);
bool IsInList(const OdStringArray& list, const OdString& text);
bool FindInList(const OdStringArray& list, const OdString& text, int& index);
int ListPosition(const OdStringArray& list, OdString text);
int MapLookupNoCase(const std::map<OdString, OdString>& map, const OdString& key, OdString& value);

// '*' any run of characters, '?' one character, everything else itself (case counts).
bool WildcardMatch(const char* pattern, const char* text);
bool WildcardMatchMemo(const std::string& text, const std::string& pattern);
