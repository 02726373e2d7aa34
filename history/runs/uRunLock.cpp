#include "history/runs/uRunLock.h"

#include <chrono>
#include <thread>

#include "framework/core/uFiles.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

// How often a waiting run looks again; also how long a stop request may go unnoticed.
constexpr std::chrono::milliseconds kRetryInterval{100};

}  // namespace

TRunLockResult LockRunTarget(TTargetLock& Lock, const std::string& Folder, bool Wait,
                             TRunMeter& Meter) {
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
        AddRunMessage(kMsgCannotLock, {Folder}, mlWarning);
        return rlGoOn;
      case tlFailed:
        // A run without its lock could lose what another run adds: it writes nothing.
        if (Lock.BadLockFile())
          AddRunMessage(kMsgBadLockFile, {Folder, Lock.FailedPath()}, mlError);
        else
          AddRunMessage(kMsgTargetNotLocked,
                        {Folder, Lock.FailedPath().ends_with('/')
                                     ? SystemErrorText(Lock.Error())
                                     : SystemErrorText(Lock.Error()) + ": " + Lock.FailedPath()},
                        mlError);
        return rlFailed;
      case tlBusy:
        break;
    }
    if (!Wait) {
      AddRunMessage(kMsgAnotherRunWriting, {Folder}, mlError);
      return rlBusy;
    }
    if (!reported) {
      AddRunMessage(kMsgWaitingForRun, {Folder}, mlInformation);
      reported = true;
    }
    if (Meter.StopNow()) return rlStopped;
    std::this_thread::sleep_for(kRetryInterval);
    if (Meter.StopNow()) return rlStopped;
  }
}

}  // namespace parlovex
