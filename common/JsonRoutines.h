// Helpers shared by the JSON readers (the parameter document and the data-mining files).
#pragma once

#include <rapidjson/document.h>

#include <string>

// Looks the member up under the name as given, then lower-cased, then upper-cased. False (and
// the iterator at the end of the member list) when none is found; false without touching the
// iterator when the value is not an object.
bool FindJsonMember(const rapidjson::Value& value, std::string name, rapidjson::Value::ConstMemberIterator& member);
bool FindJsonMember(rapidjson::Value& value, std::string name, rapidjson::Value::MemberIterator& member);

// Copies a non-empty JSON text; an empty one prints "Empty JSON Object" and gives false.
bool CheckJsonText(const std::string& text, std::string& copy);
// How deep arrays and objects nest in a JSON text (brackets inside strings do not count).
size_t JsonNestingDepth(const std::string& text);
// The deepest nesting a JSON parameter document may have.
constexpr size_t kJsonNestingLimit = 512;

// The white space that the readers remove from JSON text before parsing: tabs and line breaks
// everywhere, blanks only outside quotes. Asked once per character, in text order; the quote
// state carries over from one text to the next.
bool IsSeparatorOutsideQuotes(char c);
// Removes every character for which IsSeparatorOutsideQuotes holds.
void RemoveJsonSeparators(std::string& text);

// true, 1, and "true", "yes", "on", "1" in any letter case.
bool JsonToBool(const rapidjson::Value& value);
