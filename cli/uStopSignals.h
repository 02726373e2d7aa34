// SIGINT and SIGTERM of parlovex-cli: the first one asks the run to stop (it ends between two
// files, what it wrote stays complete); a second one ends the program at once, which the
// protected writes survive without a torn file.
#pragma once

#include <atomic>

namespace parlovex {

// Installs the handlers. EraseHandle >= 0: a file descriptor on which a second signal erases the
// progress line before the program ends.
void InstallStopSignals(int EraseHandle);
// The flag the first signal sets; the run's stop flag.
const std::atomic<bool>& StopSignalFlag();
// The signal that asked to stop; 0 when none came.
int StopSignalNumber();

}  // namespace parlovex
