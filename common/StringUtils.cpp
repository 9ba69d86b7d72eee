/*
 * Changes, compares, cuts, splits and searches short texts, taking narrow strings byte by byte and
 * leaving much of the OdString work to the kit. No state is kept between calls, and larger
 * routines are built from smaller ones: the trims chain a left and a right pass, and yes/no
 * look-ups may wrap a search for an index. The splitters append to the caller's list without
 * clearing it. Callers must mind how a look-up says "not found", since it can be -1, 0 or the
 * list's size.
 */
#include "common/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <cwctype>
#include <sstream>

#include "common/NameRoutines.h"

// Only the ASCII ranges count, whatever the locale; a byte above 127 is no letter, whether char is
// signed or not.
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLetter(char c) { return IsLetter(static_cast<int>(c)); }
bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool IsUpper(char c) { return IsUpper(static_cast<int>(c)); }
bool IsLower(int c) { return c >= 'a' && c <= 'z'; }

void MakeUpper(std::string& text) {
  // The cast to unsigned char is required: std::toupper is undefined for negative values other
  // than EOF, which bytes above 127 are where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
void MakeLower(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
void MakeLower(std::wstring& text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}
std::string ToLower(std::string& text) {
  MakeLower(text);
  return text;
}
std::wstring ToLower(std::wstring& text) {
  MakeLower(text);
  return text;
}
void UpperCase(char* text) {
  // A null pointer is accepted and leaves nothing to do; otherwise the text must end in a zero, as
  // no length is passed.
  for (; text && *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}
void LowerCase(char* text) {
  for (; text && *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // (Characters the same as they are need no case folding: most names compared are.)
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] &&
        std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
bool EqualsNoCase(const OdString& a, const OdString& b) { return a.iCompare(b) == 0; }
bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  // Texts of different length are ruled out before the two OdString temporaries are built for the
  // kit's comparison.
  if (a.size() != b.size()) return false;
  return EqualsNoCase(OdString(a), OdString(b));
}

std::string ToString(int value) {
  std::ostringstream s;
  s << value;
  return s.str();
}
// The stream's default precision keeps six significant digits, so 1234567.0 becomes "1.23457e+06";
// not for values that must be read back exactly.
std::string ToString(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}
std::string IntToString(int value) { return std::to_string(value); }

// On false the value keeps what it held, so a caller can preset a default. A variable set to
// nothing still answers true.
bool GetEnvVar(const char* name, std::string& value) {
  const char* v = name ? std::getenv(name) : nullptr;
  if (!v) return false;
  value = v;
  return true;
}
// An unset variable and one set to nothing both give an empty text; GetEnvVar tells them apart.
std::string GetEnv(const char* name) {
  std::string v;
  GetEnvVar(name, v);
  return v;
}

std::string TimestampString() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant form fills our own struct instead of the static one that std::localtime shares
  // between callers.
  localtime_r(&now, &local);
  char buffer[64];
  std::strftime(buffer, sizeof(buffer), "%Y-%m-%d-%H%M%S", &local);
  return buffer;
}

// The buffer needs room for count + 1 characters, as the closing zero goes after the fill. A count
// of zero or less gives an empty text.
void FillString(char* buffer, int count, char fill) {
  if (!buffer) return;
  int i = 0;
  for (; i < count; ++i) buffer[i] = fill;
  buffer[i < 0 ? 0 : i] = '\0';
}

std::string ToHex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    // Without the unsigned cast a high byte could be negative and index before the table. Byte
    // 0xE9 gives 14 and 9, hence "E9".
    unsigned char c = static_cast<unsigned char>(ch);
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string TrimLeft(std::string& text) {
  size_t first = text.find_first_not_of(' ');
  // A text of blanks alone has no first other character and is erased whole.
  text.erase(0, first == std::string::npos ? text.size() : first);
  return text;
}
std::string TrimRight(std::string& text) {
  size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}
std::string Trim(std::string& text) {
  TrimLeft(text);
  return TrimRight(text);
}
std::wstring TrimLeft(std::wstring& text) {
  auto it = std::find_if(text.begin(), text.end(), [](wchar_t c) { return !std::iswspace(static_cast<wint_t>(c)); });
  text.erase(text.begin(), it);
  return text;
}
std::wstring TrimRight(std::wstring& text) {
  auto it = std::find_if(text.rbegin(), text.rend(), [](wchar_t c) { return !std::iswspace(static_cast<wint_t>(c)); });
  // The base of a reverse iterator points just past the character found, so exactly the trailing
  // white space goes; if all is white space, it is the beginning and the text empties.
  text.erase(it.base(), text.end());
  return text;
}
std::wstring Trim(std::wstring& text) {
  TrimLeft(text);
  return TrimRight(text);
}
OdString TrimString(const OdString& text) {
  OdString copy(text);
  copy.trim();
  return copy;
}

bool BothSpaces(char a, char b) {
  return std::isspace(static_cast<unsigned char>(a)) && std::isspace(static_cast<unsigned char>(b));
}
// std::unique keeps the first character of each white-space run: "a \t b" becomes "a b", but "a\t
// b" keeps the tab. Single spaces at either end stay.
void CollapseSpaces(std::string& text) {
  text.erase(std::unique(text.begin(), text.end(), BothSpaces), text.end());
}

std::string RightString(const std::string& text, size_t n) {
  // Testing n first also keeps the subtraction from wrapping below zero.
  return n >= text.size() ? text : text.substr(text.size() - n);
}
std::string LeftString(const std::string& text, size_t n) { return n >= text.size() ? text : text.substr(0, n); }

std::string ReplaceChar(std::string& text, char oldChar, char newChar) {
  std::replace(text.begin(), text.end(), oldChar, newChar);
  return text;
}
// Answers the argument itself, not a copy as ReplaceChar does, so the reference lives only as long
// as the caller's text.
std::string& ReplaceString(std::string& text, const std::string& pattern, const std::string& replacement) {
  ReplaceAll(text, pattern, replacement);
  return text;
}
std::wstring ReplaceAll(std::wstring text, const std::wstring& pattern, const std::wstring& replacement) {
  // An empty pattern is found at every position, so the loop below would never end.
  if (pattern.empty()) return text;
  size_t pos = text.find(pattern);
  while (pos != std::wstring::npos) {
    text.replace(pos, pattern.size(), replacement);
    // The search goes on behind the inserted text, so replacing "a" by "aa" ends and never
    // replaces its own output.
    pos = text.find(pattern, pos + replacement.size());
  }
  return text;
}

// Empty pieces are kept: "a,,b" gives three, "a," gives "a" and an empty one, and an empty text
// gives one empty piece. The result is 1 in every case, not a count.
int SplitByChar(const std::string& text, std::vector<std::string>& pieces, char delimiter) {
  std::istringstream stream(text);
  std::string piece;
  while (stream.good()) {
    std::getline(stream, piece, delimiter);
    pieces.push_back(piece);
  }
  return 1;
}

// Every character of the delimiters separates on its own, and empty pieces are kept. The count
// leaves out the variants: "a$b;c" split at ";" with variants appends "a$b", "a_b" and "c" but
// answers 2.
int SplitAnyOf(std::vector<std::string>& pieces, const std::string& text, const std::string& delimiters,
               bool withVariant) {
  int count = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of(delimiters, start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    pieces.push_back(piece);
    ++count;
    if (withVariant && piece.find('$') != std::string::npos) pieces.push_back(ReplaceChar(piece, '$', '_'));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return count;
}

int SplitList(OdStringArray& pieces, const OdString& text, const OdString& separator, bool withVariant) {
  // Unlike SplitAnyOf, an empty text adds no piece here.
  if (text.isEmpty()) return 0;
  int count = 0;
  int start = 0;
  while (true) {
    int end = separator.isEmpty() ? -1 : text.find(separator, start);
    OdString piece = end < 0 ? text.mid(start) : text.mid(start, end - start);
    pieces.append(piece);
    ++count;
    if (withVariant) {
      OdString variant(piece);
      variant.replace(L'$', L'_');
      // The variant differs from the piece only if a '$' was replaced, so pieces without one are
      // not listed twice.
      if (variant.iCompare(piece) != 0) pieces.append(variant);
    }
    if (end < 0) break;
    start = end + 1;
  }
  return count;
}

// Splits first, dropping empty pieces, then joins again those that lie between quotes. With a
// blank as separator, "a b" c in the text gives the pieces "a b" (quotes kept) and c. The answer
// is the size of the whole list, including what it held before the call.
int SplitQuoted(std::vector<std::string>& pieces, const std::string& text, const std::string& separator) {
  // Pieces from before the call lie below this index and are not joined.
  const size_t first = pieces.size();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = separator.empty() ? std::string::npos : text.find(separator, start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  bool inQuotes = false;
  for (size_t i = first; i < pieces.size();) {
    // A copy is needed, because the entry may be erased below before its quotes are tested.
    const std::string piece = pieces[i];
    size_t next = i + 1;
    if (inQuotes && i > first) {
      // The joint is one blank whatever the separator was, and repeated separators inside quotes
      // shrink to it.
      pieces[i - 1] += " " + piece;
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
      // The erase moved the following piece into this slot, so the index stays.
      next = i;
    }
    // A lone quote character does not close: it opens a quoted run or leaves one open.
    if (piece.size() > 1 && piece.back() == '"')
      inQuotes = false;
    else
      inQuotes = inQuotes || (!piece.empty() && piece.front() == '"');
    i = next;
  }
  return static_cast<int>(pieces.size());
}

bool IsInArray(int value, const int* array, int count) {
  for (int i = 0; array && i < count; ++i)
    if (array[i] == value) return true;
  return false;
}
bool ContainsInt(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}
bool ContainsString(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}
bool ContainsNoCase(const std::vector<std::string>& list, const std::string& text) {
  return IndexOfNoCase(list, text) >= 0;
}
int IndexOfNoCase(const std::vector<std::string>& list, const std::string& text) {
  for (size_t i = 0; i < list.size(); ++i)
    if (EqualsNoCase(list[i], text)) return static_cast<int>(i);
  return -1;
}
// When the text is absent, position is the list's size and must not be used as an index.
bool FindString(const std::vector<std::string>& list, const std::string& text, size_t& position) {
  position = static_cast<size_t>(std::find(list.begin(), list.end(), text) - list.begin());
  return position < list.size();
}
bool IsInList(const OdStringArray& list, const OdString& text) {
  int index;
  return FindInList(list, text, index);
}
bool FindInList(const OdStringArray& list, const OdString& text, int& index) {
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i].iCompare(text) == 0) {
      index = static_cast<int>(i);
      return true;
    }
  index = -1;
  return false;
}
// Positions count from 1, with 0 for absent. Only the sought text is put in upper case, so entries
// must be upper case already to match.
int ListPosition(const OdStringArray& list, OdString text) {
  text.makeUpper();
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i) + 1;
  return 0;
}
int MapLookupNoCase(const std::map<OdString, OdString>& map, const OdString& key, OdString& value) {
  int position = 0;
  // A walk in key order instead of map.find, since the match ignores case; the first match wins
  // and its position counts from 1.
  for (const auto& entry : map) {
    ++position;
    if (entry.first.iCompare(key) == 0) {
      value = entry.second;
      return position;
    }
  }
  value.empty();
  return 0;
}

// Takes characters one by one and, on a mismatch, lets the last '*' swallow one more. For "a*bc"
// on "abbc", the star first takes nothing, "bc" fails at the second b, and the retry from there
// matches. Going back to the last star is enough, as an earlier one could gain nothing by taking
// more.
bool WildcardMatch(const char* pattern, const char* text) {
  if (!pattern || !text) return false;
  const char* star = nullptr;  // the last '*' seen
  const char* resume = nullptr;  // where the text goes on after it
  while (*text) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      // A star at the end of the pattern takes all the remaining text.
      if (!*pattern) return true;
      star = pattern;
      resume = text;
    } else if (*pattern == '?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Once the text is used up, only stars may be left over, as they can stand for nothing.
  return !*pattern;
}

// Answers the same question by recursion from the ends, with text and pattern in the opposite
// order to WildcardMatch. Recursion can go as deep as both lengths together, and the table grows
// with their product.
bool WildcardMatchMemo(const std::string& text, const std::string& pattern) {
  const size_t n = text.size(), m = pattern.size();
  // -1 marks a pair not yet worked out; 0 and 1 are stored answers, so no pair is computed twice.
  std::vector<std::vector<signed char>> memo(n + 2, std::vector<signed char>(m + 2, -1));
  // match(i, j): the first i characters of the text against the first j of the pattern.
  auto match = [&](auto&& self, size_t i, size_t j) -> bool {
    signed char& slot = memo[i][j];
    if (slot >= 0) return slot != 0;
    bool result;
    if (i == 0 && j == 0) {
      result = true;
    } else if (j == 0) {
      result = false;
    } else if (i == 0) {
      // An empty text matches only if the first j pattern characters are all stars; npos, the
      // largest value, covers a pattern of nothing else.
      result = pattern.find_first_not_of('*') >= j;
    } else if (pattern[j - 1] == '*') {
      // Either the star takes this character and stays in play, or it stands for nothing and is
      // dropped.
      result = self(self, i - 1, j) || self(self, i, j - 1);
    } else if (pattern[j - 1] == '?' || pattern[j - 1] == text[i - 1]) {
      result = self(self, i - 1, j - 1);
    } else {
      result = false;
    }
    slot = result ? 1 : 0;
    return result;
  };
  return match(match, n, m);
}
