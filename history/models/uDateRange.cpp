// Reading the bounds of a date range from ISO dates and date-times.
#include "history/models/uDateRange.h"

namespace parlovex {

namespace {

// The number of Count digits at Text[At], or -1 when they are not all digits.
int Digits(std::string_view Text, std::size_t At, std::size_t Count) {
  // Reads a fixed-width field with no sign: "2005" at 0 with Count 4 gives 2005, and "20x5" gives
  // -1. The bound check keeps a field that runs past the end of Text from being read.
  if (At + Count > Text.size()) return -1;
  int value = 0;
  for (std::size_t i = At; i < At + Count; ++i) {
    const char c = Text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> ParseDateBound(std::string_view Text, std::string& Error) {
  std::string quoted = "'";
  quoted.append(Text);
  quoted += '\'';
  const std::string form = " (YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS)";
  // Only lengths 10, 16 and 19 pass, and they are tested first, so the indexes 4, 7, 10, 13 and 16
  // are read only when they exist. "2005-01-01 12:30" passes (16 characters, a blank at 10, ':' at
  // 13); "2005-1-01" fails.
  const bool shapeOk =
      (Text.size() == 10 || Text.size() == 16 || Text.size() == 19) && Text[4] == '-' &&
      Text[7] == '-' &&
      (Text.size() == 10 || ((Text[10] == 'T' || Text[10] == ' ') && Text[13] == ':' &&
                             (Text.size() == 16 || Text[16] == ':')));
  // A failed shape sets every date field to -1, so the check below reports "not a date" and does
  // not try to read the parts.
  const int year = shapeOk ? Digits(Text, 0, 4) : -1;
  const int month = shapeOk ? Digits(Text, 5, 2) : -1;
  const int day = shapeOk ? Digits(Text, 8, 2) : -1;
  // A bare date leaves hour, minute and second at 0, so the bound is the first moment of that day.
  const int hour = shapeOk && Text.size() > 10 ? Digits(Text, 11, 2) : 0;
  const int minute = shapeOk && Text.size() > 10 ? Digits(Text, 14, 2) : 0;
  const int second = shapeOk && Text.size() > 16 ? Digits(Text, 17, 2) : 0;
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) {
    Error = quoted + " is not a date" + form;
    return std::nullopt;
  }
  // Year 0 and days past DaysInMonth are rejected here, after the digits have read, so
  // "2005-02-30" is called no day of the calendar rather than not a date.
  if (year == 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    Error = quoted + " is no day of the calendar";
    return std::nullopt;
  }
  if (hour > 23 || minute > 59 || second > 59) {
    Error = quoted + " is no time of day (00:00:00 to 23:59:59)";
    return std::nullopt;
  }
  // For "2005-01-01T00:00", counted from 1970-01-01 as the range frame does, 12784 days × 86400
  // gives 1104537600.
  return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::optional<TDateRange> ParseDateRange(std::string_view AfterText, std::string_view BeforeText,
                                         std::string& Error) {
  TDateRange range;
  std::string reason;
  if (!AfterText.empty()) {
    // One reason buffer serves both bounds. Error is written only on a failure and is then
    // prefixed with the option that failed.
    range.After = ParseDateBound(AfterText, reason);
    if (!range.After) {
      Error = "--after: ";
      Error += reason;
      return std::nullopt;
    }
  }
  if (!BeforeText.empty()) {
    range.Before = ParseDateBound(BeforeText, reason);
    if (!range.Before) {
      Error = "--before: ";
      Error += reason;
      return std::nullopt;
    }
  }
  // Equal bounds are rejected as well: Contains keeps After <= t < Before, so After == Before
  // would hold no moment at all.
  if (range.After && range.Before && *range.After >= *range.Before) {
    Error = "--after '";
    Error.append(AfterText);
    Error += "' is not earlier than --before '";
    Error.append(BeforeText);
    Error += "': no message could be in the range";
    return std::nullopt;
  }
  return range;
}

}  // namespace parlovex
