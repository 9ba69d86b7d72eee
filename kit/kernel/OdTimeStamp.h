// OdTimeStamp: a date and time as the drawing formats keep them (a Julian day and the
// milliseconds of that day), e.g. the TDCREATE and TDUPDATE header values.
#pragma once

#include "kit/kernel/OdString.h"

class OdTimeStamp {
 public:
  enum InitialValue { kInitZero = 1, kInitLocalTime = 2, kInitUniversalTime = 3 };
  OdTimeStamp() = default;
  explicit OdTimeStamp(InitialValue init);
  OdTimeStamp(OdUInt16 month, OdUInt16 day, OdUInt16 year, OdUInt16 hour, OdUInt16 minute, OdUInt16 second,
              OdUInt16 millisecond = 0);

  // The drawing form: Julian day number with the time of day as fraction (2451545.5 is
  // 1 January 2000, 12:00).
  double julianFraction() const { return m_julianDay + m_msec / 86400000.0; }
  void setJulianFraction(double value);
  OdInt32 julianDay() const { return m_julianDay; }
  OdInt32 msecsPastMidnight() const { return m_msec; }
  void setJulianDay(OdInt32 day) { m_julianDay = day; }
  void setMsecsPastMidnight(OdInt32 msec) { m_msec = msec; }

  void getDate(short& month, short& day, short& year) const;
  void setDate(short month, short day, short year);
  void getTime(short& hour, short& minute, short& second, short& millisecond) const;
  void setTime(short hour, short minute, short second, short millisecond);
  short month() const;
  short day() const;
  short year() const;
  short hour() const { return static_cast<short>(m_msec / 3600000); }
  short minute() const { return static_cast<short>((m_msec / 60000) % 60); }
  short second() const { return static_cast<short>((m_msec / 1000) % 60); }
  short millisecond() const { return static_cast<short>(m_msec % 1000); }
  // 0 = Sunday.
  int dayOfWeek() const { return static_cast<int>((m_julianDay + 1) % 7); }

  void getLocalTime();
  void getUniversalTime();
  void localToUniversal();
  void universalToLocal();

  // strftime-style formatting with English day and month names, independent of the locale.
  // "%#d" is the day without a leading zero.
  void strftime(const OdString& format, OdString& result) const;

  bool operator==(const OdTimeStamp& o) const { return m_julianDay == o.m_julianDay && m_msec == o.m_msec; }
  bool operator!=(const OdTimeStamp& o) const { return !(*this == o); }
  bool operator<(const OdTimeStamp& o) const {
    return m_julianDay < o.m_julianDay || (m_julianDay == o.m_julianDay && m_msec < o.m_msec);
  }

 private:
  void fromUnix(OdInt64 seconds, OdInt32 msec);
  OdInt64 toUnix() const;
  OdInt32 m_julianDay = 0;
  OdInt32 m_msec = 0;
};
