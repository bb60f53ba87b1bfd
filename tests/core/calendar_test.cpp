#include "core/calendar.h"

#include <gtest/gtest.h>

#include <ctime>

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

// The local date and time to the minute, as the C runtime reads the clock.
LocalDateTime RuntimeMinute(std::time_t at) {
  const std::tm* t = std::localtime(&at);
  return {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, 0};
}

TEST(Calendar, TestClockReplacesNow) {
  {
    qv::ScopedTestClock clock({2024, 3, 1, 4, 59, 59});
    EXPECT_EQ(qv::Now(), (LocalDateTime{2024, 3, 1, 4, 59, 59}));
  }
  // Without one, Now is the system's local clock again; a minute may turn
  // between the readings.
  const std::time_t before = std::time(nullptr);
  LocalDateTime now = qv::Now();
  const std::time_t after = std::time(nullptr);
  now.second = 0;
  EXPECT_TRUE(now == RuntimeMinute(before) || now == RuntimeMinute(after))
      << now.year << "/" << now.month << "/" << now.day << " " << now.hour << ":" << now.minute;
  EXPECT_GE(qv::Now().year, 2020);
}

}  // namespace
