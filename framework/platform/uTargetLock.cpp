#include "framework/platform/uTargetLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace parlovex {

TTargetLock::~TTargetLock() {
  Release();
}

TTargetLock::TTargetLock(TTargetLock&& Other) noexcept
    : FHandle(std::move(Other.FHandle)),
      FHeld(std::exchange(Other.FHeld, false)),
      FError(Other.FError),
      FFileName(std::move(Other.FFileName)) {}

TTargetLock& TTargetLock::operator=(TTargetLock&& Other) noexcept {
  if (this != &Other) {
    Release();
    FHandle = std::move(Other.FHandle);
    FHeld = std::exchange(Other.FHeld, false);
    FError = Other.FError;
    FFileName = std::move(Other.FFileName);
  }
  return *this;
}

namespace {

// True when the lock file's name still leads to the file the handle has open. A holder removes
// the file before it lets go, so a waiter that gets the lock of a removed file must start again
// with the file now under that name.
bool StillNamed(int Handle, const std::string& FileName) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(Handle, &opened) != 0 || ::lstat(FileName.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

TTargetLockState TTargetLock::TryLock(std::string_view Folder) {
  if (FHeld) return tlHeld;
  // Two rounds: a lock file removed by its holder in the meantime is replaced by a fresh one.
  for (int round = 0; round < 2; ++round) {
    const TTargetLockState state = TryOnce(Folder);
    if (state != tlHeld || StillNamed(FHandle.Get(), FFileName)) return state;
    FHeld = false;
    FHandle.Close();
  }
  return tlBusy;
}

TTargetLockState TTargetLock::TryOnce(std::string_view Folder) {
  std::string fileName(Folder);
  if (!fileName.empty() && fileName.back() != '/') fileName += '/';
  fileName += kTargetLockName;
  if (FHandle.Valid() && fileName != FFileName) FHandle.Close();
  if (!FHandle.Valid()) {
    // O_NOFOLLOW: a planted link must not make the run create or open a file elsewhere. Nothing
    // is ever written to the file.
    int handle = RetryOnInterrupt([&] {
      return ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    });
    // A read-only folder or lock file of another user: reading it is enough for flock.
    if (handle < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
      handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (handle < 0) {
      FError = errno;
      return tlUnavailable;
    }
    FHandle.Reset(handle);
    FFileName = std::move(fileName);
  }
  const int result = RetryOnInterrupt([&] { return ::flock(FHandle.Get(), LOCK_EX | LOCK_NB); });
  if (result == 0) {
    FHeld = true;
    return tlHeld;
  }
  if (errno == EWOULDBLOCK) return tlBusy;
  // ENOLCK and the like: a file system without locks (some network shares).
  FError = errno;
  return tlUnavailable;
}

void TTargetLock::Release() {
  // Removed while still held, so nobody can lock the name's file between removal and release;
  // a waiter holding the removed file notices (StillNamed). A file that cannot be removed (a
  // read-only folder) stays and blocks nobody.
  if (FHeld) ::unlink(FFileName.c_str());
  FHeld = false;
  // Closing the only descriptor of the opening releases the lock.
  FHandle.Close();
}

}  // namespace parlovex
