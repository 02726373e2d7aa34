// Shared basic types of the whole program.
#pragma once

#include <cstdint>

namespace parlovex {

// Days since 1899-12-30, the time of day as the fraction; 25569 is 1970-01-01.
using TDateTime = double;
// The 80-bit extended floating-point type of number reading.
using Extended = long double;

// The level of every run message, log line and dialog message, in this order.
enum class TMessageLevel : std::uint8_t {
  mlConfirmation,
  mlDebug,
  mlInformation,
  mlWarning,
  mlError,
  mlFatalError,
  mlNone
};
inline constexpr int kMessageLevelCount = 7;

using enum TMessageLevel;

}  // namespace parlovex
