// Reading numbers (plain or as small arithmetic expressions), dates and times from text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/core/uOutputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/core/uTypes.h"

namespace parlovex {

class TLogger;

// Every reader takes the text, useLocale (true: the locale's decimal and thousand separators,
// false: "." and ","), the bounds, the default and the message list. With a list, every problem
// becomes a message there and the result is the default (nothing readable) or the crossed
// bound; text left behind the expression adds "Line too long, unused chars". Without a list
// (nullptr), a problem raises EConvertError whose text is the formatted messages.
// "MIN" or "MAX" as the first word gives minVal or maxVal.
Extended TextToExtended(std::string_view text, bool useLocale, TParserMessages* messages,
                        Extended minVal, Extended defVal, Extended maxVal);

// Round(denominator * TextToExtended(text, ..., min / denominator, def / denominator,
// max / denominator)), halves to even: denominator 10 reads "1.5" as 15.
std::int64_t TextToInt64(std::string_view text, bool useLocale, std::int64_t minVal,
                         std::int64_t defVal, std::int64_t maxVal, std::int64_t denominator,
                         TParserMessages* messages);
std::int32_t TextToInteger(std::string_view text, bool useLocale, std::int32_t minVal,
                           std::int32_t defVal, std::int32_t maxVal, std::int32_t denominator,
                           TParserMessages* messages);
std::uint32_t TextToCardinal(std::string_view text, bool useLocale, std::uint32_t minVal,
                             std::uint32_t defVal, std::uint32_t maxVal, std::uint32_t denominator,
                             TParserMessages* messages);
// TextToCardinal with the bounds 0..255 and denominator 1.
std::uint8_t TextToByte(std::string_view text, bool useLocale, std::uint8_t defVal,
                        TParserMessages* messages);

// The day number (days since 1899-12-30) of a calendar date; nothing when the date does not
// exist or the year is outside 1..9999.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
// The fraction of a day of a time; nothing unless hour 0..23, minute and second 0..59 and
// millisecond 0..999.
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond);

// A date: "d.m.y", "y-m-d", "y:m:d", "m/d/y", "YYYYMMDD" or "YYMMDD" (nkLocale: the order and
// separator of the locale's short date format). Empty text gives 0. A date that does not exist
// gives 0 and the warning "Invalid date %1.": through logger at mlWarning when given, otherwise
// as an error message.
TDateTime TextToDate(std::string_view text, TNumericKind kind, TLogger* logger = nullptr);
// A time of day or duration: "1:02:03.5" -> 3723500, "90" -> 90000.
std::int32_t TextToMilliseconds(std::string_view text, TNumericKind kind);
// TextToMilliseconds / 86,400,000.
TDateTime TextToTime(std::string_view text, TNumericKind kind);
// The date up to the first blank, the time behind it up to the next CR.
TDateTime TextToDateTime(std::string_view text, TNumericKind kind, TLogger* logger = nullptr);

}  // namespace parlovex
