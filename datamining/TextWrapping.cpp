// Wrapping label texts with "\P".
#include "datamining/TextWrapping.h"

#include <cwctype>
#include <string>

namespace {

// The last blank or slash at or before `last` and not before `first`; npos when none.
size_t FindBreak(const std::wstring& text, size_t first, size_t last) {
  if (text.empty()) return std::wstring::npos;
  if (last >= text.size()) last = text.size() - 1;
  for (size_t i = last + 1; i-- > first;)
    if (text[i] == L' ' || text[i] == L'/') return i;
  return std::wstring::npos;
}

std::wstring TrimSpace(const std::wstring& text) {
  size_t first = 0, last = text.size();
  while (first < last && std::iswspace(static_cast<wint_t>(text[first]))) ++first;
  while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

}  // namespace

bool LimitStringLength(OdString& text, int limit) {
  if (limit <= 0 || text.getLength() <= limit) return false;
  std::wstring s = text.str();
  const size_t reach = static_cast<size_t>(limit) + 1;
  size_t start = 0;
  size_t k = FindBreak(s, start, start + reach);
  while (k != std::wstring::npos && k > 0 && k >= start) {
    const bool slash = s[k] == L'/';
    const std::wstring head = TrimSpace(s.substr(0, slash ? k + 1 : k));
    const std::wstring tail = TrimSpace(s.substr(k + 1));
    // Only white space after the break: no line of its own.
    if (tail.empty()) break;
    s = head + L"\\P" + tail;
    start = head.size();
    if (tail.size() < static_cast<size_t>(limit)) break;
    k = FindBreak(s, start, start + reach);
  }
  text = OdString(s);
  return true;
}
