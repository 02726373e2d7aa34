// The bounds of a date range read from ISO dates and date-times, and which times lie inside.
#include "history/models/uDateRange.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace parlovex {
namespace {

// 2005-04-01 00:00:00 counted as UTC, worked out by hand: 12,874 days after 1970-01-01.
constexpr std::int64_t kApril2005 = 12'874LL * 86'400;

TEST(DateRangeTest, BoundsReadAsTheClockReadingCountedAsUtc) {
  struct TCase {
    std::string Text;
    std::optional<std::int64_t> Seconds;  // nothing: refused
    std::string ErrorPart;                // a part of the reason given
  };
  const TCase cases[] = {
      {"2005-04-01", kApril2005, ""},
      {"2005-04-01T08:54", kApril2005 + 8 * 3600 + 54 * 60, ""},
      {"2005-04-01T08:54:38", kApril2005 + 8 * 3600 + 54 * 60 + 38, ""},
      {"2005-04-01 08:54:38", kApril2005 + 8 * 3600 + 54 * 60 + 38, ""},
      {"1970-01-01", 0, ""},
      {"1969-12-31T23:59:59", -1, ""},
      {"2004-02-29", 12'477LL * 86'400, ""},
      {"9999-12-31T23:59:59", 253'402'300'799LL, ""},
      {"0001-01-01", -62'135'596'800LL, ""},
      // Refused: the shape, then the calendar, then the clock.
      {"", std::nullopt, "is not a date"},
      {"2005-4-1", std::nullopt, "is not a date"},
      {"2005/04/01", std::nullopt, "is not a date"},
      {"20050401", std::nullopt, "is not a date"},
      {"2005-04-01T08", std::nullopt, "is not a date"},
      {"2005-04-01T08:54:3", std::nullopt, "is not a date"},
      {"2005-04-01x08:54", std::nullopt, "is not a date"},
      {"2005-04-01T08:54Z", std::nullopt, "is not a date"},
      {"+005-04-01", std::nullopt, "is not a date"},
      {" 2005-04-01", std::nullopt, "is not a date"},
      {"yesterday", std::nullopt, "is not a date"},
      {"2005-02-29", std::nullopt, "no day of the calendar"},
      {"2005-13-01", std::nullopt, "no day of the calendar"},
      {"2005-00-10", std::nullopt, "no day of the calendar"},
      {"2005-04-31", std::nullopt, "no day of the calendar"},
      {"0000-01-01", std::nullopt, "no day of the calendar"},
      {"2005-04-01T24:00", std::nullopt, "no time of day"},
      {"2005-04-01T08:60", std::nullopt, "no time of day"},
      {"2005-04-01T08:54:60", std::nullopt, "no time of day"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string error;
    const std::optional<std::int64_t> seconds = ParseDateBound(c.Text, error);
    EXPECT_EQ(seconds, c.Seconds);
    if (c.Seconds) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.ErrorPart), std::string::npos) << error;
      EXPECT_NE(error.find("'" + c.Text + "'"), std::string::npos) << error;
    }
  }
}

TEST(DateRangeTest, AfterIsIncludedAndBeforeIsNot) {
  std::string error;
  const std::optional<TDateRange> range = ParseDateRange("2005-04-01", "2005-04-02", error);
  ASSERT_TRUE(range) << error;
  EXPECT_TRUE(range->Limits());
  EXPECT_FALSE(range->Contains(kApril2005 - 1));
  EXPECT_TRUE(range->Contains(kApril2005));
  EXPECT_TRUE(range->Contains(kApril2005 + 86'399));
  EXPECT_FALSE(range->Contains(kApril2005 + 86'400));

  const std::optional<TDateRange> open = ParseDateRange("", "", error);
  ASSERT_TRUE(open);
  EXPECT_FALSE(open->Limits());
  EXPECT_TRUE(open->Contains(INT64_MIN));
  EXPECT_TRUE(open->Contains(INT64_MAX));

  const std::optional<TDateRange> upTo = ParseDateRange("", "2005-04-01T00:00:01", error);
  ASSERT_TRUE(upTo);
  EXPECT_TRUE(upTo->Contains(kApril2005));
  EXPECT_FALSE(upTo->Contains(kApril2005 + 1));
}

TEST(DateRangeTest, ARangeThatHoldsNothingOrABoundThatDoesNotReadIsRefusedNamingItsOption) {
  struct TCase {
    std::string After, Before, ErrorStart;
  };
  const TCase cases[] = {
      {"2005-04-02", "2005-04-01", "--after '2005-04-02' is not earlier than --before"},
      {"2005-04-01", "2005-04-01", "--after '2005-04-01' is not earlier than --before"},
      {"2005-04-31", "", "--after: '2005-04-31'"},
      {"", "April", "--before: 'April'"},
      {"2005-04-01", "2005-04-01T25:00", "--before: '2005-04-01T25:00'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.After + " / " + c.Before);
    std::string error;
    EXPECT_FALSE(ParseDateRange(c.After, c.Before, error));
    EXPECT_TRUE(error.starts_with(c.ErrorStart)) << error;
  }
}

TEST(DateRangeTest, AQipTimeReachesTheFrameOfTheRange) {
  // A QIP header's whole second counts from 1899-12-30; 1970-01-01 is day 25,569.
  EXPECT_EQ(RangeSecondsOfWholeSecond(25'569LL * 86'400), 0);
  EXPECT_EQ(RangeSecondsOfWholeSecond((25'569LL + 12'874) * 86'400 + 5), kApril2005 + 5);
}

}  // namespace
}  // namespace parlovex
