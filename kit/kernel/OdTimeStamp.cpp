/*
 * Converts a moment between a calendar date, a Julian day with the milliseconds of that day, and
 * Unix seconds. The setters and clock readers write m_julianDay and m_msec, and the getters and
 * strftime work the date and time parts out of those two fields again. Zone shifts go through Unix
 * seconds, so an offset that crosses midnight, a month end or a year end needs no extra handling.
 * No zone is kept with the value: the caller has to know whether it holds local or universal time.
 */
#include "kit/kernel/OdTimeStamp.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

namespace {

// Gregorian calendar <-> Julian day number (the day starting at noon is counted from midnight
// here, as the drawing formats do: day 2440588 is 1 January 1970).
OdInt32 toJulian(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last: a is 1 for January and February,
  // which then belong to the year before. For 1 January 1970, a = 1, yy = 6769 and mm = 10, giving
  // 307 + 2470685 + 1692 - 67 + 16 - 32045 = 2440588.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void fromJulian(OdInt32 jd, int& y, int& m, int& d) {
  int a = jd + 32044;
  // Peels off centuries (146097 days in 400 years), then years (1461 days in four), then months
  // counted from March.
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

constexpr OdInt32 kUnixEpochDay = 2440588;

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

OdTimeStamp::OdTimeStamp(InitialValue init) {
  if (init == kInitLocalTime) getLocalTime();
  else if (init == kInitUniversalTime) getUniversalTime();
}

OdTimeStamp::OdTimeStamp(OdUInt16 month, OdUInt16 day, OdUInt16 year, OdUInt16 hour, OdUInt16 minute,
                         OdUInt16 second, OdUInt16 millisecond) {
  setDate(month, day, year);
  setTime(hour, minute, second, millisecond);
}

void OdTimeStamp::setJulianFraction(double value) {
  // NaN and infinity also become day 0, and the upper bound keeps the cast to 32 bits in range.
  if (!std::isfinite(value) || value < 0 || value > 1e8) value = 0;
  double day = std::floor(value);
  m_julianDay = static_cast<OdInt32>(day);
  m_msec = static_cast<OdInt32>(std::lround((value - day) * 86400000.0));
  // Rounding can reach a whole day: 2451545.999999999 gives 86400000 ms, which has to become day
  // 2451546 at 0 ms.
  if (m_msec >= 86400000) { ++m_julianDay; m_msec -= 86400000; }
}

void OdTimeStamp::getDate(short& month, short& day, short& year) const {
  int y, m, d;
  fromJulian(m_julianDay, y, m, d);
  month = static_cast<short>(m);
  day = static_cast<short>(d);
  year = static_cast<short>(y);
}

void OdTimeStamp::setDate(short month, short day, short year) { m_julianDay = toJulian(year, month, day); }

void OdTimeStamp::getTime(short& hour, short& minute, short& sec, short& msec) const {
  // The parameters hour and minute hide the methods of the same name, hence this->.
  hour = this->hour();
  minute = this->minute();
  sec = this->second();
  msec = this->millisecond();
}

void OdTimeStamp::setTime(short hour, short minute, short sec, short msec) {
  m_msec = ((hour * 60 + minute) * 60 + sec) * 1000 + msec;
}

short OdTimeStamp::month() const { short m, d, y; getDate(m, d, y); return m; }
short OdTimeStamp::day() const { short m, d, y; getDate(m, d, y); return d; }
short OdTimeStamp::year() const { short m, d, y; getDate(m, d, y); return y; }

void OdTimeStamp::fromUnix(OdInt64 seconds, OdInt32 msec) {
  OdInt64 days = seconds / 86400;
  OdInt64 rest = seconds % 86400;
  // Division truncates towards zero, so times before 1970 borrow a day: -1 second gives days 0 and
  // rest -1, then day 2440587 and 86399 seconds.
  if (rest < 0) { rest += 86400; --days; }
  m_julianDay = static_cast<OdInt32>(kUnixEpochDay + days);
  m_msec = static_cast<OdInt32>(rest * 1000 + msec);
}

OdInt64 OdTimeStamp::toUnix() const {
  // Widened before multiplying, as the seconds soon outgrow 32 bits. Milliseconds are lost here,
  // so callers pass m_msec % 1000 to fromUnix themselves.
  return static_cast<OdInt64>(m_julianDay - kUnixEpochDay) * 86400 + m_msec / 1000;
}

void OdTimeStamp::getUniversalTime() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  fromUnix(tv.tv_sec, static_cast<OdInt32>(tv.tv_usec / 1000));
}

void OdTimeStamp::getLocalTime() {
  getUniversalTime();
  universalToLocal();
}

void OdTimeStamp::universalToLocal() {
  time_t t = static_cast<time_t>(toUnix());
  tm local;
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC and includes summer time in force at t.
  fromUnix(toUnix() + local.tm_gmtoff, m_msec % 1000);
}

void OdTimeStamp::localToUniversal() {
  time_t t = static_cast<time_t>(toUnix());
  tm local;
  localtime_r(&t, &local);
  fromUnix(toUnix() - local.tm_gmtoff, m_msec % 1000);
}

void OdTimeStamp::strftime(const OdString& format, OdString& result) const {
  short mo, d, y;
  getDate(mo, d, y);
  std::wstring out;
  const std::wstring& f = format.str();
  auto two = [&](int v) {
    out += static_cast<wchar_t>(L'0' + (v / 10) % 10);
    out += static_cast<wchar_t>(L'0' + v % 10);
  };
  for (size_t i = 0; i < f.size(); ++i) {
    // A % that ends the format has no conversion letter and is copied as it stands.
    if (f[i] != L'%' || i + 1 >= f.size()) { out += f[i]; continue; }
    wchar_t c = f[++i];
    bool noPad = false;
    if (c == L'#' && i + 1 < f.size()) { noPad = true; c = f[++i]; }
    auto num = [&](int v) { if (noPad) out += std::to_wstring(v); else two(v); };
    switch (c) {
      case L'A': out += OdString(kDays[dayOfWeek()]).str(); break;
      case L'a': out += OdString(kDays[dayOfWeek()]).left(3).str(); break;
      // Maps months 1 to 12 onto indexes 0 to 11.
      case L'B': out += OdString(kMonths[(mo + 11) % 12]).str(); break;
      case L'b': out += OdString(kMonths[(mo + 11) % 12]).left(3).str(); break;
      case L'd': num(d); break;
      case L'm': num(mo); break;
      case L'Y': out += std::to_wstring(y); break;
      case L'y': num(y % 100); break;
      case L'H': num(hour()); break;
      // Hours 0 and 12 both print as 12, and 13 prints as 1.
      case L'I': num(hour() % 12 == 0 ? 12 : hour() % 12); break;
      case L'M': num(minute()); break;
      case L'S': num(second()); break;
      case L'p': out += hour() < 12 ? L"AM" : L"PM"; break;
      case L'%': out += L'%'; break;
      default: out += L'%'; out += c; break;
    }
  }
  result = OdString(std::move(out));
}
