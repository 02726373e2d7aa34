// Text forms of numbers, byte counts, dates, times and durations.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/platform/uCalendar.h"

#include "framework/core/uTypes.h"

namespace parlovex {

// How a number is written: fixed and locale-independent, fixed with "," digit grouping, or in
// the form of the user's locale.
enum TNumericKind : std::uint8_t { nkFixed, nkGrouped, nkLocale };
using TNumberKind = TNumericKind;

// The number, date and time settings of the user's locale. Read once from the process locale;
// tests replace them with SetLocaleSettings. Date and time formats are strftime formats.
struct TLocaleSettings {
  std::string NativeDigits = "0123456789";
  std::string DecimalSeparator = ".";
  int NumberOfDecimals = 0;
  std::string ThousandSeparator = ",";
  int Grouping = 3;        // first number of the grouping; 0 = no grouping
  int SecondGrouping = 0;  // second number of the grouping (0 = the first repeats)
  std::string NegativeSign = "-";
  std::string PositiveSign = "+";
  // 0 "(1)", 1 "-1", 2 "- 1", 3 "1-", 4 "1 -"; any other value as 1.
  int NegativeNumberFormat = 1;
  // 1 writes "0" before a fraction without whole digits; any other value writes nothing there.
  int LeadingZero = 2;
  std::string ListSeparator = ";";
  std::string TimeSeparator = ":";
  std::string DateSeparator = "/";
  std::string ShortDateFormat = "%m/%d/%y";
  std::string LongTimeFormat = "%H:%M:%S";
  std::string AmText = "AM";
  std::string PmText = "PM";
};

// The settings of the process locale (LC_ALL / LC_NUMERIC / LC_TIME / LANG of the environment),
// read without changing the process's C locale.
TLocaleSettings ReadProcessLocaleSettings();
// The settings in use: the process locale's, read on first use, unless replaced.
const TLocaleSettings& LocaleSettings();
// Replaces the settings in use (tests inject a locale this way). Not for concurrent use.
void SetLocaleSettings(const TLocaleSettings& settings);
// Returns to the process locale's settings.
void ResetLocaleSettings();

// Process-wide switches: digit grouping on or off, and the base of whole-number digits (10; a
// caller sets 16 or 8 for a moment and sets it back to 10).
extern std::atomic<bool> UseDigitGrouping;
extern std::atomic<int> NumericBase;

inline constexpr std::string_view kOutOf64BitRange = "Out of 64-bit range";

// value with the last |decimals| digits as fraction: decimals > 0 shows them all, decimals < 0
// drops trailing zeros of the fraction. (1234567, 0, nkGrouped) -> "1,234,567"; (150, -2,
// nkFixed) -> "1.5".
std::string Int64ToText(std::int64_t value, int decimals, TNumericKind kind);
std::string IntegerToText(std::int32_t value, int decimals, TNumericKind kind);

// Pattern of "0", "#", ".", ",", " ", "+", "-": ("00", 5) -> "05", ("00", 2011) -> "11".
std::string FormatWithPattern(std::string_view pattern, std::int64_t value);

// "1 byte", "1023 bytes", "1.5 KiB", "4.77 MiB".
std::string ByteCountToText(std::int64_t bytes, TNumericKind kind);

// The general text form of a floating-point value (up to 15 significant digits, scientific for
// large and tiny values: "1.5", "9.22337203685478E18", "INF", "NAN"); nkLocale uses the locale's
// decimal separator.
std::string ExtendedToText(Extended value, TNumericKind kind);

// 0 gives "". Fixed forms: "YYYY-MM-DD"; nkLocale: the locale's short date format. A value
// outside the years 1..9999 or not finite gives "unknown".
std::string DateToText(TDateTime value, TNumericKind kind);

// The proleptic Gregorian calendar date of a whole day number (0 = 1899-12-30).
// Fixed forms: "hh:mm:ss" plus, for decimals 1..3, "." and that many digits of the milliseconds
// (decimals -1..-3: only when not zero, trailing zeros dropped). nkLocale: the locale's long
// time format.
std::string TimeToText(TDateTime value, int decimals, TNumericKind kind);
// 0 gives "". (t, 3, nkFixed) -> "YYYY-MM-DD hh:mm:ss.zzz".
std::string DateTimeToText(TDateTime value, int decimals, TNumericKind kind);

// A duration. style 0: seconds ("5.250"), becoming style 1 from one minute on; 1: "m:ss" with
// hours only when not zero; 2: "h:mm:ss"; 3: "hh:mm:ss"; 4: years, weeks and days in words,
// then "h:mm:ss".
std::string MillisecondsToText(std::int64_t ms, int decimals, std::uint8_t style,
                               TNumericKind kind);

}  // namespace parlovex
