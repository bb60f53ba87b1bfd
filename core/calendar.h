// Local date and time as the parsers need it: the clock (through a seam that
// tests can set), calendar arithmetic on dates, the reading of
// "yyyy/mm/dd HH:MM:SS" texts and the difference of two instants in whole
// minutes. Japan has no daylight saving, and the listings sites give plain
// local wall-clock times, so all arithmetic is on the civil calendar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

struct LocalDateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalDateTime& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
           second == o.second;
  }
};

// The current local date and time: the system clock, or the time that a
// ScopedTestClock in force has set.
LocalDateTime Now();

// Replaces the clock for its lifetime (tests only; not thread-safe, nor needs
// to be: the modules start no thread).
class ScopedTestClock {
 public:
  explicit ScopedTestClock(const LocalDateTime& fixed);
  ~ScopedTestClock();
  void Set(const LocalDateTime& fixed);
  ScopedTestClock(const ScopedTestClock&) = delete;
  ScopedTestClock& operator=(const ScopedTestClock&) = delete;

 private:
  std::optional<LocalDateTime> previous_;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day);
// The date `days` days after (before, when negative) the date of `t`; the
// time of day is kept.
LocalDateTime AddDays(const LocalDateTime& t, int days);
// "yyyy/mm/dd".
std::wstring FormatDate(const LocalDateTime& t);
// Reads "yyyy/mm/dd HH:MM:SS" (exactly that shape, each field in range);
// nothing for a text that is no valid date and time.
std::optional<LocalDateTime> ParseDateTime(const std::wstring& text);
// Whole minutes from `from` to `to`, each cut down to its minute first.
int64_t MinutesBetween(const LocalDateTime& from, const LocalDateTime& to);

}  // namespace qv
