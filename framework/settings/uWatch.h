// The last write time of a file, recorded by the settings file to tell whether another program
// changed the file since it was read or written.
#pragma once

#include <cstdint>
#include <string>

namespace parlovex {

// The last write time of a file to the nanosecond; Exists is false for a missing file.
struct TWatchStamp {
  bool Exists = false;
  std::int64_t Seconds = 0;
  std::int32_t Nanoseconds = 0;
  bool operator==(const TWatchStamp&) const = default;
};
TWatchStamp WatchStampOf(const std::string& fileName);

}  // namespace parlovex
