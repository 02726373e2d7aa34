// The abstract logger and the names of the message levels.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "framework/core/uTypes.h"

namespace parlovex {

// "Confirmation", "Debug", "Information", "Warning", "Error", "Fatal Error", "None".
extern const std::array<std::string, kMessageLevelCount> MessageLevelNames;
// The same name by level.
const std::string& MessageLevelName(TMessageLevel level);

class TLogger {
 public:
  virtual ~TLogger() = default;
  // Logs with the current local time.
  virtual void Add(std::string_view line, TMessageLevel messageLevel) = 0;
  virtual void Add(TDateTime logTime, std::string_view line, TMessageLevel messageLevel) = 0;
};

}  // namespace parlovex
