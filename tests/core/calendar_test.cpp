#include "core/calendar.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using qv::LocalDateTime;

TEST(Calendar, AddDaysAcrossMonthYearAndLeapDay) {
  struct Case {
    LocalDateTime from;
    int days;
    std::wstring date;
  } cases[] = {
      {{2024, 2, 28, 10, 0, 0}, 1, L"2024/02/29"}, {{2024, 3, 1, 0, 0, 0}, -1, L"2024/02/29"},
      {{2023, 3, 1, 0, 0, 0}, -1, L"2023/02/28"},  {{2026, 12, 31, 23, 0, 0}, 1, L"2027/01/01"},
      {{2027, 1, 1, 4, 0, 0}, -1, L"2026/12/31"},  {{2027, 2, 1, 4, 0, 0}, -1, L"2027/01/31"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::FormatDate(qv::AddDays(c.from, c.days)), c.date);
}

TEST(Calendar, ParseDateTimeAcceptsOnlyValidTexts) {
  EXPECT_TRUE(qv::ParseDateTime(L"2024/02/29 23:59:00"));
  EXPECT_EQ(qv::ParseDateTime(L"2026/12/31 23:59:59"), (LocalDateTime{2026, 12, 31, 23, 59, 59}));
  for (const wchar_t* bad :
       {L"", L"2023/02/29 10:00:00", L"2024/13/01 10:00:00", L"2024/01/01 24:00:00", L"2024/1/01 10:00:00",
        L"2024/01/01 10:00", L"2026/01/00 10:00:00", L"2026/04/31 10:00:00", L"2026/01/01 10:60:00",
        L"2026/01/01 10:00:60", L"2026-01-01 10:00:00", L"2026/01/01  5:30:00", L"2026/01/01 10:00:00 "})
    EXPECT_FALSE(qv::ParseDateTime(bad)) << bad;
}

TEST(Calendar, MinutesBetweenCutsToTheMinute) {
  EXPECT_EQ(qv::MinutesBetween({2024, 1, 1, 10, 0, 59}, {2024, 1, 1, 10, 1, 0}), 1);
  EXPECT_EQ(qv::MinutesBetween({2024, 12, 31, 23, 59, 0}, {2025, 1, 1, 0, 0, 0}), 1);
  EXPECT_EQ(qv::MinutesBetween({2024, 1, 1, 10, 5, 0}, {2024, 1, 1, 10, 0, 0}), -5);
  EXPECT_EQ(qv::MinutesBetween({2026, 4, 30, 23, 59, 59}, {2026, 5, 1, 0, 0, 0}), 1);
}

// The local date and time to the minute, read another way: the system's
// UTC clock through the time zone. (The C runtime's localtime would follow a
// TZ variable of its own reading, which a Unix TZ such as Asia/Tokyo that
// the process inherits makes wrong.)
LocalDateTime ClockMinute() {
  FILETIME utc, local;
  SYSTEMTIME t;
  GetSystemTimeAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, 0};
}

TEST(Calendar, TestClockReplacesNow) {
  {
    qv::ScopedTestClock clock({2024, 3, 1, 4, 59, 59});
    EXPECT_EQ(qv::Now(), (LocalDateTime{2024, 3, 1, 4, 59, 59}));
  }
  // Without one, Now is the system's local clock again; a minute may turn
  // between the readings.
  const LocalDateTime before = ClockMinute();
  LocalDateTime now = qv::Now();
  const LocalDateTime after = ClockMinute();
  now.second = 0;
  EXPECT_TRUE(now == before || now == after)
      << now.year << "/" << now.month << "/" << now.day << " " << now.hour << ":" << now.minute;
  EXPECT_GE(qv::Now().year, 2020);
}

}  // namespace
