// The date range a run keeps to: the moments a message may have to be written, given as ISO dates
// or date-times ("--after", "--before").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/platform/uCalendar.h"

namespace parlovex {

inline constexpr std::int64_t kSecondsPerDay = 86'400;

// A QIP message's time in the frame of TDateRange, from the whole second its header shows
// (QIPWholeSecond, counted from 1899-12-30 00:00:00).
constexpr std::int64_t RangeSecondsOfWholeSecond(std::int64_t WholeSecond) {
  return WholeSecond - kUnixEpochDay * kSecondsPerDay;
}

// A range of message times in the frame every run compares them in: seconds of the clock reading
// counted from 1970-01-01 00:00:00 as if the reading were UTC (the XML times, the local times of
// QIP headers and the table's readings, each without a time-zone conversion). After is the
// first moment inside the range, Before the first moment after it: "--after 2005-01-01
// --before 2006-01-01" holds the year 2005 and nothing of 2006. A missing bound does not limit.
struct TDateRange {
  std::optional<std::int64_t> After;
  std::optional<std::int64_t> Before;

  // True when a bound is set: a run then looks at every message's time.
  bool Limits() const { return After.has_value() || Before.has_value(); }
  // True when Seconds (in the frame above) lies inside: at or after After, strictly before Before.
  bool Contains(std::int64_t Seconds) const {
    return (!After || Seconds >= *After) && (!Before || Seconds < *Before);
  }
};

// Reads one bound: "YYYY-MM-DD" (the day's first moment) or "YYYY-MM-DDTHH:MM" or
// "YYYY-MM-DDTHH:MM:SS" ("T" or one blank between date and time), a date of the years
// 0001..9999 that exists. Nothing, and a one-line reason in Error, when the text is none.
std::optional<std::int64_t> ParseDateBound(std::string_view Text, std::string& Error);

// Reads both bounds of a range; an empty text sets no bound. Nothing, and a one-line reason in
// Error naming the option ("--after", "--before"), when a bound does not read or when After is
// not earlier than Before (such a range would leave every message out).
std::optional<TDateRange> ParseDateRange(std::string_view AfterText, std::string_view BeforeText,
                                         std::string& Error);

}  // namespace parlovex
