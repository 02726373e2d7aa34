// Date and time input: every reading gives a finite value, dates are 0 or a day of the years
// 1..9999, and times of day are never negative.
//
// Input: one byte choosing fixed or locale formats, then the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/core/uInputFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  fuzz::QuietRun();
  if (size == 0) return 0;
  const TNumericKind kind = data[0] % 3 == 0 ? nkFixed : data[0] % 3 == 1 ? nkGrouped : nkLocale;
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
  return 0;
}
