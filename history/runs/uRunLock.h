// Taking the target folder of a run for the whole read-merge-write, so that two runs on one
// target (two windows, a window and a script) cannot overwrite each other's additions.
#pragma once

#include <string>

#include "framework/platform/uTargetLock.h"
#include "history/models/uRunProgress.h"

namespace parlovex {

enum TRunLockResult {
  rlGoOn,    // the lock is held, or the folder cannot be locked at all (the run goes on)
  rlBusy,    // another run holds it and the caller would not wait; reported as an error
  rlStopped  // a stop was requested while waiting
};

// Creates Folder (ending with "/") when missing and locks it. When another run holds it, reports
// "Waiting for another run on %1 to finish..." and waits (polling Meter's stop flag) if Wait,
// else reports the error "Another run is writing to %1." and gives up. An empty Folder is not
// locked.
TRunLockResult LockRunTarget(TTargetLock& Lock, const std::string& Folder, bool Wait,
                             TRunMeter& Meter);

}  // namespace parlovex
