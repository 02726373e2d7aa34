#include "framework/platform/uTargetLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace parlovex {

TTargetLock::~TTargetLock() {
  Release();
}

TTargetLock::TTargetLock(TTargetLock&& Other) noexcept
    : FAncestors(std::move(Other.FAncestors)),
      FFolder(std::move(Other.FFolder)),
      FFile(std::move(Other.FFile)),
      FFileHeld(std::exchange(Other.FFileHeld, false)),
      FHeld(std::exchange(Other.FHeld, false)),
      FBadLockFile(Other.FBadLockFile),
      FError(Other.FError),
      FFailedPath(std::move(Other.FFailedPath)),
      FFolderName(std::move(Other.FFolderName)),
      FFileName(std::move(Other.FFileName)) {}

TTargetLock& TTargetLock::operator=(TTargetLock&& Other) noexcept {
  if (this != &Other) {
    Release();
    FAncestors = std::move(Other.FAncestors);
    FFolder = std::move(Other.FFolder);
    FFile = std::move(Other.FFile);
    FFileHeld = std::exchange(Other.FFileHeld, false);
    FHeld = std::exchange(Other.FHeld, false);
    FBadLockFile = Other.FBadLockFile;
    FError = Other.FError;
    FFailedPath = std::move(Other.FFailedPath);
    FFolderName = std::move(Other.FFolderName);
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

int OpenFolder(const std::string& Path) {
  return RetryOnInterrupt(
      [&] { return ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); });
}

int TryFlock(int Handle, int Operation) {
  return RetryOnInterrupt([&] { return ::flock(Handle, Operation | LOCK_NB); });
}

}  // namespace

TTargetLockState TTargetLock::Fail(std::string Path, int Code) {
  FFailedPath = std::move(Path);
  FError = Code;
  return tlFailed;
}

TTargetLockState TTargetLock::TryLock(std::string_view Folder) {
  if (FHeld) return tlHeld;
  Release();
  FBadLockFile = false;
  FError = 0;
  FFailedPath.clear();
  FFolderName = Folder;
  if (!FFolderName.empty() && FFolderName.back() != '/') FFolderName += '/';
  FFileName = FFolderName;
  FFileName.append(kTargetLockName);
  // The folders above are those of the folder itself, not of the path that names it: a run
  // through a link and a run on the folder the link leads to must meet.
  char* resolved = ::realpath(FFolderName.c_str(), nullptr);
  if (resolved == nullptr) return Fail(FFolderName, errno);
  const std::string real(resolved);
  std::free(resolved);
  TTargetLockState state = LockFolders(real);
  if (state == tlHeld || state == tlNoLocks) {
    const TTargetLockState fileState = LockFile();
    if (fileState == tlBusy || fileState == tlFailed) state = fileState;
  }
  // All or nothing: a holder that waits holds nothing another holder may need.
  if (state == tlBusy || state == tlFailed) Release();
  FHeld = state == tlHeld;
  return state;
}

TTargetLockState TTargetLock::LockFolders(const std::string& RealFolder) {
  // Opened first: a tree deep enough to use up the descriptors on the folders above still gets
  // the one lock that is required.
  FFolder.Reset(OpenFolder(RealFolder));
  if (!FFolder.Valid()) return Fail(FFolderName, errno);
  // Root first, then each folder below it: one order for every holder. The root itself has
  // no folder above it.
  const std::size_t aboveEnd = RealFolder == "/" ? 0 : RealFolder.size();
  for (std::size_t end = 0; end < aboveEnd; ++end) {
    if (RealFolder[end] != '/') continue;
    TFd above(OpenFolder(end == 0 ? std::string("/") : RealFolder.substr(0, end)));
    // A folder the user may not read is passed over.
    if (!above.Valid()) continue;
    if (TryFlock(above.Get(), LOCK_SH) == 0) {
      FAncestors.push_back(std::move(above));
      continue;
    }
    if (errno == EWOULDBLOCK) return tlBusy;
    // A file system without locks above the folder is passed over too.
  }
  if (TryFlock(FFolder.Get(), LOCK_EX) == 0) return tlHeld;
  if (errno == EWOULDBLOCK) return tlBusy;
  // ENOLCK, EOPNOTSUPP, ENOSYS and the like: a file system without locks on folders (some
  // network shares); the lock file may still keep a second run on this folder out.
  FError = errno;
  FFailedPath = FFolderName;
  FFolder.Close();
  return tlNoLocks;
}

TTargetLockState TTargetLock::LockFile() {
  // Two rounds: a lock file removed by its holder in the meantime is replaced by a fresh one.
  for (int round = 0; round < 2; ++round) {
    const TTargetLockState state = OpenLockFile();
    if (state != tlHeld || !FFile.Valid()) return state;
    if (TryFlock(FFile.Get(), LOCK_EX) != 0) {
      if (errno == EWOULDBLOCK) return tlBusy;
      // A file system without locks: the folder's own lock, if any, stands alone.
      if (FError == 0) {
        FError = errno;
        FFailedPath = FFileName;
      }
      FFile.Close();
      return tlNoLocks;
    }
    if (StillNamed(FFile.Get(), FFileName)) {
      FFileHeld = true;
      return tlHeld;
    }
    FFile.Close();
  }
  return tlBusy;
}

TTargetLockState TTargetLock::OpenLockFile() {
  // O_NOFOLLOW: a planted link must not make the run create or open a file elsewhere.
  // O_NONBLOCK: a planted pipe must not hang the open. Nothing is ever written to the file.
  const auto open = [this](int Flags) {
    return RetryOnInterrupt([&] {
      return ::open(FFileName.c_str(), Flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                    0644);
    });
  };
  int handle = open(O_RDWR | O_CREAT);
  if (handle < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A read-only folder or lock file of another user: reading it is enough for flock.
    handle = open(O_RDONLY);
    // No lock file, and the folder takes none: no run can hold one here. The run then fails
    // to write with its own messages.
    if (handle < 0 && errno == ENOENT) return tlHeld;
  }
  if (handle < 0) {
    const int code = errno;
    struct stat named {};
    if (::lstat(FFileName.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      FBadLockFile = true;
      return Fail(FFileName, 0);
    }
    return Fail(FFileName, code);
  }
  FFile.Reset(handle);
  struct stat opened {};
  if (::fstat(handle, &opened) != 0) return Fail(FFileName, errno);
  if (!S_ISREG(opened.st_mode)) {
    FBadLockFile = true;
    return Fail(FFileName, 0);
  }
  return tlHeld;
}

void TTargetLock::Release() {
  // Removed while still held, so nobody can lock the name's file between removal and release;
  // a waiter holding the removed file notices (StillNamed). A file that cannot be removed (a
  // read-only folder) stays and blocks nobody.
  if (FFileHeld) ::unlink(FFileName.c_str());
  FFileHeld = false;
  FHeld = false;
  // Closing the only descriptor of an opening releases its lock.
  FFile.Close();
  FFolder.Close();
  FAncestors.clear();
}

}  // namespace parlovex
