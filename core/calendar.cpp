/*
 * Keeps local date and time on the proleptic Gregorian calendar. Now reads the test override when
 * one is set and the system clock otherwise. DaysFromCivil turns dates into day counts and AddDays
 * turns them back. ParseDateTime checks the exact text shape before it range-checks the fields.
 * ScopedTestClock saves the override in force and restores it on destruction, so clocks can nest.
 */
#include "core/calendar.h"

#include <windows.h>

#include <cstdio>

namespace qv {
namespace {
std::optional<LocalDateTime> g_test_now;
}

LocalDateTime Now() {
  if (g_test_now) return *g_test_now;
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

ScopedTestClock::ScopedTestClock(const LocalDateTime& fixed) : previous_(g_test_now) { g_test_now = fixed; }
ScopedTestClock::~ScopedTestClock() { g_test_now = previous_; }
// previous_ is left as it is, so the destructor still restores what was in force before
// construction, not what was in force before Set.
void ScopedTestClock::Set(const LocalDateTime& fixed) { g_test_now = fixed; }

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Howard Hinnant's days_from_civil.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so February's leap day falls at the end of the shifted year. For
  // example, 2024-02-29 becomes day 365 of shifted year 2023.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalDateTime AddDays(const LocalDateTime& t, int days) {
  int64_t z = DaysFromCivil(t.year, t.month, t.day) + days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime r = t;
  r.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  r.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  r.year = static_cast<int>(yoe + era * 400 + (r.month <= 2));
  return r;
}

std::wstring FormatDate(const LocalDateTime& t) {
  wchar_t buf[16];
  swprintf(buf, 16, L"%04d/%02d/%02d", t.year, t.month, t.day);
  return buf;
}

std::optional<LocalDateTime> ParseDateTime(const std::wstring& s) {
  // yyyy/mm/dd HH:MM:SS
  static const wchar_t shape[] = L"dddd/dd/dd dd:dd:dd";
  if (s.size() != 19) return std::nullopt;
  for (size_t i = 0; i < 19; ++i) {
    if (shape[i] == L'd' ? !(s[i] >= L'0' && s[i] <= L'9') : s[i] != shape[i]) return std::nullopt;
  }
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - L'0');
    return v;
  };
  LocalDateTime t{num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2)};
  // The month is checked before DaysInMonth indexes with it, and the day is checked against the
  // month's length, so 2023/02/29 fails while 2024/02/29 passes; years below 100 are rejected as
  // well.
  if (t.year < 100 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

int64_t MinutesBetween(const LocalDateTime& from, const LocalDateTime& to) {
  auto minutes = [](const LocalDateTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 1440 + t.hour * 60 + t.minute;
  };
  // Day counts times 1440 carry the difference across midnight and month ends; for example,
  // 2024/02/29 23:50 to 2024/03/01 00:10 gives 20.
  return minutes(to) - minutes(from);
}

}  // namespace qv
