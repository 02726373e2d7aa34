// Taking the target folder of a run for the whole read-merge-write, so that two runs writing the
// same files (two windows, a window and a script, a run on a folder and one on a folder inside
// it) cannot overwrite each other's additions.
#pragma once

#include <string>

#include "framework/platform/uTargetLock.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"

namespace parlovex {

enum TRunLockResult {
  // The lock is held, or the folder's file system has no locks (warned); the run goes on.
  rlGoOn,
  // Another run holds it and the caller would not wait; reported as an error.
  rlBusy,
  // A stop was requested while waiting.
  rlStopped,
  // The folder cannot be locked; reported as an error. The run must write nothing.
  rlFailed
};

// Creates Folder (ending with "/") when missing and locks it against runs on it, inside it and
// around it. When another run holds it, reports "Waiting for another run on %1 to finish..." and
// waits (polling Meter's stop flag) if Wait, else reports the error "Another run is writing to
// %1." and gives up. An empty Folder is not locked.
TRunLockResult LockRunTarget(TTargetLock& Lock, const std::string& Folder, bool Wait,
                             TRunMeter& Meter, TRunReport& Report);

}  // namespace parlovex
