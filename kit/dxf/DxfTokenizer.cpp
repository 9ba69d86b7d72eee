#include "kit/dxf/DxfTokenizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "kit/kernel/OdOwnCacheLines.h"

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The bytes of a value for a message: at most 40, control characters shown as '?'.
OdString shown(const char* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && i < 40; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
  }
  if (n > 40) out += "...";
  return OdString(out);
}

// Decimal numbers of up to 19 significant digits whose value is exact in a double (mantissa
// below 2^53, power of ten at most 22) are parsed here: the result of the one multiplication or
// division is correctly rounded. Everything else goes to std::from_chars.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const OdUInt64 kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Digits eight bytes at a time: the bytes at p as one little-endian word, p[0] lowest.
static_assert(std::endian::native == std::endian::little, "digits are read as little-endian words");
inline OdUInt64 loadWord(const char* p) {
  OdUInt64 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// How many of the word's bytes, from its first, are ASCII digits (8 when all are).
inline int leadingDigits(OdUInt64 word) {
  const OdUInt64 x = word ^ 0x3030303030303030ull;  // digits become 0..9 with a clear high half
  const OdUInt64 notDigit =
      (x & 0xF0F0F0F0F0F0F0F0ull) | (((x & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0x1010101010101010ull);
  return notDigit ? __builtin_ctzll(notDigit) / 8 : 8;
}

// The value of the first n (1 to 8) bytes of a word, all digits, read as a decimal number.
inline OdUInt64 digitsValue(OdUInt64 word, int n) {
  // Shifted to the top and led by '0's: eight digits, the first most significant.
  if (n < 8) word = (word << (8 * (8 - n))) | (0x3030303030303030ull >> (8 * n));
  word -= 0x3030303030303030ull;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFull;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFull;
  return (word * 10000 + (word >> 32)) & 0xFFFFFFFFull;
}

// Reads the digits at p (up to e) into mant, counting them; false when more than 19 significant
// digits would overflow the mantissa. The bytes up to `limit` (the end of the data, at or after
// e) may be loaded: words are read whole while they lie before it.
inline bool readDigits(const char*& p, const char* e, const char* limit, OdUInt64& mant, int& count) {
  while (limit - p >= 8 && p < e) {
    const OdUInt64 word = loadWord(p);
    int n = leadingDigits(word);
    if (n > e - p) n = static_cast<int>(e - p);
    if (n == 0) return true;
    if ((count += n) > 19) return false;
    mant = mant * kPow10Int[n] + digitsValue(word, n);
    p += n;
    if (n < 8) return true;
  }
  for (; p < e; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d > 9) return true;
    if (++count > 19) return false;
    mant = mant * 10 + d;
  }
  return true;
}

inline bool fastDouble(const char* s, const char* e, const char* limit, double& out) {
  bool neg = false;
  if (s < e && *s == '-') {
    neg = true;
    ++s;
  }
  // Zeros before the first other digit are not significant digits.
  const char* p = s;
  while (p < e && *p == '0') ++p;
  bool any = p > s;
  OdUInt64 mant = 0;
  int significant = 0, frac = 0;
  const char* whole = p;
  if (!readDigits(p, e, limit, mant, significant)) return false;
  any = any || p > whole;
  if (p < e && *p == '.') {
    ++p;
    const char* fraction = p;
    if (mant == 0)
      while (p < e && *p == '0') ++p;
    if (!readDigits(p, e, limit, mant, significant)) return false;
    frac = static_cast<int>(p - fraction);
    any = any || frac > 0;
  }
  // Anything else (an exponent, a second point, a sign) takes the general path.
  if (p != e || !any || (mant >> 53) || frac > 22) return false;
  double v = static_cast<double>(mant);
  if (frac) v /= kPow10[frac];
  out = neg ? -v : v;
  return true;
}

template <class T>
inline T readLe(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// The first line feed in [p, e), or null: lines of a DXF file are mostly short, so the first
// sixteen bytes are looked at in place before memchr is called.
inline const char* findLineFeed(const char* p, const char* e) {
#ifdef __SSE2__
  if (e - p >= 16) {
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('\n'))));
    if (mask) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
}

// A group code: [s, e) holds an optional '-' and decimal digits, nothing else, and the number
// fits an int (as std::from_chars reads it).
inline bool parseCode(const char* s, const char* e, int& code) {
  const char* q = s;
  const bool neg = q < e && *q == '-';
  if (neg) ++q;
  if (q < e && e - q <= 9) {
    int v = 0;
    for (; q < e; ++q) {
      const unsigned d = static_cast<unsigned>(*q - '0');
      if (d > 9) return false;
      v = v * 10 + static_cast<int>(d);
    }
    code = neg ? -v : v;
    return true;
  }
  auto r = std::from_chars(s, e, code);
  return s != e && r.ec == std::errc() && r.ptr == e;
}

// The line feeds in [p, e).
size_t countLineFeeds(const char* p, const char* e) {
  size_t n = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time: a lane counts down by one per line feed (at most 255 blocks
  // before the lanes are summed).
  const __m128i lf = _mm_set1_epi8('\n');
  while (e - p >= 16) {
    __m128i lanes = _mm_setzero_si128();
    for (int i = 0; i < 255 && e - p >= 16; ++i, p += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; p < e; ++p) n += *p == '\n';
  return n;
}

}  // namespace

// ---- Reading ahead --------------------------------------------------------------------------

// The pieces of an ASCII file and the worker threads that split them into groups. A piece
// begins at a group code line: every group takes two lines, so the lines of a piece's start
// that have the parity of the first group's line are code lines (as long as no group before
// is malformed; the reading stops using pieces at the first malformed group anyway).
struct OdDxfTokenizer::ReadAhead {
  struct Piece {
    const char* begin;
    const char* end;
    OdUInt64 line;  // the line number of begin
  };
  enum class Status { kWaiting, kDone, kStopped };
  // The groups of one piece. A piece whose reading stopped early (a malformed group, blanks
  // at the end of the file, a group running past the piece's end) says where it stopped: the
  // reading goes on from there on the reading thread. A slot starts a cache line and ends one:
  // neighbouring slots are filled by different workers at once, a group at a time.
  struct alignas(kOdCacheLine) Slot {
    std::vector<OdDbDxfItem> items;
    std::vector<const OdDbDxfItem*> zeros;  // the 0 groups among the items
    bool comments = false;                  // whether a comment (999) is among them
    size_t piece = static_cast<size_t>(-1);
    Status status = Status::kWaiting;
    const char* stopAt = nullptr;
    OdUInt64 stopLine = 0;
  };

  const char* fileBegin;
  const char* fileEnd;
  std::vector<Piece> pieces;
  std::vector<Slot> slots;  // piece k goes into slot k % slots.size()
  std::mutex mutex;
  std::condition_variable ready;  // a piece was read
  std::condition_variable room;   // a piece was handed out (its slot is free again)
  size_t nextPiece = 0;           // the next piece a worker takes
  size_t current = 0;             // the piece being handed out
  bool handing = false;           // whether the current piece's groups were taken up
  bool stop = false;
  bool readerWaiting = false;  // (the notifications go only to threads that wait)
  int workersWaiting = 0;
  std::vector<std::thread> workers;

  ReadAhead(const char* begin, const char* end) : fileBegin(begin), fileEnd(end) {}
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    room.notify_all();
    for (std::thread& t : workers) t.join();
  }
  Slot& slotOf(size_t piece) { return slots[piece % slots.size()]; }

  void work() {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      if (!(stop || nextPiece >= pieces.size() || nextPiece < current + slots.size())) {
        ++workersWaiting;
        room.wait(lock, [&] { return stop || nextPiece >= pieces.size() || nextPiece < current + slots.size(); });
        --workersWaiting;
      }
      if (stop || nextPiece >= pieces.size()) return;
      const size_t k = nextPiece++;
      Slot& slot = slotOf(k);
      slot.piece = k;
      slot.status = Status::kWaiting;
      lock.unlock();
      const Status status = tokenize(pieces[k], slot);
      slot.zeros.clear();
      slot.comments = false;
      for (const OdDbDxfItem& item : slot.items) {
        if (item.code == 0) slot.zeros.push_back(&item);
        else if (item.code == 999) slot.comments = true;
      }
      lock.lock();
      slot.status = status;
      if (readerWaiting) ready.notify_one();
    }
  }

  Status tokenize(const Piece& piece, Slot& slot) const {
    OdDxfTokenizer t(fileBegin, fileEnd, piece.begin, piece.line);
    slot.items.clear();
    const char* at = t.m_p;
    OdUInt64 atLine = t.m_line;
    constexpr size_t kRecent = 4;
    std::pair<std::string_view, OdDbDxfSub> recent[kRecent];
    size_t nextRecent = 0;
    try {
      OdDbDxfItem item;
      while (t.m_p < piece.end) {
        at = t.m_p;
        atLine = t.m_line;
        if (!t.nextAscii(item)) break;  // blanks at the end of the file
        // A subclass marker is looked up here, off the reading thread (the few markers of the
        // last objects first).
        if (item.code == 100) {
          const std::string_view marker = item.view();
          size_t k = 0;
          while (k < kRecent && recent[k].first != marker) ++k;
          if (k == kRecent) {
            k = nextRecent;
            nextRecent = (nextRecent + 1) % kRecent;
            recent[k] = {marker, OdDbDxfFiler::subclassOf(marker)};
          }
          item.i = OdDbDxfItem::kSubclassTag | static_cast<OdInt64>(recent[k].second);
        }
        slot.items.push_back(item);
      }
    } catch (const OdError&) {
      // The reading thread reads the group again and meets the same error.
      slot.stopAt = at;
      slot.stopLine = atLine;
      return Status::kStopped;
    }
    if (t.m_p == piece.end && t.m_p < fileEnd) {
      slot.stopAt = t.m_p;
      slot.stopLine = t.m_line;
      return Status::kDone;
    }
    if (t.m_p > piece.end) {
      // A group ran past the end of the piece: read again on the reading thread.
      slot.items.pop_back();
      slot.stopAt = at;
      slot.stopLine = atLine;
      return Status::kStopped;
    }
    // The end of the file.
    slot.stopAt = t.m_p;
    slot.stopLine = t.m_line;
    return Status::kStopped;
  }
};

OdDxfTokenizer::OdDxfTokenizer(const char* begin, const char* end, const char* p, OdUInt64 line)
    : m_begin(begin), m_p(p), m_end(end), m_line(line) {}

OdDxfTokenizer::~OdDxfTokenizer() = default;

void OdDxfTokenizer::readAhead(unsigned threads, size_t pieceBytes, const std::function<void(size_t, size_t)>& releasePages) {
  if (m_binary || threads < 2 || m_ahead || m_aheadPos != m_aheadEnd) return;
  pieceBytes = std::max<size_t>(pieceBytes, 64);
  const char* start = m_p;
  const size_t bytes = static_cast<size_t>(m_end - start);
  const size_t wanted = bytes / pieceBytes;
  if (wanted < 2) return;
  // Cuts at line starts near every pieceBytes.
  std::vector<const char*> cuts{start};
  for (size_t k = 1; k < wanted; ++k) {
    const char* q = start + k * pieceBytes;
    if (q <= cuts.back()) continue;
    const char* nl = static_cast<const char*>(std::memchr(q - 1, '\n', static_cast<size_t>(m_end - (q - 1))));
    if (!nl || nl + 1 >= m_end) break;
    if (nl + 1 > cuts.back()) cuts.push_back(nl + 1);
  }
  if (cuts.size() < 2) return;
  cuts.push_back(m_end);
  // The line number of every cut: the line feeds between them, counted on the threads.
  const size_t ranges = cuts.size() - 1;
  std::vector<size_t> feeds(ranges, 0);
  {
    const size_t counters = std::min<size_t>(threads, ranges);
    std::vector<std::thread> counting;
    auto count = [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i) feeds[i] = countLineFeeds(cuts[i], cuts[i + 1]);
    };
    size_t done = 0;
    for (size_t c = 1; c < counters; ++c) {
      const size_t last = ranges * c / counters;
      try {
        counting.emplace_back(count, done, last);
      } catch (const std::system_error&) {
        count(done, last);
      }
      done = last;
    }
    count(done, ranges);
    for (std::thread& t : counting) t.join();
  }
  auto ahead = std::make_unique<ReadAhead>(m_begin, m_end);
  OdUInt64 line = m_line;
  ahead->pieces.push_back({start, nullptr, m_line});
  for (size_t i = 1; i < ranges; ++i) {
    line += feeds[i - 1];
    const char* at = cuts[i];
    OdUInt64 atLine = line;
    if ((atLine - m_line) % 2 != 0) {
      // A value line: the piece begins with the next line.
      const char* nl = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(m_end - at)));
      if (!nl || nl + 1 >= m_end) break;
      at = nl + 1;
      ++atLine;
    }
    if (at <= ahead->pieces.back().begin) continue;
    ahead->pieces.back().end = at;
    ahead->pieces.push_back({at, nullptr, atLine});
  }
  ahead->pieces.back().end = m_end;
  if (ahead->pieces.size() < 2) return;
  const size_t workers = std::min<size_t>(threads - 1, ahead->pieces.size());
  ahead->slots.resize(std::min<size_t>(ahead->pieces.size(), 2 * workers + 2));
  for (ReadAhead::Slot& slot : ahead->slots) slot.items.reserve(pieceBytes / 12);
  for (size_t w = 0; w < workers; ++w) {
    try {
      ahead->workers.emplace_back([a = ahead.get()] { a->work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  if (ahead->workers.empty()) return;
  m_ahead = std::move(ahead);
  m_releasePages = releasePages;
}

bool OdDxfTokenizer::nextAhead(OdDbDxfItem& item) {
  ReadAhead& a = *m_ahead;
  while (true) {
    if (a.handing) {
      // The current piece is handed out: reading goes on where it ended.
      ReadAhead::Slot& done = a.slotOf(a.current);
      m_p = done.stopAt;
      m_line = done.stopLine;
      if (done.status != ReadAhead::Status::kDone || a.current + 1 >= a.pieces.size()) {
        m_aheadPos = m_aheadEnd = nullptr;
        m_aheadZeros = m_aheadZerosEnd = nullptr;
        m_ahead.reset();
        return nextAscii(item);
      }
      bool wake;
      {
        std::lock_guard<std::mutex> lock(a.mutex);
        ++a.current;
        wake = a.workersWaiting > 0;
      }
      if (wake) a.room.notify_one();
      // The bytes before the piece just read are behind the reading for good (groups of an
      // object that began there may still be in use; pages touched again come back anyway).
      // They go kReleaseRun bytes at a time: each call makes every processor running a thread
      // of the program drop its cached address translations.
      if (m_releasePages && a.current >= 2) {
        const size_t upTo = static_cast<size_t>(a.pieces[a.current - 1].begin - m_begin);
        if (upTo >= m_released + kReleaseRun) {
          m_releasePages(m_released, upTo);
          m_released = upTo;
        }
      }
    }
    a.handing = true;
    ReadAhead::Slot& slot = a.slotOf(a.current);
    {
      std::unique_lock<std::mutex> lock(a.mutex);
      auto isReady = [&] { return slot.piece == a.current && slot.status != ReadAhead::Status::kWaiting; };
      if (!isReady()) {
        a.readerWaiting = true;
        a.ready.wait(lock, isReady);
        a.readerWaiting = false;
      }
    }
    m_aheadPos = slot.items.data();
    m_aheadEnd = m_aheadPos + slot.items.size();
    m_aheadZeros = slot.comments ? nullptr : slot.zeros.data();
    m_aheadZerosEnd = slot.comments ? nullptr : slot.zeros.data() + slot.zeros.size();
    if (m_aheadPos != m_aheadEnd) {
      item = *m_aheadPos++;
      m_line = item.where + 2;
      return true;
    }
  }
}

OdDxfTokenizer::OdDxfTokenizer(const char* data, size_t size) : m_begin(data), m_p(data), m_end(data + size) {
  if (hasBinarySentinel(data, size)) {
    m_binary = true;
    m_p = data + kSentinelSize;
    // The first group is (0, "SECTION"): one byte of code before R13, two after.
    if (m_end - m_p >= 2 && m_p[0] == 0 && m_p[1] == 'S') m_byteCodes = true;
    return;
  }
  // A UTF-8 byte order mark is not part of the first line.
  if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
      static_cast<unsigned char>(data[2]) == 0xBF)
    m_p += 3;
}

OdString OdDxfTokenizer::where(OdUInt64 pos) const {
  OdString s;
  if (m_binary) s.format(L"byte offset %llu", static_cast<unsigned long long>(pos));
  else s.format(L"line %llu", static_cast<unsigned long long>(pos));
  return s;
}

void OdDxfTokenizer::fail(OdUInt64 pos, const OdString& what) const {
  throw OdError(eDxfSyntaxError, what + L" (" + where(pos) + L")");
}

void OdDxfTokenizer::parseAsciiValue(OdDbDxfItem& item, const char* v, size_t n, OdUInt64 line) const {
  item.text = v;
  item.length = static_cast<OdUInt32>(n);
  item.hexText = 0;
  switch (item.storage) {
    case OdDxfCode::kText: return;
    case OdDxfCode::kBinary: item.hexText = 1; return;
    case OdDxfCode::kHandle: {
      OdUInt64 h;
      item.h = OdDbHandle::parse(v, n, h) ? h : 0;
      return;
    }
    default: break;
  }
  // Numbers: blanks around them do not count, a leading '+' is allowed.
  const char* s = v;
  const char* e = v + n;
  while (s < e && isBlank(*s)) ++s;
  while (e > s && isBlank(e[-1])) --e;
  if (s < e && *s == '+') ++s;
  if (s == e) fail(line + 1, OdString().format(L"group %d has no value", item.code));
  if (item.storage == OdDxfCode::kDouble) {
    double d = 0;
    if (fastDouble(s, e, m_end, d)) {
      item.d = d;
      return;
    }
    auto r = std::from_chars(s, e, d, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(d))
      fail(line + 1, OdString().format(L"the value '%ls' of group %d is not a number", shown(v, n).c_str(), item.code));
    item.d = d;
    return;
  }
  OdInt64 i = 0;
  auto r = std::from_chars(s, e, i);
  if (r.ec != std::errc() || r.ptr != e) {
    // Some writers give whole numbers with a fraction ("1.0"): a number all the same.
    double d = 0;
    auto rd = std::from_chars(s, e, d, std::chars_format::general);
    if (rd.ec != std::errc() || rd.ptr != e || !std::isfinite(d) || std::fabs(d) > 9.2e18)
      fail(line + 1, OdString().format(L"the value '%ls' of group %d is not an integer", shown(v, n).c_str(), item.code));
    i = static_cast<OdInt64>(d);
  }
  item.i = i;
}

bool OdDxfTokenizer::nextAscii(OdDbDxfItem& item) {
  if (m_p >= m_end) return false;
  // The group code line.
  const char* lineStart = m_p;
  const char* nl = findLineFeed(m_p, m_end);
  const char* lineEnd = nl ? nl : m_end;
  OdUInt64 codeLine = m_line;
  const char* s = lineStart;
  const char* e = lineEnd;
  while (s < e && isBlank(*s)) ++s;
  while (e > s && isBlank(e[-1])) --e;
  if (s == e && !nl) return false;  // blanks at the very end of the file
  int code = 0;
  const bool isCode = parseCode(s, e, code);
  // (A failure leaves the reading after the bad line, where a recovering reader goes on.)
  m_p = nl ? nl + 1 : m_end;
  ++m_line;
  if (!isCode)
    fail(codeLine, OdString(L"the group code '") + shown(s, static_cast<size_t>(e - s)) + L"' is not a number");
  item.code = static_cast<OdInt16>(code);
  item.storage = static_cast<OdUInt8>(OdDxfCode::storage(code));
  if (item.storage == OdDxfCode::kInvalid || code != item.code)
    fail(codeLine, OdString().format(L"invalid group code %d", code));
  item.where = codeLine;
  // The value line.
  if (!nl || m_p >= m_end) fail(codeLine, OdString().format(L"the file ends after group code %d without its value", code));
  const char* vnl = findLineFeed(m_p, m_end);
  const char* vEnd = vnl ? vnl : m_end;
  const char* v = m_p;
  if (vEnd > v && vEnd[-1] == '\r') --vEnd;
  m_p = vnl ? vnl + 1 : m_end;
  ++m_line;
  parseAsciiValue(item, v, static_cast<size_t>(vEnd - v), codeLine);
  return true;
}

bool OdDxfTokenizer::resync() {
  if (m_p >= m_end) return false;
  if (!m_binary) return true;  // ASCII goes on after the bad line
  // Binary: the next 0 group with a name in capitals ("LINE", "ENDSEC" ...).
  size_t codeBytes = m_byteCodes ? 1 : 2;
  for (const char* p = m_p; p + codeBytes + 2 < m_end; ++p) {
    if (p[0] != 0 || (codeBytes == 2 && p[1] != 0)) continue;
    const char* name = p + codeBytes;
    const char* q = name;
    while (q < m_end && q - name < 64 && ((*q >= 'A' && *q <= 'Z') || (*q >= '0' && *q <= '9') || *q == '_' || *q == '$'))
      ++q;
    if (q - name >= 3 && q < m_end && *q == 0 && name[0] >= 'A' && name[0] <= 'Z') {
      m_p = p;
      return true;
    }
  }
  m_p = m_end;
  return false;
}

bool OdDxfTokenizer::nextBinary(OdDbDxfItem& item) {
  if (m_p >= m_end) return false;
  OdUInt64 pos = static_cast<OdUInt64>(m_p - m_begin);
  item.where = pos;
  auto need = [&](size_t n, const wchar_t* what) {
    if (static_cast<size_t>(m_end - m_p) < n) {
      OdUInt64 at = static_cast<OdUInt64>(m_p - m_begin);
      m_p = m_end;
      fail(at, OdString(L"the file ends inside ") + what);
    }
  };
  int code;
  if (m_byteCodes) {
    unsigned char c = static_cast<unsigned char>(*m_p++);
    if (c == 255) {
      need(2, L"a group code");
      code = readLe<OdInt16>(m_p);
      m_p += 2;
    } else {
      code = c;
    }
  } else {
    need(2, L"a group code");
    code = readLe<OdInt16>(m_p);
    m_p += 2;
  }
  item.code = static_cast<OdInt16>(code);
  item.storage = static_cast<OdUInt8>(OdDxfCode::storage(code));
  if (item.storage == OdDxfCode::kInvalid) fail(pos, OdString().format(L"invalid group code %d", code));
  item.hexText = 0;
  item.text = nullptr;
  item.length = 0;
  switch (item.storage) {
    case OdDxfCode::kDouble:
      need(8, L"a real value");
      item.d = readLe<double>(m_p);
      m_p += 8;
      if (!std::isfinite(item.d)) fail(pos, OdString().format(L"the value of group %d is not a number", code));
      break;
    case OdDxfCode::kInt16:
      need(2, L"an integer value");
      item.i = readLe<OdInt16>(m_p);
      m_p += 2;
      break;
    case OdDxfCode::kInt32:
      need(4, L"an integer value");
      item.i = readLe<OdInt32>(m_p);
      m_p += 4;
      break;
    case OdDxfCode::kInt64:
      need(8, L"an integer value");
      item.i = readLe<OdInt64>(m_p);
      m_p += 8;
      break;
    case OdDxfCode::kBool:
      need(1, L"a Boolean value");
      item.i = static_cast<unsigned char>(*m_p++);
      break;
    case OdDxfCode::kBinary: {
      need(1, L"a binary chunk");
      size_t n = static_cast<unsigned char>(*m_p++);
      need(n, L"a binary chunk");
      item.text = m_p;
      item.length = static_cast<OdUInt32>(n);
      m_p += n;
      break;
    }
    default: {
      const char* z = static_cast<const char*>(std::memchr(m_p, 0, static_cast<size_t>(m_end - m_p)));
      if (!z) {
        m_p = m_end;
        fail(pos, OdString().format(L"the file ends inside the text of group %d", code));
      }
      item.text = m_p;
      item.length = static_cast<OdUInt32>(z - m_p);
      m_p = z + 1;
      if (item.storage == OdDxfCode::kHandle) {
        OdUInt64 h;
        item.h = OdDbHandle::parse(item.text, item.length, h) ? h : 0;
      }
      break;
    }
  }
  return true;
}
