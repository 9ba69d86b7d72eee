// Whole-text number parsing for data files.
#include "datamining/NumberText.h"

#include <charconv>
#include <cmath>

namespace {

// Parses a text as one number after cutting the blanks around it, and refuses it if anything else
// is left over. Both parsers write the result at the very end, so on failure the caller's value is
// untouched.
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

bool ParseWholeInt(const std::string& text, int& value) {
  std::string s = Trimmed(text);
  // std::from_chars accepts a leading minus but no plus, so one plus is removed by hand.
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.erase(0, 1);
  // Refuses "+", "++5" and "+-5"; without the last test "+-5" would be read as -5.
  if (s.empty() || s[0] == '+' || (plus && s[0] == '-')) return false;
  int parsed = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed);
  // "12a" stops before the end, and 2147483648 gives a range error.
  if (error != std::errc() || end != s.data() + s.size()) return false;
  value = parsed;
  return true;
}

bool ParseWholeDouble(const std::string& text, double& value) {
  std::string s = Trimmed(text);
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.erase(0, 1);
  if (s.empty() || s[0] == '+' || (plus && s[0] == '-')) return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed, std::chars_format::general);
  // from_chars also reads "inf" and "nan", hence the extra finiteness test.
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}
