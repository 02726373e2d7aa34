// Shared basic types of the whole program.
#pragma once

#include <cstdint>

#include "framework/platform/uBasicTypes.h"  // TDateTime

namespace parlovex {

// The 80-bit extended floating-point type of number reading.
using Extended = long double;

// The level of every run message, log line and dialog message, in this order.
enum TMessageLevel : std::uint8_t {
  mlConfirmation,
  mlDebug,
  mlInformation,
  mlWarning,
  mlError,
  mlFatalError,
  mlNone
};
inline constexpr int kMessageLevelCount = 7;

}  // namespace parlovex
