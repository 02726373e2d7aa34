/*
 * Tests the text formatters for integers, fixed-point values, byte counts, floating values, dates,
 * times and durations, each under a numeric kind. nkFixed gives plain digits, nkGrouped adds ','
 * every three digits, and nkLocale takes separators, sign placement and date patterns from the
 * active TLocaleSettings. The locale settings, UseDigitGrouping and NumericBase are process-wide
 * state that tests change directly. The fixture's TearDown therefore restores all three after each
 * test, so no test's output depends on the one before it.
 */
#include "framework/core/uOutputFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace parlovex {
namespace {

// An English locale with "," grouping, injected instead of depending on installed locales.
TLocaleSettings EnglishLocale() {
  // Fields not assigned here keep whatever TLocaleSettings default-constructs to, and the tests
  // rely only on the ones set.
  TLocaleSettings settings;
  settings.DecimalSeparator = ".";
  settings.ThousandSeparator = ",";
  settings.Grouping = 3;
  // LeadingZero 1 keeps the zero in 0.05; the LocaleSettings test switches it to 0 to get .05.
  settings.LeadingZero = 1;
  settings.ShortDateFormat = "%m/%d/%Y";
  settings.LongTimeFormat = "%H:%M:%S";
  return settings;
}

TLocaleSettings CzechLocale() {
  TLocaleSettings settings;
  settings.DecimalSeparator = ",";
  settings.ThousandSeparator = "\xC2\xA0";  // no-break space
  settings.Grouping = 3;
  // NegativeNumberFormat 2 writes the minus followed by a space, which the expected '- 123 456,7'
  // output below shows.
  settings.NegativeNumberFormat = 2;
  settings.LeadingZero = 1;
  settings.ListSeparator = ";";
  settings.TimeSeparator = ":";
  settings.ShortDateFormat = "%d.%m.%Y";
  settings.LongTimeFormat = "%H:%M:%S";
  return settings;
}

class OutputFormat : public ::testing::Test {
 protected:
  // Runs after every test even when an expectation failed, putting back the default settings, base
  // 10 and grouping on; a test that changed them without this would alter the output of every
  // later test.
  void TearDown() override {
    ResetLocaleSettings();
    UseDigitGrouping = true;
    NumericBase = 10;
  }
};

// 2011-01-17 21:59:54.250 as a day number.
constexpr TDateTime kSample = 40560.0 + (21 * 3600 + 59 * 60 + 54.25) / 86400.0;

TEST_F(OutputFormat, Int64ToTextFixedAndGrouped) {
  struct Case {
    std::int64_t value;
    int decimals;
    TNumericKind kind;
    const char* expected;
  };
  // The value is a count of 10^-|decimals| units. 150 with 2 decimals is 1.50; with -2 it is the
  // same number with trailing zeros trimmed, 1.5, and 100 with -2 trims to 1 with no point.
  // nkGrouped also splits the fraction from the left, so 123456789 with 7 decimals gives
  // 12.345,678,9. Both INT64_MAX and INT64_MIN give the out-of-range text, while the values one
  // step inside either end still format normally.
  const Case cases[] = {
      {1234567, 0, nkGrouped, "1,234,567"},
      {-1234567, 0, nkGrouped, "-1,234,567"},
      {150, -2, nkFixed, "1.5"},
      {150, 2, nkFixed, "1.50"},
      {100, -2, nkFixed, "1"},
      {5, 2, nkFixed, "0.05"},
      {-5, 2, nkFixed, "-0.05"},
      {0, 0, nkFixed, "0"},
      {0, 2, nkFixed, "0.00"},
      {0, -2, nkGrouped, "0"},
      {-42, 0, nkFixed, "-42"},
      {123, 0, nkGrouped, "123"},
      {1234, 0, nkGrouped, "1,234"},
      {123456789, 7, nkGrouped, "12.345,678,9"},
      {9223372036854775807, 0, nkFixed, "Out of 64-bit range"},
      {std::numeric_limits<std::int64_t>::min(), 2, nkGrouped, "Out of 64-bit range"},
      {9223372036854775806, 0, nkGrouped, "9,223,372,036,854,775,806"},
      {-9223372036854775807, 0, nkFixed, "-9223372036854775807"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Int64ToText(c.value, c.decimals, c.kind), c.expected) << c.value << " " << c.decimals;
  // The smallest 32-bit value is written as -2147483647 - 1 because 2147483648 on its own is not
  // an int literal.
  EXPECT_EQ(IntegerToText(-2147483647 - 1, 0, nkGrouped), "-2,147,483,648");
}

TEST_F(OutputFormat, Int64ToTextLocale) {
  SetLocaleSettings(EnglishLocale());
  EXPECT_EQ(Int64ToText(-1234, 0, nkLocale), "-1,234");
  EXPECT_EQ(Int64ToText(0, 0, nkLocale), "0");
  EXPECT_EQ(Int64ToText(1234567, 2, nkLocale), "12,345.67");

  // Czech output uses ',' for decimals, the two-byte no-break space between groups, and the '- '
  // prefix of format 2.
  SetLocaleSettings(CzechLocale());
  EXPECT_EQ(Int64ToText(-1234567, 1, nkLocale),
            "- 123\xC2\xA0"
            "456,7");

  TLocaleSettings settings = EnglishLocale();
  // Each NegativeNumberFormat tried places the sign its own way: 0 uses brackets, 1 a leading
  // minus, 2 a minus and a space, 3 a trailing minus, and 4 a space and a trailing minus. 7 is
  // also expected to give a plain leading minus.
  for (const auto& [format, expected] : {std::pair{0, "(1,234)"},
                                         {1, "-1,234"},
                                         {2, "- 1,234"},
                                         {3, "1,234-"},
                                         {4, "1,234 -"},
                                         {7, "-1,234"}}) {
    settings.NegativeNumberFormat = format;
    SetLocaleSettings(settings);
    EXPECT_EQ(Int64ToText(-1234, 0, nkLocale), expected) << format;
  }
  settings = EnglishLocale();
  // With LeadingZero 0, 5 with 2 decimals prints .05, but a plain zero still prints as 0.
  settings.LeadingZero = 0;
  SetLocaleSettings(settings);
  EXPECT_EQ(Int64ToText(5, 2, nkLocale), ".05");
  EXPECT_EQ(Int64ToText(0, 0, nkLocale), "0");
}

// Both switches are read at call time. With grouping off, nkGrouped gives no commas. NumericBase
// changes the digits of both Int64ToText and FormatWithPattern: 255 in base 16 is FF, which a
// four-zero pattern pads to 00FF, and 8 in base 8 is 10.
TEST_F(OutputFormat, SwitchesGroupingAndBase) {
  UseDigitGrouping = false;
  EXPECT_EQ(Int64ToText(1234567, 0, nkGrouped), "1234567");
  UseDigitGrouping = true;
  NumericBase = 16;
  EXPECT_EQ(Int64ToText(255, 0, nkFixed), "FF");
  EXPECT_EQ(FormatWithPattern("0000", 255), "00FF");
  NumericBase = 8;
  EXPECT_EQ(Int64ToText(8, 0, nkFixed), "10");
}

TEST_F(OutputFormat, ProcessLocaleUnderCUtf8) {
  // Tests run with LC_ALL=C.UTF-8: no grouping, "." as the decimal separator.
  const TLocaleSettings settings = ReadProcessLocaleSettings();
  EXPECT_EQ(settings.DecimalSeparator, ".");
  EXPECT_EQ(settings.Grouping, 0);
  // No SetLocaleSettings call comes before this, so the output uses the settings in force after
  // the fixture's last reset, and these show no grouping either.
  EXPECT_EQ(Int64ToText(1234567, 2, nkLocale), "12345.67");
}

TEST_F(OutputFormat, FormatWithPattern) {
  // A '0' position pads with zeros. A value wider than the pattern keeps only its low digits, so
  // 2011 under '00' gives 11.
  EXPECT_EQ(FormatWithPattern("00", 5), "05");
  EXPECT_EQ(FormatWithPattern("00", 3), "03");
  EXPECT_EQ(FormatWithPattern("00", 2011), "11");
  EXPECT_EQ(FormatWithPattern("0000", 7), "0007");
  EXPECT_EQ(FormatWithPattern("000", 42), "042");
  // A '#' position pads with spaces instead, and the ',' counts toward the width, so 12 under
  // '#,##0' is five characters wide.
  EXPECT_EQ(FormatWithPattern("###", 7), "  7");
  EXPECT_EQ(FormatWithPattern("#,##0", 1234), "1,234");
  EXPECT_EQ(FormatWithPattern("#,##0", 12), "   12");
  // A '.' in the pattern scales by the digits after it, so 150 under '0.00' is 1.50. Optional '#'
  // fraction digits turn into spaces instead of trailing zeros, and a point with nothing after it
  // becomes a space too, as in '1   '.
  EXPECT_EQ(FormatWithPattern("0.00", 150), "1.50");
  EXPECT_EQ(FormatWithPattern("0.##", 150), "1.5 ");
  EXPECT_EQ(FormatWithPattern("#.##", 100), "1   ");
  // A leading '+' shows either sign, '-' shows a space for positive values, and any other prefix
  // such as 'x' is dropped.
  EXPECT_EQ(FormatWithPattern("+0", 5), "+5");
  EXPECT_EQ(FormatWithPattern("+0", -5), "-5");
  EXPECT_EQ(FormatWithPattern("-0", 5), " 5");
  EXPECT_EQ(FormatWithPattern("x0", 5), "5");
  EXPECT_EQ(FormatWithPattern("00", std::numeric_limits<std::int64_t>::max()),
            "Out of 64-bit range");
}

// Below 1024 the count is written whole with 'byte' or 'bytes'. From 1024 up it is divided by a
// power of 1024 and shown with at most two decimals, trailing zeros dropped: 5000000 / 1048576 =
// 4.768 prints 4.77 MiB. 1048575 prints 1024 KiB, so the unit is picked before rounding. The two
// 64-bit extremes give 8 and -8 EiB.
TEST_F(OutputFormat, ByteCountToText) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {2, "2 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KiB"},
      {1536, "1.5 KiB"},
      {10240, "10 KiB"},
      {131072, "128 KiB"},
      {1048575, "1024 KiB"},
      {5000000, "4.77 MiB"},
      {-1536, "-1.5 KiB"},
      {std::int64_t{3} << 40, "3 TiB"},
      {std::int64_t{1} << 60, "1 EiB"},
      {std::numeric_limits<std::int64_t>::max(), "8 EiB"},
      {std::numeric_limits<std::int64_t>::min(), "-8 EiB"},
  };
  for (const auto& [bytes, expected] : cases)
    EXPECT_EQ(ByteCountToText(bytes, nkFixed), expected) << bytes;
  SetLocaleSettings(CzechLocale());
  // Under nkLocale only the decimal separator changes, giving 1,5 KiB.
  EXPECT_EQ(ByteCountToText(1536, nkLocale), "1,5 KiB");
}

// At most 15 significant digits are printed, so 1/3 shows fifteen 3s and 2^63-1 becomes
// 9.22337203685478E18. Exponent form starts at 1E15 and below 0.00001, with no '+' or padding in
// the exponent. Infinities and NaN print as INF, -INF and NAN.
TEST_F(OutputFormat, ExtendedToText) {
  const std::pair<Extended, const char*> cases[] = {
      {0, "0"},
      {-5, "-5"},
      {1.5L, "1.5"},
      {0.1L, "0.1"},
      {4294967295.0L, "4294967295"},
      {9223372036854775807.0L, "9.22337203685478E18"},
      {123456789012345.0L, "123456789012345"},
      {1e15L, "1E15"},
      {0.00001L, "0.00001"},
      {0.000001L, "1E-6"},
      {1.0L / 3, "0.333333333333333"},
      {std::numeric_limits<Extended>::infinity(), "INF"},
      {-std::numeric_limits<Extended>::infinity(), "-INF"},
      {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(ExtendedToText(value, nkFixed), expected);
  SetLocaleSettings(CzechLocale());
  EXPECT_EQ(ExtendedToText(1.5L, nkLocale), "1,5");
}

TEST_F(OutputFormat, DateAndTimeFixed) {
  // Day numbers count from 1899-12-30 as day 0, so day 1 is 1899-12-31 and 25569 is 1970-01-01;
  // the fraction is the time of day. A value of exactly 0 counts as no date and gives empty text.
  EXPECT_EQ(DateTimeToText(kSample, 3, nkFixed), "2011-01-17 21:59:54.250");
  EXPECT_EQ(DateTimeToText(0, 3, nkFixed), "");
  EXPECT_EQ(DateTimeToText(40560.0, 3, nkFixed), "2011-01-17 00:00:00.000");
  EXPECT_EQ(DateTimeToText(1.0, 0, nkGrouped), "1899-12-31 00:00:00");
  EXPECT_EQ(DateToText(kSample, nkFixed), "2011-01-17");
  EXPECT_EQ(DateToText(0, nkFixed), "");
  EXPECT_EQ(DateToText(25569, nkFixed), "1970-01-01");
  // For a negative number the integer part picks the day and the fraction's size picks the time,
  // so -1.25 is 1899-12-29 at 06:00.
  EXPECT_EQ(DateToText(-1.25, nkFixed), "1899-12-29");
  EXPECT_EQ(DateToText(2958465, nkFixed), "9999-12-31");
  // The date range runs from 0001-01-01 at -693593 to 9999-12-31 at 2958465.
  EXPECT_EQ(DateToText(-693593, nkFixed), "0001-01-01");
  EXPECT_EQ(DateToText(36585, nkFixed), "2000-02-29");
  EXPECT_EQ(TimeToText(kSample, 0, nkFixed), "21:59:54");
  // One decimal gives .2. Negative decimals trim trailing zeros and drop the point when nothing is
  // left, as at 12:00:00.
  EXPECT_EQ(TimeToText(kSample, 1, nkFixed), "21:59:54.2");
  EXPECT_EQ(TimeToText(kSample, -3, nkFixed), "21:59:54.25");
  EXPECT_EQ(TimeToText(40560.5, -3, nkFixed), "12:00:00");
  EXPECT_EQ(TimeToText(-1.25, 0, nkFixed), "06:00:00");
  // Half a millisecond before midnight rounds into the next day.
  EXPECT_EQ(DateTimeToText(40561.0 - 0.0004 / 86400, 3, nkFixed), "2011-01-18 00:00:00.000");
}

TEST_F(OutputFormat, DateOutOfRangeGivesUnknown) {
  // Values past day 2958465 (like 3e6), NaN and infinities give 'unknown' from all three
  // formatters under both nkFixed and nkLocale.
  EXPECT_EQ(DateTimeToText(1e300, 3, nkFixed), "unknown");
  EXPECT_EQ(DateToText(std::numeric_limits<double>::quiet_NaN(), nkFixed), "unknown");
  EXPECT_EQ(DateToText(3e6, nkLocale), "unknown");
  EXPECT_EQ(TimeToText(std::numeric_limits<double>::infinity(), 3, nkFixed), "unknown");
}

TEST_F(OutputFormat, DateAndTimeLocale) {
  SetLocaleSettings(CzechLocale());
  // nkLocale builds the text from ShortDateFormat and LongTimeFormat, so the 3 requested decimals
  // do not appear, and DateTimeToText joins date and time with a space.
  EXPECT_EQ(DateToText(kSample, nkLocale), "17.01.2011");
  EXPECT_EQ(TimeToText(kSample, 3, nkLocale), "21:59:54");
  EXPECT_EQ(DateTimeToText(kSample, 3, nkLocale), "17.01.2011 21:59:54");
  SetLocaleSettings(EnglishLocale());
  EXPECT_EQ(DateToText(kSample, nkLocale), "01/17/2011");
}

TEST_F(OutputFormat, MillisecondsToText) {
  struct Case {
    std::int64_t ms;
    int decimals;
    std::uint8_t style;
    const char* expected;
  };
  // Style sets how the clock is laid out. Style 0 starts at seconds and adds minutes only when
  // needed; 59999 gives 59, so the fraction is not rounded up to a minute. Style 1 always shows
  // minutes, style 3 pads hours to two digits, and style 2 caps its output at 999:59:59.999, even
  // for INT64_MIN. Style 4 names years of 365 days, weeks and days before the clock, joined by ';
  // '.
  const Case cases[] = {
      {5250, 3, 0, "5.250"},
      {75000, 0, 0, "1:15"},
      {3723004, 3, 3, "01:02:03.004"},
      {3723004, 0, 2, "1:02:03"},
      {90061000, 0, 4, "1 day; 1:01:01"},
      {1500, -3, 1, "0:01.5"},
      {59999, 0, 0, "59"},
      {60000, 0, 0, "1:00"},
      {3723004, 0, 1, "1:02:03"},
      {-1500, -3, 0, "-1.5"},
      {0, -3, 0, "0"},
      {2000, -2, 0, "2"},
      {360000000, 0, 3, "100:00:00"},
      {31536000000 * 2 + 604800000 + 5000, 0, 4, "2 years; 1 week; 0:00:05"},
      {4294967295000, 3, 2, "999:59:59.999"},
      {std::numeric_limits<std::int64_t>::min(), 0, 2, "-999:59:59"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MillisecondsToText(c.ms, c.decimals, c.style, nkFixed), c.expected)
        << c.ms << " style " << int{c.style};
  SetLocaleSettings(CzechLocale());
  // The locale changes only the decimal comma in the seconds; the day text and the '; ' separator
  // stay as they are.
  EXPECT_EQ(MillisecondsToText(90061500, 1, 4, nkLocale), "1 day; 1:01:01,5");
}

}  // namespace
}  // namespace parlovex
