// The calendar arithmetic checked against the standard library's civil calendar.
#include "framework/platform/uCalendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace parlovex {
namespace {

// Walks every day from 1-01-01 to 9999-12-31 as days since 1970-01-01; ASSERT stops at the first
// mismatch and reports its day count.
TEST(CalendarTest, AgreesWithStdChronoFromYear1To9999) {
  using namespace std::chrono;
  const std::int64_t first = sys_days(year{1} / January / 1).time_since_epoch().count();
  const std::int64_t last = sys_days(year{9999} / December / 31).time_since_epoch().count();
  for (std::int64_t days = first; days <= last; ++days) {
    const year_month_day expected{sys_days(std::chrono::days(days))};
    const TCivilDate date = CivilFromDays(days);
    ASSERT_EQ(date.Year, static_cast<int>(expected.year())) << days;
    ASSERT_EQ(date.Month, static_cast<int>(static_cast<unsigned>(expected.month()))) << days;
    ASSERT_EQ(date.Day, static_cast<int>(static_cast<unsigned>(expected.day()))) << days;
    // Converting the date back must give the same day count, so both directions agree.
    ASSERT_EQ(DaysFromCivil(date.Year, date.Month, date.Day), days);
    const year_month_day_last monthEnd{expected.year(), month_day_last{expected.month()}};
    ASSERT_EQ(DaysInMonth(date.Year, date.Month),
              static_cast<int>(static_cast<unsigned>(monthEnd.day())));
    const std::int64_t yearStart =
        sys_days(expected.year() / January / 1).time_since_epoch().count();
    // DayOfYear counts from zero: 1 January gives 0, because yearStart is that day's count.
    ASSERT_EQ(DayOfYear(date.Year, date.Month, date.Day), days - yearStart);
  }
}

TEST(CalendarTest, DayNumbersCountFrom30December1899) {
  // Day numbers count from 30 December 1899 as day 0; kUnixEpochDay is where 1970-01-01 falls on
  // that scale.
  EXPECT_EQ(DayNumberFromCivil(1899, 12, 30), 0);
  EXPECT_EQ(DayNumberFromCivil(1970, 1, 1), kUnixEpochDay);
  const TCivilDate date = CivilFromDayNumber(0);
  EXPECT_EQ(date.Year, 1899);
  EXPECT_EQ(date.Month, 12);
  EXPECT_EQ(date.Day, 30);
}

}  // namespace
}  // namespace parlovex
