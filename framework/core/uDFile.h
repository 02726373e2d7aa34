// A read/write file that is saved periodically and watched for changes made by other programs.
// The timer itself belongs to the window program, which calls SaveTick every SaveInterval
// milliseconds; the core only provides the tick.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/core/uRWFile.h"

namespace parlovex {

class TDFile : public TRWFile {
 public:
  static constexpr std::uint32_t kDefaultSaveInterval = 60000;

  TDFile() = default;
  // Takes the file off the watch list.
  ~TDFile() override;

  std::uint32_t SaveInterval() const { return FSaveInterval; }
  void SetSaveInterval(std::uint32_t milliseconds) { FSaveInterval = milliseconds; }

  // One tick of the save timer: the file leaves the watch list, RW(true) saves it, and it is
  // watched again with its new last write time (also when saving failed). The first tick thus
  // starts the watching; a change found later by the watch list reloads the file (RW(false)).
  void SaveTick();

 protected:
  std::uint32_t FSaveInterval = kDefaultSaveInterval;
};

}  // namespace parlovex
