/*
 * Tests the readers that turn text into numbers, dates and times. TextToExtended evaluates a small
 * expression language and takes a min, default and max. Its errors go to a TParserMessages list
 * when one is given; without a list, a failure throws EConvertError instead. The whole-number
 * readers must round, clamp and report exactly as TextToExtended does, including identical message
 * text. The date readers accept fixed or locale forms and report an invalid date to a given
 * logger, or otherwise to the message dialog.
 */
#include "framework/core/uInputFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/core/uLogger.h"
#include "support/ScriptedDialog.h"

namespace parlovex {
namespace {

constexpr std::int64_t kInt64Max = 9223372036854775807;

// Uses a wide range and the odd default -7, so a case that wrongly falls back to the default
// stands out. False selects the fixed form, with "." as the decimal point and "," for grouping.
Extended Read(std::string_view text, TParserMessages& messages) {
  return TextToExtended(text, false, &messages, -1e9L, -7, 1e9L);
}

TEST(TextToExtended, Expressions) {
  // The cases show the rules. "%" divides by 100. $, 0x and 0X mark hex, # binary and 0o octal.
  // Colons count in base 60, so "1:00:00" gives 3600. "^" binds tighter than unary minus, giving
  // -4, and "-" and "/" group from the left. All bracket kinds nest. Comparisons yield 1 or 0. max
  // and min accept "," or ";" between arguments. The "0+" prefix keeps max and min from standing
  // alone, where they mean the bounds.
  const std::pair<const char*, Extended> cases[] = {
      {"2*3+1", 7},
      {"2+3*4", 14},
      {"(1+2)*3", 9},
      {"10%", 0.1L},
      {"$FF", 255},
      {"0xff", 255},
      {"0XFF", 255},
      {"#101", 5},
      {"0o17", 15},
      {"1:30", 90},
      {"1:00:00", 3600},
      {"1,000", 1000},
      {"1.5E2", 150},
      {"1.5e+2", 150},
      {"15e-1", 1.5L},
      {"-5", -5},
      {"+5", 5},
      {"-2^2", -4},
      {"2**10", 1024},
      {"7-2-1", 4},
      {"8/2/2", 2},
      {"3!", 6},
      {"[1+1]*{2}", 4},
      {"1<2", 1},
      {"2<=2", 1},
      {"1>2", 0},
      {"3>=4", 0},
      {"2=2", 1},
      {"\xC2\xAC"
       "0",
       1},
      {"\xC2\xAC"
       "5",
       0},
      {"0+max(3, 5;4)", 5},
      {"0+MIN(3; 5)", 3},
      {" 12 ", 12},
      {"12\r\n", 12},
      {"1.5", 1.5L},
      {"0.1", 0.1L},
      {"1:30.5", 90.5L},
  };
  // Values are compared exactly, so 0.1L and 1.5L must equal the long double literals, and any
  // message fails the case.
  for (const auto& [text, expected] : cases) {
    TParserMessages messages;
    EXPECT_EQ(Read(text, messages), expected) << text;
    EXPECT_EQ(messages.ToString(), "") << text;
  }
}

TEST(TextToExtended, MinMaxNilAndEmpty) {
  TParserMessages messages;
  // Alone and in any case, "min" and "max" stand for the bounds. Empty text, blank text or "nil"
  // gives the default, and none of these adds a message.
  EXPECT_EQ(TextToExtended("min", false, &messages, 3, 5, 8), 3);
  EXPECT_EQ(TextToExtended("MaX", false, &messages, 3, 5, 8), 8);
  EXPECT_EQ(TextToExtended("", false, &messages, 3, 5, 8), 5);
  EXPECT_EQ(TextToExtended(" \t ", false, &messages, 3, 5, 8), 5);
  EXPECT_EQ(TextToExtended("nil", false, &messages, 3, 5, 8), 5);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST(TextToExtended, Locale) {
  TLocaleSettings czech;
  czech.DecimalSeparator = ",";
  czech.ThousandSeparator = ".";
  SetLocaleSettings(czech);
  TParserMessages messages;
  // With the locale flag the settings apply: "." groups and "," is the decimal point. Without it
  // the same text reads as 1.2345 in the fixed form.
  EXPECT_EQ(TextToExtended("1.234,5", true, &messages, 0, 0, 1e9L), 1234.5L);
  EXPECT_EQ(TextToExtended("1.234,5", false, &messages, 0, 0, 1e9L), 1.2345L);
  ResetLocaleSettings();
  EXPECT_EQ(messages.Count(), 0u);
}

TEST(TextToExtended, ParseErrors) {
  // Messages read "[Error] (line, first..last column): text" and are joined by CRLF. At an
  // unexpected end the position is one past the last character, for example column 3 for "1+". A
  // single input can produce two messages, such as a bracket mismatch followed by the unused ")".
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "[Error] (1, 1..3): Undeclared identifier 'abc'"},
      {"1+", "[Error] (1, 3..3): Expression expected but '' found"},
      {"(1+2", "[Error] (1, 5..5): ')' expected but '' found"},
      {"[1+2)",
       "[Error] (1, 5..5): ']' expected but ')' found\r\n"
       "[Error] (1, 5..5): Line too long, unused chars"},
      {"0+max(1", "[Error] (1, 8..8): ')', ',' or expression expected but '' found"},
      {"0+max()", "[Error] (1, 3..5): Illegal number of parameters (0)"},
      {"0+max", "[Error] (1, 3..5): Illegal number of parameters (0)"},
      {"sin(1)", "[Error] (1, 1..3): Undeclared identifier 'sin'"},
      {"a\nb",
       "[Error] (1, 1..1): Undeclared identifier 'a'\r\n"
       "[Error] (2, 1..1): Line too long, unused chars"},
      {"1e99999",
       "[Error] (1, 1..7): Exponent out of range.\r\n"
       "[Error] (1, 8..8): Value 1E4932 out of range -1000000000..1000000000"},
      {"@", "[Error] (1, 1..1): Illegal character in input file: '@' ($40)"},
  };
  for (const auto& [text, expected] : cases) {
    TParserMessages messages;
    Read(text, messages);
    EXPECT_EQ(messages.ToString(), expected) << text;
  }
}

TEST(TextToExtended, RangeAndTrailingText) {
  TParserMessages messages;
  // Trailing text is reported, but the number read before it is still returned.
  EXPECT_EQ(TextToExtended("12a", false, &messages, 0, 0, 100), 12);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages[0].Text, "Line too long, unused chars");
  messages.Clear();

  // An out-of-range value is clamped to the nearer bound, and the message shows the value as
  // parsed.
  EXPECT_EQ(TextToExtended("150", false, &messages, 0, 0, 100), 100);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages[0].Text, "Value 150 out of range 0..100");
  messages.Clear();

  // Division by zero gives INF, clamped to Max. 0/0 gives NAN, which the next case shows also ends
  // at Max.
  EXPECT_EQ(TextToExtended("1/0", false, &messages, 0, 0, 100), 100);
  EXPECT_EQ(messages[0].Text, "Value INF out of range 0..100");
  messages.Clear();
  EXPECT_EQ(TextToExtended("0/0", false, &messages, -1, 0, 100), 100);
  EXPECT_EQ(messages[0].Text, "Value NAN out of range -1..100");
}

TEST(TextToExtended, WithoutListRaises) {
  EXPECT_EQ(TextToExtended("42", false, nullptr, 0, 0, 100), 42);
  // Text behind a valid expression is ignored without a list.
  EXPECT_EQ(TextToExtended("12a", false, nullptr, 0, 0, 100), 12);
  try {
    TextToExtended("abc", false, nullptr, 0, 0, 100);
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    // The exception carries the same formatted text that a list would have held.
    EXPECT_STREQ(e.what(), "[Error] (1, 1..3): Undeclared identifier 'abc'");
  }
  // Without a list, an out-of-range value throws rather than being clamped.
  EXPECT_THROW(TextToExtended("-5", false, nullptr, 0, 0, 100), EConvertError);
}

TEST(TextToWhole, EdgeCases) {
  TParserMessages messages;
  // The arguments are text, locale flag, min, default, max, denominator and message list.
  EXPECT_EQ(TextToInt64("12345", false, 0, 0, kInt64Max, 1, &messages), 12345);
  EXPECT_EQ(TextToInt64("", false, 0, 0, kInt64Max, 1, &messages), 0);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(TextToInt64("9223372036854775807", false, 0, 0, kInt64Max, 1, &messages), kInt64Max);
  // Twenty nines exceed int64, so the result is clamped to Max, and the message prints both the
  // value and Max in exponent form.
  EXPECT_EQ(TextToInt64("99999999999999999999", false, 0, 0, kInt64Max, 1, &messages), kInt64Max);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages[0].Text, "Value 1E20 out of range 0..9.22337203685478E18");
  messages.Clear();

  EXPECT_EQ(TextToInt64("abc", false, 0, 0, kInt64Max, 1, &messages), 0);
  EXPECT_EQ(messages[0].Text, "Undeclared identifier 'abc'");
  messages.Clear();
  EXPECT_EQ(TextToInt64("-5", false, 0, 0, kInt64Max, 1, &messages), 0);
  // Only the start of the message is checked here.
  EXPECT_EQ(messages[0].Text.rfind("Value -5 out of range 0..", 0), 0u);
  messages.Clear();

  // One past the uint32 maximum is clamped to it and reported.
  EXPECT_EQ(TextToCardinal("4294967296", false, 0, 0, 4294967295u, 1, &messages), 4294967295u);
  EXPECT_EQ(messages[0].Text, "Value 4294967296 out of range 0..4294967295");
  messages.Clear();
  EXPECT_EQ(TextToCardinal("4294967295", false, 0, 0, 4294967295u, 1, &messages), 4294967295u);
  // The value is multiplied by the denominator before rounding: 2.5 × 10 = 25 and 1.5 × 10 = 15.
  EXPECT_EQ(TextToInteger("2.5", false, 0, 0, 1000, 10, &messages), 25);
  EXPECT_EQ(TextToInteger("1.5", false, 0, 0, 1000, 10, &messages), 15);
  // Halves go to the even neighbour.
  EXPECT_EQ(TextToInteger("2.5", false, 0, 0, 1000, 1, &messages), 2);
  EXPECT_EQ(TextToInteger("3.5", false, 0, 0, 1000, 1, &messages), 4);
  // The minimum is spelled -2147483647 - 1 so that it stays an int expression.
  EXPECT_EQ(TextToInteger("-2147483648", false, -2147483647 - 1, 0, 2147483647, 1, &messages),
            -2147483647 - 1);
  EXPECT_EQ(TextToInteger("7", false, 0, 0, 100, 0, &messages), 7);  // denominator 0 counts as 1
  // TextToByte takes only a default; its range is 0..255, so "256" gives 255 with one message.
  EXPECT_EQ(TextToByte("255", false, 9, &messages), 255);
  EXPECT_EQ(TextToByte("", false, 9, &messages), 9);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(TextToByte("256", false, 9, &messages), 255);
  EXPECT_EQ(messages.Count(), 1u);
  EXPECT_THROW(TextToInt64("x", false, 0, 0, 10, 1, nullptr), EConvertError);
}

// Plain decimal digits take a short cut past the expression parser; every reader must give the
// same value and the same messages as the parser itself (TextToExtended, rounded and bounded).
TEST(TextToWhole, PlainDigitsMatchTheParser) {
  // Plain digit strings, which may take the short cut, are mixed with near misses that must still
  // give the parser's result. The near misses are a sign, blanks, grouping, hex, a fraction,
  // trailing letters, overflow and many leading zeros.
  const std::vector<std::string> texts = {"0",
                                          "7",
                                          "007",
                                          "12345",
                                          "123456789012345678",
                                          "1234567890123456789",
                                          "9223372036854775807",
                                          "99999999999999999999",
                                          "+1",
                                          " 12",
                                          "12 ",
                                          "1,234",
                                          "0x1F",
                                          "$1F",
                                          "12abc",
                                          "1.5",
                                          "",
                                          "-5",
                                          "4294967296",
                                          "2147483648",
                                          "255",
                                          "256",
                                          "000000000000000000000000001"};
  struct TBounds {
    std::int64_t Min, Def, Max;
  };
  // The bounds are the full non-negative int64 range, the uint32 range with a negative default, a
  // narrow range whose default lies below Min, and the int32 range.
  const std::vector<TBounds> bounds = {
      {0, 0, kInt64Max}, {0, -1, 4294967295}, {10, 3, 100}, {-2147483647 - 1, 0, 2147483647}};
  for (const TBounds& b : bounds) {
    for (const std::string& text : texts) {
      TParserMessages parsed;
      const Extended value =
          TextToExtended(text, false, &parsed, static_cast<Extended>(b.Min),
                         static_cast<Extended>(b.Def), static_cast<Extended>(b.Max));
      // Anything not at least Min goes to Min and anything at least Max goes to Max; the rest is
      // rounded by llrint. For example, "150" under {10, 3, 100} gives 100, and "1.5" under {0, 0,
      // max} gives 2.
      const std::int64_t expected = !(value >= static_cast<Extended>(b.Min)) ? b.Min
                                    : value >= static_cast<Extended>(b.Max)
                                        ? b.Max
                                        : static_cast<std::int64_t>(std::llrint(value));
      TParserMessages read;
      EXPECT_EQ(TextToInt64(text, false, b.Min, b.Def, b.Max, 1, &read), expected) << text;
      EXPECT_EQ(read.ToString(), parsed.ToString()) << text;
      // TextToCardinal is checked only where the bounds fit uint32, with a negative default
      // replaced by 0, and only its value is compared.
      if (b.Min >= 0 && b.Max <= 4294967295) {
        TParserMessages cardinal;
        EXPECT_EQ(TextToCardinal(text, false, static_cast<std::uint32_t>(b.Min),
                                 static_cast<std::uint32_t>(b.Def < 0 ? 0 : b.Def),
                                 static_cast<std::uint32_t>(b.Max), 1, &cardinal),
                  static_cast<std::uint32_t>(expected))
            << text;
      }
      // TextToInteger is checked only for bounds within int32, comparing both value and messages.
      if (b.Min >= -2147483647 - 1 && b.Max <= 2147483647) {
        TParserMessages integer;
        EXPECT_EQ(TextToInteger(text, false, static_cast<std::int32_t>(b.Min),
                                static_cast<std::int32_t>(b.Def), static_cast<std::int32_t>(b.Max),
                                1, &integer),
                  static_cast<std::int32_t>(expected))
            << text;
        EXPECT_EQ(integer.ToString(), parsed.ToString()) << text;
      }
    }
  }
}

// Captures each logged line and level so tests can inspect the date readers' reports; the
// timestamped overload drops the time and forwards to the other overload.
class RecordingLogger : public TLogger {
 public:
  void Add(std::string_view line, TMessageLevel level) override {
    Lines.emplace_back(line);
    Levels.push_back(level);
  }
  void Add(TDateTime, std::string_view line, TMessageLevel level) override { Add(line, level); }
  std::vector<std::string> Lines;
  std::vector<TMessageLevel> Levels;
};

TEST(TextToDate, PlainForms) {
  const TDateTime may4 = 40667;  // 2011-05-04
  // The accepted forms are d.m.yyyy, ISO, month-first slashes, packed yyyymmdd and yymmdd, colon
  // separators, and surrounding blanks and line ends.
  for (const char* text : {"4.5.2011", "2011-05-04", "5/4/2011", "20110504", "110504", "2011:5:4",
                           "4.55.2011", " 4.5.2011\r\n"}) {
    RecordingLogger logger;
    EXPECT_EQ(TextToDate(text, nkFixed, &logger), may4) << text;
    EXPECT_TRUE(logger.Lines.empty()) << text;
  }
  // The two-digit year 99 is read as 1999.
  EXPECT_EQ(TextToDate("990101", nkFixed), 36161);  // 1999-01-01
  EXPECT_EQ(TextToDate("", nkFixed), 0);
  EXPECT_EQ(TextToDate("12345", nkFixed), 0);  // no date form, no message
  // 2000 is a leap year, so 29 February is valid.
  EXPECT_EQ(TextToDate("29.2.2000", nkFixed), 36585);
}

TEST(TextToDate, InvalidDates) {
  RecordingLogger logger;
  // Each invalid date gives 0 and one warning through the logger: a day past the month's end, 29
  // February in a non-leap year, and a year too large to read.
  EXPECT_EQ(TextToDate("31.2.2011", nkFixed, &logger), 0);
  EXPECT_EQ(TextToDate("29.2.2011", nkFixed, &logger), 0);
  EXPECT_EQ(TextToDate("1.1.99999999999999999999", nkFixed, &logger), 0);
  ASSERT_EQ(logger.Lines.size(), 3u);
  EXPECT_EQ(logger.Lines[0], "Invalid date '31.2.2011'.");
  EXPECT_EQ(logger.Levels[0], mlWarning);

  // Without a logger, the same text goes to the dialog as an error, which ScriptedDialog records.
  test::ScriptedDialog dialog;
  EXPECT_EQ(TextToDate("4.13.2011", nkFixed), 0);
  ASSERT_EQ(dialog.ShownMessages().size(), 1u);
  EXPECT_EQ(dialog.ShownMessages()[0].MsgType, mlError);
  EXPECT_EQ(dialog.Shown()[0], "Invalid date '4.13.2011'.");
}

TEST(TextToDate, Locale) {
  TLocaleSettings settings;
  settings.ShortDateFormat = "%d.%m.%Y";
  SetLocaleSettings(settings);
  // In the locale form, blanks after the separators are accepted.
  EXPECT_EQ(TextToDate("4. 5. 2011", nkLocale), 40667);
  settings.ShortDateFormat = "%m/%d/%y";
  SetLocaleSettings(settings);
  // The %y year 11 is read as 2011.
  EXPECT_EQ(TextToDate("5/4/11", nkLocale), 40667);
  ResetLocaleSettings();
}

TEST(EncodeDateTime, Validity) {
  // Day 0 is 1899-12-30, years must lie in 1..9999, and 1900 is not a leap year.
  EXPECT_EQ(TryEncodeDate(2011, 5, 4), 40667);
  EXPECT_EQ(TryEncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(TryEncodeDate(2000, 2, 29), 36585);
  EXPECT_EQ(TryEncodeDate(1900, 2, 29), std::nullopt);
  EXPECT_EQ(TryEncodeDate(0, 1, 1), std::nullopt);
  EXPECT_EQ(TryEncodeDate(10000, 1, 1), std::nullopt);
  EXPECT_EQ(TryEncodeDate(2011, 4, 31), std::nullopt);
  // Time is a fraction of a day, so 12:00 gives 0.5. Hours must be below 24 and milliseconds below
  // 1000.
  EXPECT_EQ(TryEncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(TryEncodeTime(24, 0, 0, 0), std::nullopt);
  EXPECT_EQ(TryEncodeTime(0, 0, 0, 1000), std::nullopt);
  EXPECT_EQ(TryEncodeTime(23, 59, 59, 999), 86399999 / 86400000.0);
}

TEST(TextToTime, Milliseconds) {
  // Fractions of a second are cut to milliseconds, so .1239 gives 123. A lone number counts as
  // seconds, and both "." and "," mark the fraction.
  const std::pair<const char*, std::int32_t> cases[] = {{"1:02:03.5", 3723500},
                                                        {"12:34:56", 45296000},
                                                        {"90", 90000},
                                                        {"", 0},
                                                        {"0:00:01,25", 1250},
                                                        {"1.", 1000},
                                                        {"12:00:00.1239", 43200123},
                                                        {"99999999999999", 999999000}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(TextToMilliseconds(text, nkFixed), expected) << text;
  EXPECT_DOUBLE_EQ(TextToTime("12:00:00", nkFixed), 0.5);
  // In the locale form, PM adds 12 hours (1:30 PM is 13:30) and 12 AM counts as hour 0.
  EXPECT_EQ(TextToMilliseconds("1:30:00 PM", nkLocale), 48600000);
  EXPECT_EQ(TextToMilliseconds("12:10:00 am", nkLocale), 600000);
  // Text after the line break is ignored, and 12:00 adds half a day to 40667.
  EXPECT_DOUBLE_EQ(TextToDateTime("4.5.2011 12:00:00\r\nrest", nkFixed), 40667.5);
}

}  // namespace
}  // namespace parlovex
