#include "history/runs/uRunLock.h"

#include <chrono>
#include <thread>

#include "framework/core/uFileOperations.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

// How often a waiting run looks again; also how long a stop request may go unnoticed.
constexpr std::chrono::milliseconds kRetryInterval{100};

}  // namespace

TRunLockResult LockRunTarget(TTargetLock& Lock, const std::string& Folder, bool Wait,
                             TRunMeter& Meter, TRunReport& Report) {
  if (Folder.empty()) return rlGoOn;
  // The lock is taken on the folder, so a fresh target is created first (the run would create
  // it anyway before writing); a failure has been reported and makes the lock fail.
  if (!FolderExists(Folder)) CreateFolderPath(Folder);
  bool reported = false;
  for (;;) {
    switch (Lock.TryLock(Folder)) {
      case tlHeld:
        return rlGoOn;
      case tlNoLocks:
        // Nothing keeps a second run out; worth a warning, not worth refusing the run.
        Report.Add(TRunText::rtCannotLock, {Folder});
        return rlGoOn;
      case tlFailed:
        // A run without its lock could lose what another run adds: it writes nothing.
        if (Lock.BadLockFile())
          Report.Add(TRunText::rtBadLockFile, {Folder, Lock.FailedPath()});
        else
          Report.Add(TRunText::rtTargetNotLocked,
                     {Folder, Lock.FailedPath().ends_with('/')
                                  ? SystemErrorText(Lock.Error())
                                  : SystemErrorText(Lock.Error()) + ": " + Lock.FailedPath()});
        return rlFailed;
      case tlBusy:
        break;
    }
    if (!Wait) {
      Report.Add(TRunText::rtAnotherRunWriting, {Folder});
      return rlBusy;
    }
    if (!reported) {
      Report.Add(TRunText::rtWaitingForRun, {Folder});
      reported = true;
    }
    if (Meter.StopNow()) return rlStopped;
    std::this_thread::sleep_for(kRetryInterval);
    if (Meter.StopNow()) return rlStopped;
  }
}

}  // namespace parlovex
