#include "history/runs/uRunLock.h"

#include <cerrno>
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
  // The lock file lives in the folder, so a fresh target is created first (the run would create
  // it anyway before writing); a failure has been reported and shows again when writing.
  if (!FolderExists(Folder) && !CreateFolderPath(Folder)) return rlGoOn;
  bool reported = false;
  for (;;) {
    switch (Lock.TryLock(Folder)) {
      case tlHeld:
        return rlGoOn;
      case tlUnavailable:
        // A read-only target fails later with its own message; a file system without locks
        // is worth a warning: nothing keeps a second run out.
        if (Lock.Error() == ENOLCK || Lock.Error() == EOPNOTSUPP || Lock.Error() == ENOSYS)
          AddRunMessage(kMsgCannotLock, {Folder}, mlWarning);
        return rlGoOn;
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
