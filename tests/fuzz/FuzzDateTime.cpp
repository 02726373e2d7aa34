// Date and time input: every reading gives a finite value, dates are 0 or a day of the years
// 1..9999, and times of day are never negative. Round trips: a date and time read from the text
// and written (fixed forms, to the millisecond) reads back as the same day and millisecond; a
// day and millisecond taken from the input's bytes do the same; in a locale form with a
// four-digit year, text written, read and written again is the same text.
//
// Input: one byte choosing fixed or locale formats and the locale, then the text.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uOutputFormat.h"

namespace {

using namespace parlovex;

constexpr std::int64_t kMsPerDay = 86'400'000;

struct TDayAndMs {
  std::int64_t Day;
  std::int64_t Ms;
  bool operator==(const TDayAndMs&) const = default;
};

// The day and the millisecond of the day, as the day-number format counts them: a negative
// value's fraction counts forwards from the start of its day.
TDayAndMs Split(TDateTime value) {
  const double whole = std::trunc(value);
  TDayAndMs split{static_cast<std::int64_t>(whole),
                  std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay))};
  if (split.Ms >= kMsPerDay) {
    split.Ms -= kMsPerDay;
    ++split.Day;
  }
  return split;
}

std::string Described(TDateTime value) {
  const TDayAndMs split = Split(value);
  return std::to_string(split.Day) + " day " + std::to_string(split.Ms) + " ms";
}

TLocaleSettings Locale(int choice) {
  TLocaleSettings locale;  // C: "%m/%d/%y" and "%H:%M:%S"
  switch (choice) {
    case 1:
      locale.ShortDateFormat = "%d.%m.%Y";
      locale.DateSeparator = ".";
      break;
    case 2:
      locale.ShortDateFormat = "%Y-%m-%d";
      locale.DateSeparator = "-";
      break;
    case 3:
      locale.ShortDateFormat = "%m/%d/%Y";
      locale.LongTimeFormat = "%I:%M:%S %p";
      break;
    default:
      break;
  }
  return locale;
}

void CheckWrittenReadsBack(TDateTime value, TNumericKind kind, std::string_view input) {
  const std::string text = DateTimeToText(value, 3, kind);
  const TDateTime again = TextToDateTime(text, kind);
  if (kind != nkLocale) {
    if (Split(again) != Split(value)) {
      fuzz::Fail("a written date and time reads back differently",
                 std::string(input) + " -> " + Described(value) + " -> " + text + " -> " +
                     Described(again));
    }
  } else if (LocaleSettings().ShortDateFormat.find("%Y") != std::string::npos && again != 0) {
    // The locale's forms have no milliseconds: the text is compared. (1899-12-30 00:00:00 is
    // day 0, the empty value, which is written as nothing.)
    const std::string textAgain = DateTimeToText(again, 3, kind);
    if (textAgain != text) {
      fuzz::Fail("a date and time in the locale's form reads back differently",
                 std::string(input) + " -> " + text + " -> " + textAgain);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  if (size == 0) return 0;
  const TNumericKind kind = data[0] % 3 == 0 ? nkFixed : data[0] % 3 == 1 ? nkGrouped : nkLocale;
  SetLocaleSettings(Locale(data[0] / 3 % 4));
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  static const TDateTime firstDay = *TryEncodeDate(1, 1, 1);
  static const TDateTime lastDay = *TryEncodeDate(9999, 12, 31);
  const TDateTime date = TextToDate(text, kind);
  if (date != 0 && !(date >= firstDay && date <= lastDay && date == std::floor(date))) {
    fuzz::Fail("TextToDate gave no day of the years 1..9999", text);
  }
  const std::int32_t milliseconds = TextToMilliseconds(text, kind);
  if (milliseconds < 0) fuzz::Fail("TextToMilliseconds gave a negative time", text);
  const TDateTime time = TextToTime(text, kind);
  if (!std::isfinite(time) || time < 0) fuzz::Fail("TextToTime gave no time", text);
  const TDateTime both = TextToDateTime(text, kind);
  if (!std::isfinite(both)) fuzz::Fail("TextToDateTime gave no finite value", text);

  // A reading within the years 1..9999 is written and read again.
  if (both >= firstDay && both < lastDay + 1) CheckWrittenReadsBack(both, kind, text);
  if (date != 0) CheckWrittenReadsBack(date, kind, text);

  // A day and a millisecond from the input's first bytes.
  if (size >= 9) {
    std::uint64_t dayBits = 0;
    std::uint64_t msBits = 0;
    for (std::size_t i = 1; i < 5; ++i) dayBits = dayBits << 8 | data[i];
    for (std::size_t i = 5; i < 9; ++i) msBits = msBits << 8 | data[i];
    const auto days = static_cast<std::int64_t>(lastDay - firstDay) + 1;
    const std::int64_t day = static_cast<std::int64_t>(firstDay) +
                             static_cast<std::int64_t>(dayBits % static_cast<std::uint64_t>(days));
    const auto ms = static_cast<std::int64_t>(msBits % kMsPerDay);
    const double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    const TDateTime value =
        day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
    if (Split(value) != TDayAndMs{day, ms})
      fuzz::Fail("a day and a millisecond do not make their value", Described(value));
    CheckWrittenReadsBack(value, kind, text);
  }
  return 0;
}
