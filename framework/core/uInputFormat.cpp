/*
 * Turns text from the user or from settings into numbers, dates and times. The whole-number
 * readers take a plain run of digits directly and otherwise go through TextToExtended, which runs
 * the expression parser, reads MIN and MAX as the bounds, clamps to the range and either adds
 * messages to a given list or throws EConvertError with them. Dates are read either by fixed
 * separators and digit counts or in the field order of the locale's short date format, then
 * checked against the calendar. Times are summed from digits and colons into milliseconds, and
 * TextToDateTime splits at the first blank and adds the two parts.
 */
#include "framework/core/uInputFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "framework/core/uDParser.h"
#include "framework/core/uLogger.h"
#include "framework/core/uMsg.h"
#include "framework/core/uStrings.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uCalendar.h"

namespace parlovex {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  return SameAsciiNoCase(a, b);
}

// Round(denominator * TextToExtended(text, bounds / denominator)), halves to even, kept inside
// the bounds. A denominator of 0 counts as 1.
// The value of a text of 1 to 18 decimal digits and nothing else; nothing for any other text.
// The expression parser reads such a text as exactly this number without a message.
std::optional<std::int64_t> PlainDecimal(std::string_view text) {
  // At most 18 digits keeps the value below 10^18, so the sum below cannot overflow int64.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// Shared by TextToInt64, TextToInteger and TextToCardinal; the bounds are compared as floating
// point so that signed and unsigned T go through the same code. Example with useLocale false and
// denominator 1: "2.5" is no plain decimal, the parser gives 2.5 and llrint makes 2.
template <typename T>
T TextToWhole(std::string_view text, bool useLocale, T minVal, T defVal, T maxVal, T denominator,
              TParserMessages* messages) {
  // Plain decimal digits inside the bounds need no parser: the result and the (empty) message
  // list are the same.
  if (denominator <= 1) {
    // A run of digits outside the bounds is not returned here but goes to the parser, which adds
    // the range message and clamps.
    if (const std::optional<std::int64_t> plain = PlainDecimal(text)) {
      const auto value = static_cast<long double>(*plain);
      if (value >= static_cast<long double>(minVal) && value <= static_cast<long double>(maxVal))
        return static_cast<T>(*plain);
    }
  }
  // The parser sees the bounds and the default divided by the denominator, and its result is
  // scaled back: with denominator 100, "1.5" gives 150.
  const Extended den = denominator > 0 ? static_cast<Extended>(denominator) : 1.0L;
  const Extended lo = static_cast<Extended>(minVal);
  const Extended hi = static_cast<Extended>(maxVal);
  const Extended def = static_cast<Extended>(defVal);
  const Extended value =
      den == 1 ? TextToExtended(text, useLocale, messages, lo, def, hi)
               : den * TextToExtended(text, useLocale, messages, lo / den, def / den, hi / den);
  // The negated test also sends a NaN to minVal.
  if (!(value >= lo)) return minVal;
  if (value >= hi) return maxVal;
  // Inside the bounds: llrint rounds halves to the even neighbour (the default rounding mode).
  return static_cast<T>(std::clamp<long long>(std::llrint(value), static_cast<long long>(minVal),
                                              static_cast<long long>(maxVal)));
}

// With a logger the text is added to its log as a warning; without one it goes to ErrorMsg.
void ReportInvalidDate(std::string_view text, TLogger* logger) {
  const std::array<std::string, 1> params{std::string(text)};
  if (logger != nullptr) {
    logger->Add(ReplaceParams("Invalid date %1.", params), mlWarning);
  } else {
    ErrorMsg("Invalid date %1.", params);
  }
}

struct TDateParts {
  std::int64_t Year = 0;
  std::int64_t Month = 0;
  std::int64_t Day = 0;
};

// The fields of a date in the plain forms; empty when the text has no date form at all.
std::optional<TDateParts> PlainDateParts(std::string_view text) {
  // The first separator of this list that the text contains decides the form: "/" reads month,
  // day, year; "." reads day, month, year; "-" and ":" read year, month, day. Example: "5.6.7"
  // gives day 5, month 6, year 7.
  for (const char separator : {'/', '-', ':', '.'}) {
    if (text.find(separator) == std::string_view::npos) continue;
    std::array<std::int64_t, 3> numbers{};
    std::size_t start = 0;
    for (std::int64_t& number : numbers) {
      // After the last field start is past the end, so missing fields stay 0: "3/4" gives year 0,
      // which TextToDate refuses.
      if (start > text.size()) break;
      std::size_t end = text.find(separator, start);
      if (end == std::string_view::npos) end = text.size();
      number = TextToIntegerLenient(text.substr(start, end - start));
      start = end + 1;
    }
    switch (separator) {
      case '/':
        return TDateParts{numbers[2], numbers[0], numbers[1]};
      case '.':
        return TDateParts{numbers[2], numbers[1], numbers[0]};
      default:
        return TDateParts{numbers[0], numbers[1], numbers[2]};
    }
  }
  // Without a separator, six digits are yymmdd, with 30..99 meaning 1930..1999 and 00..29 meaning
  // 2000..2029; eight digits are yyyymmdd.
  if (text.size() == 6) {
    const std::int64_t year = TextToIntegerLenient(text.substr(0, 2));
    return TDateParts{year > 29 ? 1900 + year : 2000 + year,
                      TextToIntegerLenient(text.substr(2, 2)),
                      TextToIntegerLenient(text.substr(4, 2))};
  }
  if (text.size() == 8) {
    return TDateParts{TextToIntegerLenient(text.substr(0, 4)),
                      TextToIntegerLenient(text.substr(4, 2)),
                      TextToIntegerLenient(text.substr(6, 2))};
  }
  // No date form at all: TextToDate returns 0 then without a message.
  return {};
}

// The fields of a date in the order of the locale's short date format; the numbers may be
// separated by anything that is no digit.
TDateParts LocaleDateParts(std::string_view text) {
  const std::string& format = LocaleSettings().ShortDateFormat;
  // Field order by the position of the conversions in the format.
  struct TField {
    std::size_t Position;
    char Kind;  // 'd', 'm', 'y'
  };
  std::array<TField, 3> fields{
      {{std::string::npos, 'd'}, {std::string::npos, 'm'}, {std::string::npos, 'y'}}};
  bool twoDigitYear = false;
  // Each "%" conversion is followed past non-letters such as flags and widths to its letter; only
  // the first conversion of each field counts. "%d" and "%e" are the day, "%m" the month, "%y" a
  // two-digit year and "%Y" a full year, so "%m/%d/%Y" puts month, day, year.
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t k = i + 1;
    while (k < format.size() && !IsAsciiLetter(format[k])) ++k;
    if (k >= format.size()) break;
    const char c = format[k];
    TField* field = c == 'd' || c == 'e'   ? &fields[0]
                    : c == 'm'             ? &fields[1]
                    : c == 'y' || c == 'Y' ? &fields[2]
                                           : nullptr;
    if (field != nullptr && field->Position == std::string::npos) {
      field->Position = i;
      if (c == 'y') twoDigitYear = true;
    }
    i = k;
  }
  // Formats without one of the fields fall back to day, month, year.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Position == std::string::npos) fields[i].Position = 1000 + i;
  // Fields the format lacks have positions from 1000 on, so after sorting they follow the found
  // ones in day, month, year order; the sorted order assigns the text's numbers.
  std::sort(fields.begin(), fields.end(),
            [](const TField& a, const TField& b) { return a.Position < b.Position; });

  std::array<std::int64_t, 3> numbers{};
  std::size_t found = 0;
  std::size_t pos = 0;
  // Each run of digits is one number and anything else separates them; at most three are taken. A
  // number stops growing once it reaches 1,000,000, so a long run of digits cannot overflow.
  while (found < numbers.size() && pos < text.size()) {
    if (text[pos] < '0' || text[pos] > '9') {
      ++pos;
      continue;
    }
    std::int64_t number = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
      if (number < 1'000'000) number = number * 10 + (text[pos] - '0');
    numbers[found++] = number;
  }
  TDateParts parts;
  // Fewer than three numbers leave the other fields 0, which TextToDate then refuses.
  for (std::size_t i = 0; i < found; ++i) {
    switch (fields[i].Kind) {
      case 'd':
        parts.Day = numbers[i];
        break;
      case 'm':
        parts.Month = numbers[i];
        break;
      default:
        parts.Year = numbers[i];
        break;
    }
  }
  // Only with "%y": 0..68 become 2000..2068 and 69..99 become 1969..1999.
  if (twoDigitYear && parts.Year < 100) parts.Year += parts.Year < 69 ? 2000 : 1900;
  return parts;
}

}  // namespace

Extended TextToExtended(std::string_view text, bool useLocale, TParserMessages* messages,
                        Extended minVal, Extended defVal, Extended maxVal) {
  // Without a caller's list the messages are collected here and, if any came, thrown as one
  // EConvertError.
  TParserMessages ownMessages;
  TParserMessages* list = messages != nullptr ? messages : &ownMessages;
  const std::size_t countBefore = list->Count();
  TDParser parser(text);
  if (useLocale) {
    const TLocaleSettings& locale = LocaleSettings();
    parser.DecimalSep = locale.DecimalSeparator;
    parser.ThousandSep = locale.ThousandSeparator;
  }
  parser.Messages = list;
  parser.ReadInput();

  // An empty text, or an expression that gives no value or aborts, leaves the default. MIN and MAX
  // are matched ignoring case.
  Extended result = defVal;
  if (parser.InputType == itIdent && SameWord(parser.Id, "MIN")) {
    result = minVal;
    parser.ReadInput();
  } else if (parser.InputType == itIdent && SameWord(parser.Id, "MAX")) {
    result = maxVal;
    parser.ReadInput();
  } else if (!parser.AtEnd()) {
    const TValueVector value = parser.Expression();
    if (!value.empty() && !parser.Aborted()) result = value.front();
  }

  // The negated test also catches a NaN, which gets the range message and becomes maxVal.
  if (result < minVal || !(result <= maxVal)) {
    parser.AddMessage("Value " + ExtendedToText(result, nkLocale) + " out of range " +
                      ExtendedToText(minVal, nkLocale) + ".." + ExtendedToText(maxVal, nkLocale));
    result = result < minVal ? minVal : maxVal;
  }
  // Characters left after the value are reported only into a caller's list; with no list this
  // check does not run.
  if (messages == nullptr) {
    if (ownMessages.Count() > countBefore) throw EConvertError(ownMessages.ToString());
  } else if (!parser.AtEnd()) {
    parser.AddMessage("Line too long, unused chars");
  }
  return result;
}

std::int64_t TextToInt64(std::string_view text, bool useLocale, std::int64_t minVal,
                         std::int64_t defVal, std::int64_t maxVal, std::int64_t denominator,
                         TParserMessages* messages) {
  return TextToWhole(text, useLocale, minVal, defVal, maxVal, denominator, messages);
}

std::int32_t TextToInteger(std::string_view text, bool useLocale, std::int32_t minVal,
                           std::int32_t defVal, std::int32_t maxVal, std::int32_t denominator,
                           TParserMessages* messages) {
  return TextToWhole(text, useLocale, minVal, defVal, maxVal, denominator, messages);
}

std::uint32_t TextToCardinal(std::string_view text, bool useLocale, std::uint32_t minVal,
                             std::uint32_t defVal, std::uint32_t maxVal, std::uint32_t denominator,
                             TParserMessages* messages) {
  return TextToWhole(text, useLocale, minVal, defVal, maxVal, denominator, messages);
}

std::uint8_t TextToByte(std::string_view text, bool useLocale, std::uint8_t defVal,
                        TParserMessages* messages) {
  // The range is fixed to 0..255 and no scaling applies.
  return static_cast<std::uint8_t>(TextToCardinal(text, useLocale, 0, defVal, 255, 1, messages));
}

// Empty for a field outside the calendar, such as day 29 of month 2 in a year for which
// DaysInMonth gives 28.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return {};
  return static_cast<TDateTime>(DayNumberFromCivil(year, month, day));
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return {};
  // A fraction of a day: 12:00:00.000 gives 43,200,000 / 86,400,000 = 0.5.
  return static_cast<TDateTime>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
         86'400'000.0;
}

TDateTime TextToDate(std::string_view text, TNumericKind kind, TLogger* logger) {
  const std::string trimmed = TrimBlanks(text);
  // An empty or blank text gives 0 without a message.
  if (trimmed.empty()) return 0;
  TDateParts parts;
  if (kind == nkLocale) {
    parts = LocaleDateParts(trimmed);
  } else {
    const std::optional<TDateParts> plain = PlainDateParts(trimmed);
    if (!plain) return 0;
    parts = *plain;
    // Months 51..62 are read as 1..12.
    if (parts.Month >= 51 && parts.Month <= 62) parts.Month -= 50;
  }
  // The message shows the text as it was passed, before trimming.
  if (parts.Year < 1 || parts.Year > 9999 || parts.Month < 1 || parts.Month > 12 || parts.Day < 1 ||
      parts.Day > DaysInMonth(parts.Year, static_cast<int>(parts.Month))) {
    ReportInvalidDate(text, logger);
    return 0;
  }
  return static_cast<TDateTime>(
      DayNumberFromCivil(parts.Year, static_cast<int>(parts.Month), static_cast<int>(parts.Day)));
}

std::int32_t TextToMilliseconds(std::string_view text, TNumericKind kind) {
  // Only the first 255 characters are read.
  if (text.size() > 255) text = text.substr(0, 255);
  if (text.empty()) return 0;
  // The decimal separator: the last "," or "." before the last character.
  std::size_t separator = std::string_view::npos;
  // A "," or "." only counts as the decimal separator before the last character, so a trailing one
  // is ignored. Digits after it count 100, 10 and 1 ms, and later ones are dropped: ".1234" adds
  // 123.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == ',' || text[i] == '.') separator = i;

  std::int64_t total = 0;
  if (separator != std::string_view::npos) {
    std::int64_t weight = 100;
    for (std::size_t i = separator + 1; i < text.size() && weight > 0; ++i) {
      if (text[i] < '0' || text[i] > '9') continue;
      total += (text[i] - '0') * weight;
      weight /= 10;
    }
  }
  std::int64_t weight = 1000;
  int colons = 0;
  const std::size_t wholeEnd = separator != std::string_view::npos ? separator : text.size();
  // Whole digits are read from right to left with weights 1,000, 10,000, ... ms; the first colon
  // resets the weight to minutes, the second and third to hours. Example "1:02:03.5": 500 + 3,000
  // + 120,000 + 3,600,000 = 3,723,500. Reading stops once the total passes 100,000,000 and no
  // weight grows beyond that, so the total stays within int32.
  for (std::size_t i = wholeEnd; i-- > 0 && total <= 100'000'000;) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      total += (c - '0') * weight;
      weight = std::min<std::int64_t>(weight * 10, 100'000'000);
    } else if (c == ':') {
      ++colons;
      if (colons == 1) weight = 60'000;
      if (colons == 2 || colons == 3) weight = 3'600'000;
    }
  }
  if (kind == nkLocale) {
    // A 12-hour clock: "PM" adds 12 hours before noon, "AM" turns 12 o'clock into 0.
    const TLocaleSettings& locale = LocaleSettings();
    const auto contains = [&](const std::string& word) {
      if (word.empty() || word.size() > text.size()) return false;
      for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (SameWord(text.substr(i, word.size()), word)) return true;
      return false;
    };
    constexpr std::int64_t kHalfDay = 43'200'000;
    // Both words are searched anywhere in the text, ignoring ASCII case. PM is checked first; AM
    // only changes totals from 12:00 to 12:59:59.999.
    if (contains(locale.PmText) && total < kHalfDay) {
      total += kHalfDay;
    } else if (contains(locale.AmText) && total >= kHalfDay && total < kHalfDay + 3'600'000) {
      total -= kHalfDay;
    }
  }
  return static_cast<std::int32_t>(total);
}

TDateTime TextToTime(std::string_view text, TNumericKind kind) {
  return static_cast<TDateTime>(TextToMilliseconds(text, kind)) / 86'400'000.0;
}

TDateTime TextToDateTime(std::string_view text, TNumericKind kind, TLogger* logger) {
  // The date is the text before the first blank and the time the rest up to a carriage return;
  // without a blank the time is empty and counts 0.
  const std::size_t blank = text.find(' ');
  const std::string_view datePart = text.substr(0, blank);
  std::string_view timePart;
  if (blank != std::string_view::npos) {
    timePart = text.substr(blank + 1);
    timePart = timePart.substr(0, timePart.find('\r'));
  }
  const TDateTime date = TextToDate(datePart, kind, logger);
  const TDateTime time = TextToTime(timePart, kind);
  // A date before day 0 is negative, so the time is subtracted to move away from zero: day -1 at
  // 06:00 gives -1.25.
  return date < 0 ? date - time : date + time;
}

}  // namespace parlovex
