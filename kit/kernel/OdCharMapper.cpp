/*
 * Converts between wide text and bytes, with its own coder for UTF-8 and iconv for the other code
 * pages. A table indexed by code page id supplies the iconv names, and converter() turns them into
 * descriptors that are cached and shared by all threads. toWide and fromWide deal with UTF-8
 * first, then fall back to the byte-preserving conversion when there is no usable descriptor, and
 * otherwise run an iconv loop under the descriptor's mutex. Bad input does not stop a conversion:
 * a substitute is written and the loop goes on. The same table answers the name and multi-byte
 * queries.
 */
#include "kit/kernel/OdCharMapper.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "kit/kernel/OdAnsiString.h"

namespace {

struct CodePageInfo {
  const char* name;   // without the "CP_" prefix
  const char* iconv;  // iconv's name, or nullptr for the byte-preserving conversion
  bool multiByte;
};

// The row number is the OdCodePageId value: info() indexes by id and codepageDescToId casts a row
// number back to an id. A row added or moved must therefore match the enumeration.
const CodePageInfo kCodePages[CP_CNT] = {
    {"UNDEFINED", nullptr, false},   {"ASCII", nullptr, false},
    {"8859_1", "ISO-8859-1", false}, {"8859_2", "ISO-8859-2", false},
    {"8859_3", "ISO-8859-3", false}, {"8859_4", "ISO-8859-4", false},
    {"8859_5", "ISO-8859-5", false}, {"8859_6", "ISO-8859-6", false},
    {"8859_7", "ISO-8859-7", false}, {"8859_8", "ISO-8859-8", false},
    {"8859_9", "ISO-8859-9", false}, {"DOS437", "CP437", false},
    {"DOS850", "CP850", false},      {"DOS852", "CP852", false},
    {"DOS855", "CP855", false},      {"DOS857", "CP857", false},
    {"DOS860", "CP860", false},      {"DOS861", "CP861", false},
    {"DOS863", "CP863", false},      {"DOS864", "CP864", false},
    {"DOS865", "CP865", false},      {"DOS869", "CP869", false},
    {"DOS932", "CP932", true},       {"MACINTOSH", "MACINTOSH", false},
    {"BIG5", "BIG5", true},          {"KSC5601", "EUC-KR", true},
    {"JOHAB", "JOHAB", true},        {"DOS866", "CP866", false},
    {"ANSI_1250", "CP1250", false},  {"ANSI_1251", "CP1251", false},
    {"ANSI_1252", "CP1252", false},  {"GB2312", "GB2312", true},
    {"ANSI_1253", "CP1253", false},  {"ANSI_1254", "CP1254", false},
    {"ANSI_1255", "CP1255", false},  {"ANSI_1256", "CP1256", false},
    {"ANSI_1257", "CP1257", false},  {"ANSI_874", "CP874", false},
    {"ANSI_932", "CP932", true},     {"ANSI_936", "CP936", true},
    {"ANSI_949", "CP949", true},     {"ANSI_950", "CP950", true},
    {"ANSI_1361", "JOHAB", true},    {"ANSI_1200", "UTF-16LE", true},
    {"ANSI_1258", "CP1258", false},  {"UTF_8", "UTF-8", true},
};

// Gives nullptr for an id outside the table, so callers must test the result before using it.
const CodePageInfo* info(OdCodePageId id) {
  return (id >= 0 && id < CP_CNT) ? &kCodePages[id] : nullptr;
}

// One iconv descriptor per direction and code page, opened on first use and kept for the whole
// process. The cache is never destroyed, so that conversions made by other objects' destructors
// at exit still find it (and leak checkers see the descriptors as reachable). A descriptor keeps
// the state of the conversion it is in: threads converting at the same time (readers decoding
// objects on workers) take turns on it.
struct Converter {
  iconv_t cd;
  std::mutex use;
};

// The static lock covers only the lookup and the creation of an entry, not its use; callers lock
// Converter::use themselves. The returned reference stays good after the lock is released because
// entries are never deleted.
Converter& converter(OdCodePageId id, bool toWide) {
  static std::mutex lock;
  static auto* cachePtr = new std::map<std::pair<int, bool>, Converter*>();
  auto& cache = *cachePtr;
  std::lock_guard<std::mutex> guard(lock);
  auto key = std::make_pair(static_cast<int>(id), toWide);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  const CodePageInfo* cp = info(id);
  // This value marks a descriptor that cannot be used. It stays when the page has no iconv name or
  // iconv_open fails, and it is cached as well, so a failed open is not tried again.
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  if (cp && cp->iconv)
    cd = toWide ? iconv_open("WCHAR_T", cp->iconv) : iconv_open(cp->iconv, "WCHAR_T");
  Converter* c = new Converter{cd, {}};
  cache[key] = c;
  return *c;
}

bool valid(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

// Writes one to four bytes by the size of c; U+00E9, for example, becomes C3 A9. Surrogates and
// values above 10FFFF have no UTF-8 form and are written as U+FFFD.
void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is not well formed.
size_t decodeUtf8(const unsigned char* s, size_t n, size_t i, char32_t& out) {
  unsigned char b = s[i];
  if (b < 0x80) { out = b; return 1; }
  size_t len;
  // min is the smallest value that needs len bytes. It rejects overlong forms: C0 80 decodes to 0,
  // which is below 0x80.
  char32_t c, min;
  if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the input is malformed, and testing here keeps the loop from
  // reading past n.
  if (i + len > n) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return len;
}

}  // namespace

OdResult OdCharMapper::initialize(const OdString&) { return eOk; }

OdString OdCharMapper::utf8ToWide(const char* bytes, size_t length) {
  std::wstring out;
  if (!bytes) return OdString();
  // Each step consumes at least one byte and adds one character, so length is enough room.
  out.reserve(length);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length;) {
    char32_t c;
    size_t len = decodeUtf8(s, length, i, c);
    // Skips a single byte and not the whole expected sequence, so that valid text right after it
    // survives: E2 82 41 gives U+FFFD twice and then A.
    if (len == 0) { out += static_cast<OdChar>(0xFFFD); ++i; }
    else { out += static_cast<OdChar>(c); i += len; }
  }
  return OdString(std::move(out));
}

// Stops at the first malformed sequence. Zero length counts as valid.
bool OdCharMapper::isValidUtf8(const char* bytes, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length;) {
    char32_t c;
    size_t len = decodeUtf8(s, length, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string OdCharMapper::wideToUtf8(const OdChar* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) appendUtf8(out, static_cast<char32_t>(text[i]));
  return out;
}

std::string OdCharMapper::wideToUtf8(const OdString& text) {
  return wideToUtf8(text.c_str(), static_cast<size_t>(text.getLength()));
}

OdString OdCharMapper::toWide(const char* bytes, size_t length, OdCodePageId codePage) {
  if (!bytes) return OdString();
  if (codePage == CP_UTF_8) return utf8ToWide(bytes, length);
  Converter& c = converter(codePage, true);
  // Without a descriptor, as for CP_UNDEFINED, CP_ASCII or an id outside the table, the bytes go
  // through OdString's default conversion.
  if (!valid(c.cd)) return OdString(std::string(bytes, length));
  // Held until the function returns, because the descriptor carries state from one iconv call to
  // the next within this conversion.
  std::lock_guard<std::mutex> turn(c.use);
  iconv_t cd = c.cd;
  std::wstring out;
  out.reserve(length);
  // Puts the shared descriptor back in its initial state, whatever the previous conversion left in
  // it.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes);
  size_t inLeft = length;
  OdChar buf[256];
  while (inLeft > 0) {
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof(buf);
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    // Done before the error test: iconv may have converted characters ahead of the sequence it
    // stopped at, and they must come out before the substitute.
    out.append(buf, (sizeof(buf) - outLeft) / sizeof(OdChar));
    // E2BIG only means that buf is full; in and inLeft have already advanced, so the next round
    // continues from there with an empty buffer.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or truncated sequence: keep the byte as its own value and go on.
      out += static_cast<OdChar>(static_cast<unsigned char>(*in));
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return OdString(std::move(out));
}

std::string OdCharMapper::fromWide(const OdString& text, OdCodePageId codePage) {
  if (codePage == CP_UTF_8) return wideToUtf8(text);
  Converter& c = converter(codePage, false);
  // The default narrow conversion is used here, so a character above 255 becomes a question mark.
  if (!valid(c.cd)) return OdAnsiString(text).str();
  std::lock_guard<std::mutex> turn(c.use);
  iconv_t cd = c.cd;
  std::string out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const std::wstring& w = text.str();
  // iconv takes a non-const input pointer but only moves it; the text itself is not written to.
  char* in = reinterpret_cast<char*>(const_cast<OdChar*>(w.data()));
  // iconv counts bytes, not characters, which is why the error branch below moves on by
  // sizeof(OdChar).
  size_t inLeft = w.size() * sizeof(OdChar);
  char buf[512];
  while (inLeft > 0) {
    char* outp = buf;
    size_t outLeft = sizeof(buf);
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    out.append(buf, sizeof(buf) - outLeft);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';  // a character the code page cannot hold
      in += sizeof(OdChar);
      inLeft -= sizeof(OdChar);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

OdCodePageId OdCharMapper::codepageDescToId(const OdString& description) {
  OdString d(description);
  d.trim();
  // Makes the prefix optional in any letter case: cp_ansi_1252 is cut to ansi_1252, which then
  // matches its row.
  if (d.left(3).iCompare(L"CP_") == 0) d = d.mid(3);
  for (int i = 0; i < CP_CNT; ++i)
    if (d.iCompare(kCodePages[i].name) == 0) return static_cast<OdCodePageId>(i);
  // Other spellings seen in drawings.
  if (d.iCompare(L"UTF8") == 0 || d.iCompare(L"UTF-8") == 0) return CP_UTF_8;
  return CP_UNDEFINED;
}

OdString OdCharMapper::codepageIdToDesc(OdCodePageId id) {
  const CodePageInfo* cp = info(id);
  return cp ? OdString(cp->name) : OdString();
}

bool OdCharMapper::isMultiByte(OdCodePageId id) {
  const CodePageInfo* cp = info(id);
  return cp && cp->multiByte;
}
