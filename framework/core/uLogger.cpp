// The names of the message levels.
#include "framework/core/uLogger.h"

namespace parlovex {

const std::array<std::string, kMessageLevelCount> MessageLevelNames = {
    "Confirmation", "Debug", "Information", "Warning", "Error", "Fatal Error", "None"};

const std::string& MessageLevelName(TMessageLevel level) {
  const auto index = static_cast<std::size_t>(level);
  // A value past the table falls back to the last name, "None", so the array is never read past
  // its end.
  return MessageLevelNames[index < MessageLevelNames.size() ? index : MessageLevelNames.size() - 1];
}

}  // namespace parlovex
