// The advisory lock that keeps two runs from writing into the same files at the same time: a run
// on a folder excludes every run on that folder, on a folder inside it and on a folder around
// it, while runs on sibling folders go side by side.
//
// The locks are flocks on the folders themselves: exclusive on the target folder, shared on each
// folder above it. A run on T/x holds T shared, which a run on T (T exclusive) cannot share, and
// the other way round; two runs on T/x and T/y share T. A folder is locked through a read-only
// descriptor, so no lock file is needed in folders the user may only read. Every holder takes
// its locks one at a time from the root down and, when one is taken, lets go of all it holds
// before it tries again, so two holders never wait for each other in a circle. The kernel
// releases the locks when the holder's descriptors are closed, also when the process dies.
//
// Besides, the holder locks the lock file ".parlovex.lock" in the target folder, which is all
// that older versions of this program lock: a run of an older version on the same folder is
// excluded too. The holder removes the file before it releases it (a waiter then finds the name
// gone or on a new file and locks that one instead); its name begins with "." so folder listings
// and readers pass over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/uFd.h"

namespace parlovex {

// The lock file's name inside the target folder.
inline constexpr std::string_view kTargetLockName = ".parlovex.lock";

enum TTargetLockState : std::uint8_t {
  tlHeld,     // this object holds the lock
  tlBusy,     // another holder has the folder, a folder around it or one inside it; try again
  tlNoLocks,  // the folder's file system has no locks; whatever lock it allows is held
  tlFailed    // the folder cannot be locked (see FailedPath, Error and BadLockFile)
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

  // Tries once, without waiting, to lock Folder (an existing folder; a link to one locks the
  // folder it leads to), creating its lock file when missing and the folder lets it. Takes all
  // of the lock or, apart from tlNoLocks, none of it. Locks within one process exclude each
  // other too (each object opens the folders itself). A folder above Folder that cannot be
  // opened for reading or has no locks is passed over: only Folder's own lock is required.
  TTargetLockState TryLock(std::string_view Folder);
  bool Held() const { return FHeld; }
  // Of the last tlFailed or tlNoLocks: what could not be locked (the folder, ending with "/", or
  // its lock file), and errno (0 when BadLockFile).
  const std::string& FailedPath() const { return FFailedPath; }
  int Error() const { return FError; }
  // True when the last tlFailed came from something other than a plain file (a folder, a
  // symbolic link, ...) under the lock file's name.
  bool BadLockFile() const { return FBadLockFile; }
  // Releases the lock and removes the lock file.
  void Release();

 private:
  TTargetLockState Fail(std::string Path, int Code);
  TTargetLockState LockFolders(const std::string& RealFolder);
  TTargetLockState LockFile();
  TTargetLockState OpenLockFile();

  std::vector<TFd> FAncestors;  // shared locks on the folders above, root first
  TFd FFolder;                  // the exclusive lock on the folder itself
  TFd FFile;                    // the lock file
  bool FFileHeld = false;       // FFile is locked (removed on release)
  bool FHeld = false;
  bool FBadLockFile = false;
  int FError = 0;
  std::string FFailedPath;
  std::string FFolderName;  // the folder as the caller named it, ending with "/"
  std::string FFileName;    // its lock file by that name
};

}  // namespace parlovex
