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

// The white space that the readers remove from JSON text before parsing: tabs and line breaks
// everywhere, blanks only outside quotes. Asked once per character, in text order; the quote
// state carries over from one text to the next.
bool IsSeparatorOutsideQuotes(char c);
// Removes every character for which IsSeparatorOutsideQuotes holds.
void RemoveJsonSeparators(std::string& text);

// true, 1, and "true", "yes", "on", "1" in any letter case.
bool JsonToBool(const rapidjson::Value& value);
