#include "framework/core/uTimeZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace parlovex {
namespace {

// Seconds of a UTC date and time, computed here by hand from days since 1970.
std::int64_t Utc(int y, int m, int d, int hh, int mm, int ss) {
  static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  std::int64_t days = 0;
  for (int year = 1970; year < y; ++year)
    days += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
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

TEST(TimeZoneLoadTest, UtcHasNoOffset) {
  const auto utc = TTimeZone::Load("UTC");
  if (!utc) GTEST_SKIP() << "no UTC in the system's zone database";
  EXPECT_EQ(utc->ToUnixTime(Utc(2003, 7, 15, 12, 0, 0)), Utc(2003, 7, 15, 12, 0, 0));
}

}  // namespace
}  // namespace parlovex
