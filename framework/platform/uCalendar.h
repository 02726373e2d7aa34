// Calendar arithmetic of the proleptic Gregorian calendar: leap years, month lengths and the
// conversion between civil dates and day numbers, the same for every layer.
#pragma once

#include <array>
#include <cstdint>

namespace parlovex {

// The day number (days since 1899-12-30, as TDateTime counts them) of 1970-01-01.
inline constexpr std::int64_t kUnixEpochDay = 25569;

constexpr bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of month 1..12 of year.
constexpr int DaysInMonth(std::int64_t year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Days of the year before the date (0 for 1 January).
constexpr int DayOfYear(std::int64_t year, int month, int day) {
  constexpr std::array<int, 12> kDaysBefore = {0,   31,  59,  90,  120, 151,
                                               181, 212, 243, 273, 304, 334};
  return kDaysBefore[static_cast<std::size_t>(month - 1)] + day - 1 +
         (IsLeapYear(year) && month > 2 ? 1 : 0);
}

// Days since 1970-01-01 of a valid civil date.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The day number (0 = 1899-12-30) of a valid civil date.
constexpr std::int64_t DayNumberFromCivil(std::int64_t year, int month, int day) {
  return DaysFromCivil(year, month, day) + kUnixEpochDay;
}

struct TCivilDate {
  std::int64_t Year;
  int Month;
  int Day;
};

// The civil date of a number of days since 1970-01-01.
constexpr TCivilDate CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;  // days since 0000-03-01
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The civil date of a day number (0 = 1899-12-30).
constexpr TCivilDate CivilFromDayNumber(std::int64_t dayNumber) {
  return CivilFromDays(dayNumber - kUnixEpochDay);
}

}  // namespace parlovex
