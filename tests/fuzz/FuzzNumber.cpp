// Number input: plain numbers and small expressions, with and without a message list. Every
// result stays within its bounds (or is the default when nothing could be read).
//
// Input: the text, followed by the choices (reader, separators, bounds) that FuzzedDataProvider
// takes from the end of the data.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uParserMsg.h"

namespace {

using namespace parlovex;

// Fails when value is neither within [low, high] nor the default.
template <typename T>
void CheckBounds(const char* reader, T value, T low, T def, T high) {
  // The default is accepted even outside [low, high], because readers fall back to it when nothing
  // could be read, and the fuzzer draws it independently of the bounds.
  if ((value >= low && value <= high) || value == def) return;
  fuzz::Fail(std::string(reader) + " left its bounds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  // FuzzedDataProvider takes these integer choices from the end of the data and leaves the front
  // as the text.
  FuzzedDataProvider provider(data, size);
  const auto reader = provider.ConsumeIntegralInRange<int>(0, 4);
  const bool useLocale = provider.ConsumeBool();
  const bool withList = provider.ConsumeBool();
  auto low = provider.ConsumeIntegral<std::int64_t>();
  auto high = provider.ConsumeIntegral<std::int64_t>();
  // The bounds are ordered so that low <= high; def is not forced between them.
  if (low > high) std::swap(low, high);
  const auto def = provider.ConsumeIntegral<std::int64_t>();
  // The denominator 0..1000 is passed to the integer readers; 0 is included.
  const auto denominator = provider.ConsumeIntegralInRange<std::int64_t>(0, 1000);
  const std::string text = provider.ConsumeRemainingBytesAsString();

  TParserMessages messages;
  TParserMessages* list = withList ? &messages : nullptr;
  try {
    switch (reader) {
      case 0: {
        // Dividing by 7 gives fractional bounds for the floating reader. For example, a low of 10
        // becomes about 1.43.
        const auto lo = static_cast<Extended>(low) / 7;
        const auto hi = static_cast<Extended>(high) / 7;
        const auto df = static_cast<Extended>(def) / 7;
        const Extended value = TextToExtended(text, useLocale, list, lo, df, hi);
        // A NaN result gets its own message; it would also fail the bounds check, since NaN
        // compares false.
        if (std::isnan(value) && !std::isnan(df)) fuzz::Fail("TextToExtended gave NaN", text);
        CheckBounds("TextToExtended", value, lo, df, hi);
        break;
      }
      case 1:
        CheckBounds("TextToInt64", TextToInt64(text, useLocale, low, def, high, denominator, list),
                    low, def, high);
        break;
      case 2: {
        // The high 32 bits of each 64-bit bound become 32-bit bounds. The arithmetic shift keeps
        // lo <= hi. For example, low -1 gives -1 and high 2^32 gives 1.
        const auto lo = static_cast<std::int32_t>(low >> 32);
        const auto hi = static_cast<std::int32_t>(high >> 32);
        const auto df = static_cast<std::int32_t>(def);
        CheckBounds("TextToInteger",
                    TextToInteger(text, useLocale, lo, df, hi,
                                  static_cast<std::int32_t>(denominator), list),
                    lo, df, hi);
        break;
      }
      case 3: {
        // Here the bit pattern is shifted, so a negative low becomes large and can exceed hi. For
        // example, low -1 and high 0 give 0xFFFFFFFF and 0, and such pairs are skipped.
        const auto lo = static_cast<std::uint32_t>(static_cast<std::uint64_t>(low) >> 32);
        const auto hi = static_cast<std::uint32_t>(static_cast<std::uint64_t>(high) >> 32);
        const auto df = static_cast<std::uint32_t>(def);
        if (lo <= hi) {
          CheckBounds("TextToCardinal",
                      TextToCardinal(text, useLocale, lo, df, hi,
                                     static_cast<std::uint32_t>(denominator), list),
                      lo, df, hi);
        }
        break;
      }
      default: {
        // Only the default needs narrowing, to its low byte, because the byte reader takes no
        // bounds.
        const auto df = static_cast<std::uint8_t>(def);
        const std::uint8_t value = TextToByte(text, useLocale, df, list);
        (void)value;  // every byte value lies within 0..255
        break;
      }
    }
  } catch (const EConvertError& e) {
    if (withList) fuzz::Fail("a reader with a message list raised", e.what());
    fuzz::CheckUtf8("conversion error text", e.what());
  }
  // When no list was passed, messages stays empty and this loop does nothing.
  for (const TParserMessage& message : messages.Messages()) {
    fuzz::CheckUtf8("parser message", message.Text);
  }
  // Up to kMaxMessages + 1 entries are accepted before the list counts as overflowed.
  if (messages.Count() > TParserMessages::kMaxMessages + 1) fuzz::Fail("message list overflowed");
  return 0;
}
