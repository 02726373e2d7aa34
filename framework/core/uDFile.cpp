/*
 * Saves the file on each timer tick with its change watch off, then watches it again so outside
 * changes reload it.
 */
#include "framework/core/uDFile.h"

#include "framework/core/uWatch.h"

namespace parlovex {

TDFile::~TDFile() {
  UnwatchOwner(this);
}

void TDFile::SaveTick() {
  UnwatchOwner(this);
  const auto rewatch = [this] {
    WatchFile(
        FFileName, [this](const std::string&) { RW(false); }, this);
  };
  try {
    RW(true);
  } catch (...) {
    rewatch();
    throw;
  }
  rewatch();
}

}  // namespace parlovex
