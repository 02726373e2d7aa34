#include "framework/core/uTimeZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace parlovex {
namespace {

// Where the zone file names a type of local time; a test writes them byte by byte.
struct TTestTransition {
  std::int64_t When;
  std::uint8_t Type;
};

std::string BigEndianBytes(std::int64_t value, int size) {
  std::string out;
  for (int i = size - 1; i >= 0; --i)
    out += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF);
  return out;
}

// A TZif version 2 file: an empty 32-bit part (one type of offset 0), then the 64-bit part with
// these transitions and type offsets, then the rule line.
std::string ZoneFile(const std::vector<TTestTransition>& transitions,
                     const std::vector<std::int32_t>& offsets, const std::string& rule) {
  const auto header = [](std::size_t timecnt, std::size_t typecnt, std::size_t charcnt) {
    std::string bytes = "TZif2" + std::string(15, '\0');
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{0}, std::size_t{0}, timecnt, typecnt, charcnt})
      bytes += BigEndianBytes(static_cast<std::int64_t>(count), 4);
    return bytes;
  };
  std::string bytes =
      header(0, 1, 4) + BigEndianBytes(0, 4) + std::string(2, '\0') + "UTC" + std::string(1, '\0');
  bytes += header(transitions.size(), offsets.size(), 4);
  for (const TTestTransition& t : transitions) bytes += BigEndianBytes(t.When, 8);
  for (const TTestTransition& t : transitions) bytes += static_cast<char>(t.Type);
  for (const std::int32_t offset : offsets)
    bytes += BigEndianBytes(offset, 4) + std::string(1, offset != offsets.front() ? 1 : 0) + '\0';
  bytes += "ABC" + std::string(1, '\0');
  return bytes + "\n" + rule + "\n";
}

// Seconds of a UTC date and time, computed here by hand from days since 1970.
std::int64_t Utc(int y, int m, int d, int hh, int mm, int ss) {
  static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const auto leap = [](int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); };
  std::int64_t days = 0;
  for (int year = 1970; year < y; ++year) days += leap(year) ? 366 : 365;
  for (int year = y; year < 1970; ++year) days -= leap(year) ? 366 : 365;
  days += kDaysBefore[m - 1] + d - 1;
  if (m > 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ++days;
  return days * 86400 + hh * 3600 + mm * 60 + ss;
}

class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto zone = TTimeZone::Load("Europe/Prague");
    if (!zone) GTEST_SKIP() << "no Europe/Prague in the system's zone database";
    prague = *zone;
  }
  TTimeZone prague;
};

TEST_F(TimeZoneTest, WallReadingsOfPragueBecomeUnixTimes) {
  struct Case {
    const char* What;
    std::int64_t Wall;
    std::int64_t Unix;
  };
  const Case cases[] = {
      {"winter", Utc(2003, 1, 15, 12, 0, 0), Utc(2003, 1, 15, 11, 0, 0)},
      {"summer", Utc(2003, 7, 15, 12, 0, 0), Utc(2003, 7, 15, 10, 0, 0)},
      // 2003-03-30 02:00 CET the clocks went to 03:00: 01:59:59 is still winter time, 03:00:00
      // summer time, and the hour between never occurred (taken as winter time).
      {"before spring change", Utc(2003, 3, 30, 1, 59, 59), Utc(2003, 3, 30, 0, 59, 59)},
      {"after spring change", Utc(2003, 3, 30, 3, 0, 0), Utc(2003, 3, 30, 1, 0, 0)},
      {"spring gap", Utc(2003, 3, 30, 2, 30, 0), Utc(2003, 3, 30, 1, 30, 0)},
      // 2003-10-26 03:00 CEST the clocks went back to 02:00: 02:30 occurred twice; the first.
      {"autumn twice", Utc(2003, 10, 26, 2, 30, 0), Utc(2003, 10, 26, 0, 30, 0)},
      {"after autumn change", Utc(2003, 10, 26, 3, 0, 0), Utc(2003, 10, 26, 2, 0, 0)},
      // Beyond the file's transitions the rule at its end decides.
      {"far summer", Utc(2061, 7, 1, 12, 0, 0), Utc(2061, 7, 1, 10, 0, 0)},
      {"far winter", Utc(2061, 12, 1, 12, 0, 0), Utc(2061, 12, 1, 11, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(prague.ToUnixTime(c.Wall), c.Unix) << c.What;
}

// Readings before 1970 (1950: Prague kept standard time all summer), before 1901, in the
// summers and winters of the years after the war, and after 2038, against the C library's
// reading of the same zone file. 1950-07-01 12:00 is also checked against its known value.
TEST_F(TimeZoneTest, ReadingsFollowTheZonesWholeHistory) {
  EXPECT_EQ(prague.ToUnixTime(Utc(1950, 7, 1, 12, 0, 0)), -615474000);
  struct TCase {
    int Year, Month, Day, Hour, Minute;
  };
  const TCase cases[] = {
      {1950, 7, 1, 12, 0},   {1950, 1, 15, 12, 0}, {1949, 7, 1, 12, 0},  {1947, 1, 15, 12, 0},
      {1945, 4, 2, 3, 30},   {1946, 10, 6, 1, 30}, {1900, 6, 1, 12, 0},  {1850, 6, 1, 12, 0},
      {1969, 12, 31, 23, 0}, {2040, 7, 1, 12, 0},  {2040, 12, 1, 12, 0}, {2200, 7, 1, 12, 0},
  };
  const char* oldZone = std::getenv("TZ");
  const std::string saved = oldZone ? oldZone : "";
  ::setenv("TZ", "Europe/Prague", 1);
  ::tzset();
  for (const TCase& c : cases) {
    std::tm reading{};
    reading.tm_year = c.Year - 1900;
    reading.tm_mon = c.Month - 1;
    reading.tm_mday = c.Day;
    reading.tm_hour = c.Hour;
    reading.tm_min = c.Minute;
    reading.tm_isdst = -1;
    const std::time_t expected = std::mktime(&reading);
    EXPECT_EQ(prague.ToUnixTime(Utc(c.Year, c.Month, c.Day, c.Hour, c.Minute, 0)),
              static_cast<std::int64_t>(expected))
        << c.Year << "-" << c.Month << "-" << c.Day << " " << c.Hour << ":" << c.Minute;
  }
  if (oldZone)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST_F(TimeZoneTest, OffsetsFollowTheChanges) {
  EXPECT_EQ(prague.OffsetAt(Utc(2003, 3, 30, 0, 59, 59)), 3600);
  EXPECT_EQ(prague.OffsetAt(Utc(2003, 3, 30, 1, 0, 0)), 7200);
  EXPECT_EQ(prague.OffsetAt(Utc(2003, 10, 26, 0, 59, 59)), 7200);
  EXPECT_EQ(prague.OffsetAt(Utc(2003, 10, 26, 1, 0, 0)), 3600);
  EXPECT_EQ(prague.OffsetAt(Utc(2061, 3, 27, 1, 0, 0)), 7200);  // last Sunday of March 2061
  EXPECT_EQ(prague.OffsetAt(Utc(2061, 3, 27, 0, 59, 59)), 3600);
}

TEST(TimeZoneLoadTest, NamesThatAreNoZoneAreRefused) {
  for (const char* name :
       {"", "Europe/Atlantis", "../../etc/passwd", "/etc/localtime", "Europe/../Europe/Prague",
        "Europe//Prague", "Europe/Prague/", ".hidden", "Europe/Prague\n"})
    EXPECT_FALSE(TTimeZone::Load(name).has_value()) << name;
}

TEST(TimeZoneLoadTest, BytesThatAreNoZoneFileAreRefused) {
  for (const std::string& bytes : {std::string(), std::string("TZif"), std::string(100, 'x'),
                                   std::string("TZif2") + std::string(39, '\0')})
    EXPECT_FALSE(TTimeZone::FromTZif(bytes).has_value()) << bytes.size();
}

// Files written byte by byte with values no zone has: offsets near the ends of 32 bits, rule
// hours that overflow when taken as seconds. They are refused as damaged, as a missing zone
// would be, and nothing overflows on the way (the test build traps signed overflow). The same
// file with sane values loads, so that it is the values that are refused.
TEST(TimeZoneLoadTest, DamagedValuesAreRefused) {
  const std::vector<TTestTransition> changes = {{Utc(2003, 3, 30, 1, 0, 0), 1},
                                                {Utc(2003, 10, 26, 1, 0, 0), 0}};
  const std::string rule = "CET-1CEST,M3.5.0,M10.5.0/3";
  const auto sane = TTimeZone::FromTZif(ZoneFile(changes, {3600, 7200}, rule));
  ASSERT_TRUE(sane.has_value());
  EXPECT_EQ(sane->ToUnixTime(Utc(2003, 7, 15, 12, 0, 0)), Utc(2003, 7, 15, 10, 0, 0));
  EXPECT_EQ(sane->ToUnixTime(Utc(2061, 7, 1, 12, 0, 0)), Utc(2061, 7, 1, 10, 0, 0));
  struct TCase {
    const char* What;
    std::vector<std::int32_t> Offsets;
    std::string Rule;
  };
  const TCase cases[] = {
      {"offset at the 32-bit maximum", {3600, std::numeric_limits<std::int32_t>::max()}, rule},
      {"offset at the 32-bit minimum", {std::numeric_limits<std::int32_t>::min(), 7200}, rule},
      {"offset of 27 hours", {3600, 27 * 3600}, rule},
      {"rule offset of 999999 hours", {3600, 7200}, "XXX-999999"},
      {"rule daylight offset of 999999 hours", {3600, 7200}, "CET-1CEST-999999,M3.5.0,M10.5.0/3"},
      {"rule change at hour 999999", {3600, 7200}, "CET-1CEST,M3.5.0/999999,M10.5.0/3"},
      {"rule change at hour 168", {3600, 7200}, "CET-1CEST,M3.5.0/168,M10.5.0/3"},
      {"rule minutes of 99", {3600, 7200}, "CET-1:99CEST,M3.5.0,M10.5.0/3"},
      {"rule week 9", {3600, 7200}, "CET-1CEST,M3.9.0,M10.5.0/3"},
      {"rule day 366", {3600, 7200}, "CET-1CEST,366,J300"},
      {"rule cut short", {3600, 7200}, "CET-1CEST,M3.5.0"},
  };
  for (const TCase& c : cases)
    EXPECT_FALSE(TTimeZone::FromTZif(ZoneFile(changes, c.Offsets, c.Rule)).has_value()) << c.What;
}

// The rule's dates in all three forms, and a rule without dates, which the zone database's own
// reader completes with the United States' rule.
TEST(TimeZoneLoadTest, RuleDatesInEveryForm) {
  struct TCase {
    const char* Rule;
    std::int64_t Wall;
    std::int64_t Unix;
  };
  const TCase cases[] = {
      // Julian day 60 without leap days is March 1, also in the leap year 2060.
      {"AAA0BBB,J60,J300", Utc(2060, 2, 29, 12, 0, 0), Utc(2060, 2, 29, 12, 0, 0)},
      {"AAA0BBB,J60,J300", Utc(2060, 3, 1, 12, 0, 0), Utc(2060, 3, 1, 11, 0, 0)},
      // Day 59 counted from 0 is February 29 in a leap year.
      {"AAA0BBB,59,300", Utc(2060, 2, 29, 12, 0, 0), Utc(2060, 2, 29, 11, 0, 0)},
      {"AAA0BBB,59,300", Utc(2060, 2, 28, 12, 0, 0), Utc(2060, 2, 28, 12, 0, 0)},
      {"EST5EDT", Utc(2061, 7, 1, 12, 0, 0), Utc(2061, 7, 1, 16, 0, 0)},
      {"EST5EDT", Utc(2061, 12, 1, 12, 0, 0), Utc(2061, 12, 1, 17, 0, 0)},
      {"<+0330>-3:30", Utc(2061, 7, 1, 12, 0, 0), Utc(2061, 7, 1, 8, 30, 0)},
  };
  for (const TCase& c : cases) {
    const auto zone = TTimeZone::FromTZif(ZoneFile({}, {0}, c.Rule));
    ASSERT_TRUE(zone.has_value()) << c.Rule;
    EXPECT_EQ(zone->ToUnixTime(c.Wall), c.Unix) << c.Rule << " " << c.Wall;
  }
}

TEST(TimeZoneLoadTest, UtcHasNoOffset) {
  const auto utc = TTimeZone::Load("UTC");
  if (!utc) GTEST_SKIP() << "no UTC in the system's zone database";
  EXPECT_EQ(utc->ToUnixTime(Utc(2003, 7, 15, 12, 0, 0)), Utc(2003, 7, 15, 12, 0, 0));
}

}  // namespace
}  // namespace parlovex
