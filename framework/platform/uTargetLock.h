// The advisory lock that keeps two runs from writing into one target folder at the same time:
// flock on a lock file in the folder. The kernel releases it when the holder's file is closed,
// also when the process dies, so a lock file left behind never blocks anybody. The holder removes
// the lock file before it releases it (a waiter then finds the name gone or on a new file and
// locks that one instead); its name begins with "." so folder listings and readers pass over it.
#pragma once

#include <string>
#include <string_view>

#include "framework/platform/uFd.h"

namespace parlovex {

// The lock file's name inside the target folder.
inline constexpr std::string_view kTargetLockName = ".parlovex.lock";

enum TTargetLockState {
  tlHeld,        // this object holds the lock
  tlBusy,        // another holder has it; try again later
  tlUnavailable  // no lock can be taken here (see Error); the caller goes on without one
};

class TTargetLock {
 public:
  TTargetLock() = default;
  // Releases the lock.
  ~TTargetLock();
  TTargetLock(TTargetLock&& Other) noexcept;
  TTargetLock& operator=(TTargetLock&& Other) noexcept;
  TTargetLock(const TTargetLock&) = delete;
  TTargetLock& operator=(const TTargetLock&) = delete;

  // Tries once, without waiting, to lock Folder (ending with "/"), creating its lock file when
  // missing. Repeated calls for the same folder keep the lock file open. Locks within one
  // process exclude each other too (each object opens the file itself).
  TTargetLockState TryLock(std::string_view Folder);
  bool Held() const { return FHeld; }
  // errno of the last tlUnavailable.
  int Error() const { return FError; }
  // Releases the lock and removes the lock file.
  void Release();

 private:
  TTargetLockState TryOnce(std::string_view Folder);

  TFd FHandle;
  bool FHeld = false;
  int FError = 0;
  std::string FFileName;
};

}  // namespace parlovex
