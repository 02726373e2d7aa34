// The abstract logger.
#pragma once

#include <string_view>

#include "framework/core/uTypes.h"

namespace parlovex {

class TLogger {
 public:
  virtual ~TLogger() = default;
  // Logs with the current local time.
  virtual void Add(std::string_view line, TMessageLevel messageLevel) = 0;
  virtual void Add(TDateTime logTime, std::string_view line, TMessageLevel messageLevel) = 0;
};

}  // namespace parlovex
