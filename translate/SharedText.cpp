// Entity handles kept as numbers: the test of the written form and the text written back.
#include "translate/SharedText.h"

#include "translate/TransSupport.h"

std::string HandleText(std::uint64_t value) {
  char buffer[16];
  char* start = buffer + sizeof buffer;
  do {
    *--start = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value != 0);
  return std::string(start, buffer + sizeof buffer);
}

void RecordHandle::Assign(const std::string& text) {
  clear();
  if (text.empty()) return;
  // Upper-case hexadecimal without leading zeros (the form the drawing writes), below 2^63.
  bool numeric = text.size() <= 16 && (text.size() == 1 || text[0] != '0');
  std::uint64_t value = 0;
  for (std::size_t i = 0; numeric && i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') value = value * 16 + static_cast<std::uint64_t>(c - '0');
    else if (c >= 'A' && c <= 'F') value = value * 16 + static_cast<std::uint64_t>(c - 'A' + 10);
    else numeric = false;
  }
  Bits = numeric && value < (std::uint64_t{1} << 63) ? (value << 1) | 1 : Own(text);
}

std::string RecordHandle::str() const {
  if (Bits == 0) return std::string();
  if (IsText()) return *Text();
  return HandleText(Bits >> 1);
}

const SharedString& RecordStamps::Hyperlink(const OdString& link) {
  if (!(HyperlinkSource == link)) {
    HyperlinkSource = link;
    LastHyperlink = Ascii(link);
  }
  return LastHyperlink;
}
