/*
 * Finds members, measures nesting and cleans text for rapidjson documents. The text helpers fit
 * the stage before parsing: CheckJsonText rejects an empty text, JsonNestingDepth counts brackets
 * without recursion, and RemoveJsonSeparators strips white space with a predicate whose quote
 * state lives in two file-level flags. On parsed values, both FindJsonMember overloads share one
 * template, and JsonToBool reads loosely typed switches.
 */
#include "common/JsonRoutines.h"

#include <algorithm>

#include "common/StringUtils.h"
#include "log/Messages.h"

namespace {

bool InDoubleQuotes = false;
bool InSingleQuotes = false;

template <class V, class It>
bool FindMember(V& value, std::string name, It& member) {
  if (!value.IsObject()) return false;
  auto it = value.FindMember(name.c_str());
  if (it != value.MemberEnd()) {
    member = it;
    return true;
  }
  // Names in the document are compared exactly, so "Clean" finds "Clean", "clean" and "CLEAN" but
  // not "cLEAN".
  MakeLower(name);
  it = value.FindMember(name.c_str());
  if (it == value.MemberEnd()) {
    MakeUpper(name);
    it = value.FindMember(name.c_str());
  }
  member = it;
  return it != value.MemberEnd();
}

}  // namespace

bool FindJsonMember(const rapidjson::Value& value, std::string name, rapidjson::Value::ConstMemberIterator& member) {
  return FindMember(value, std::move(name), member);
}

bool FindJsonMember(rapidjson::Value& value, std::string name, rapidjson::Value::MemberIterator& member) {
  return FindMember(value, std::move(name), member);
}

size_t JsonNestingDepth(const std::string& text) {
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket at depth 0 is ignored, since the unsigned count would wrap around.
      --depth;
    }
  }
  return deepest;
}

bool CheckJsonText(const std::string& text, std::string& copy) {
  copy.clear();
  if (text.empty()) {
    PrintMessage("Empty JSON Object");
    return false;
  }
  copy = text;
  return true;
}

bool IsSeparatorOutsideQuotes(char c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\r':
      return true;
    case ' ':
      return !InDoubleQuotes && !InSingleQuotes;
    case '"':
      InDoubleQuotes = !InDoubleQuotes;
      return false;
    case '\'':
      InSingleQuotes = !InSingleQuotes;
      return false;
    default:
      return false;
  }
}

void RemoveJsonSeparators(std::string& text) {
  // The flags are file-level, so copies of the predicate that std::remove_if may make share one
  // quote state.
  text.erase(std::remove_if(text.begin(), text.end(), IsSeparatorOutsideQuotes), text.end());
}

bool JsonToBool(const rapidjson::Value& value) {
  if (value.IsBool()) return value.GetBool();
  if (value.IsInt()) return value.GetInt() == 1;
  if (value.IsString()) {
    std::string text(value.GetString(), value.GetStringLength());
    return EqualsNoCase(text, std::string("true")) || EqualsNoCase(text, std::string("yes")) ||
           EqualsNoCase(text, std::string("on")) || text == "1";
  }
  return false;
}
