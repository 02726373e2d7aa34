#include "framework/platform/uTargetLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "framework/core/uFileOperations.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(TargetLockTest, OneHolderAtATimeAndTheFileGoesWithTheLock) {
  TempDir dir;
  TTargetLock first;
  TTargetLock second;
  EXPECT_EQ(first.TryLock(dir.dir()), tlHeld);
  EXPECT_TRUE(fs::exists(dir.path() / kTargetLockName));
  // The same process counts as another holder: two runs on two threads exclude each other.
  EXPECT_EQ(second.TryLock(dir.dir()), tlBusy);
  EXPECT_EQ(second.TryLock(dir.dir()), tlBusy);
  first.Release();
  EXPECT_FALSE(fs::exists(dir.path() / kTargetLockName));
  EXPECT_EQ(second.TryLock(dir.dir()), tlHeld);
  EXPECT_TRUE(fs::exists(dir.path() / kTargetLockName));
  EXPECT_EQ(first.TryLock(dir.dir()), tlBusy);
  TTargetLock moved = std::move(second);
  EXPECT_TRUE(moved.Held());
  EXPECT_EQ(first.TryLock(dir.dir()), tlBusy);
}

TEST(TargetLockTest, ALockFileLeftBehindOrADeadHolderBlocksNobody) {
  TempDir dir;
  dir.write(std::string(kTargetLockName), "");
  TTargetLock lock;
  EXPECT_EQ(lock.TryLock(dir.dir()), tlHeld);
  lock.Release();

  // A process that dies holding the lock (no clean-up runs) leaves its file unlocked.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TTargetLock held;
    ::_exit(held.TryLock(dir.dir()) == tlHeld ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(dir.path() / kTargetLockName));
  EXPECT_EQ(lock.TryLock(dir.dir()), tlHeld);
}

// An older version of the program locks the lock file alone, and removes it before it lets go.
TEST(TargetLockTest, AHolderOfTheLockFileAloneKeepsTheFolderBusy) {
  TempDir dir;
  const std::string folder = dir.dir() + "t/";
  fs::create_directory(folder);
  const std::string fileName = folder + std::string(kTargetLockName);
  TFd older(::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(older.Valid());
  ASSERT_EQ(::flock(older.Get(), LOCK_EX | LOCK_NB), 0);
  TTargetLock lock;
  EXPECT_EQ(lock.TryLock(folder), tlBusy);
  // Nothing of the attempt stays held: the folder above is free for another holder.
  TTargetLock above;
  EXPECT_EQ(above.TryLock(dir.dir()), tlHeld);
  above.Release();
  ::unlink(fileName.c_str());
  older.Close();
  EXPECT_EQ(lock.TryLock(folder), tlHeld);
  EXPECT_TRUE(fs::exists(fileName));
}

TEST(TargetLockTest, TheLockFileIsNoHistoryFileOfAListing) {
  TempDir dir;
  dir.write("a.xml", "x");
  dir.write("b.txt", "x");
  TTargetLock lock;
  ASSERT_EQ(lock.TryLock(dir.dir()), tlHeld);
  TFileNames names;
  ASSERT_TRUE(ListFolderFiles(names, dir.dir(), {.Sorted = true, .Recursive = true}));
  EXPECT_EQ(names, (TFileNames{"a.xml", "b.txt"}));
}

// A holder on one folder against a second holder on another: runs writing into the same files
// exclude each other, whichever folder they name; runs on folders side by side do not.
TEST(TargetLockTest, AFolderIsLockedAgainstTheFoldersInsideAndAroundIt) {
  struct TCase {
    const char* Holder;
    const char* Other;
    TTargetLockState Expected;
  };
  const TCase cases[] = {
      {"t", "t", tlBusy},       {"t", "t/7", tlBusy},
      {"t/7", "t", tlBusy},     {"t/7/a/b", "t", tlBusy},
      {"t", "t/7/a/b", tlBusy}, {"link", "t/7", tlBusy},  // "link" leads to "t"
      {"t/7", "link", tlBusy},  {"t/7", "t/8", tlHeld},
      {"t", "t2", tlHeld},  // a name that begins like the holder's is no folder inside it
      {"t/7", "t/7x", tlHeld},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Holder) + " against " + c.Other);
    TempDir dir;
    for (const char* folder : {"t/7/a/b", "t/8", "t2", "t/7x"})
      fs::create_directories(dir.path() / folder);
    fs::create_directory_symlink(dir.path() / "t", dir.path() / "link");
    TTargetLock holder;
    ASSERT_EQ(holder.TryLock(dir.dir() + c.Holder), tlHeld);
    TTargetLock other;
    EXPECT_EQ(other.TryLock(dir.dir() + c.Other), c.Expected);
    EXPECT_EQ(other.Held(), c.Expected == tlHeld);
    if (c.Expected != tlBusy) continue;
    // Nothing of the busy attempt stays held: the holder can give up and take its lock again.
    holder.Release();
    ASSERT_EQ(holder.TryLock(dir.dir() + c.Holder), tlHeld);
    holder.Release();
    EXPECT_EQ(other.TryLock(dir.dir() + c.Other), tlHeld);
  }
}

// What a folder that cannot be locked gives: a failure naming the folder or the lock file, no
// lock held (a holder on the folder above is not kept out), nothing created.
TEST(TargetLockTest, AFolderThatCannotBeLockedFailsAndHoldsNothing) {
  struct TCase {
    const char* Name;
    std::function<void(const fs::path&)> Make;  // given the folder to lock
    bool Missing;                               // the folder itself is missing
  };
  const TCase cases[] = {
      {"folder missing", [](const fs::path&) {}, true},
      {"lock file is a folder",
       [](const fs::path& t) { fs::create_directory(t / kTargetLockName); }, false},
      {"lock file is a link to a file",
       [](const fs::path& t) {
         std::ofstream(t.parent_path() / "outside") << "keep";
         fs::create_symlink(t.parent_path() / "outside", t / kTargetLockName);
       },
       false},
      {"lock file is a link to nothing",
       [](const fs::path& t) {
         fs::create_symlink(t.parent_path() / "nowhere", t / kTargetLockName);
       },
       false},
      {"lock file is a pipe",
       [](const fs::path& t) { ::mkfifo((t / kTargetLockName).c_str(), 0644); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const fs::path target = dir.path() / "t";
    if (!c.Missing) fs::create_directory(target);
    c.Make(target);
    const auto before = test::FilesBelow(dir.path());
    TTargetLock lock;
    EXPECT_EQ(lock.TryLock(target.string()), tlFailed);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.BadLockFile(), !c.Missing);
    EXPECT_EQ(lock.FailedPath(),
              c.Missing ? target.string() + "/" : (target / kTargetLockName).string());
    EXPECT_EQ(lock.Error(), c.Missing ? ENOENT : 0);
    TTargetLock above;
    EXPECT_EQ(above.TryLock(dir.dir()), tlHeld);
    above.Release();
    EXPECT_EQ(test::FilesBelow(dir.path()), before);
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
  }
}

// Permissions: the folders above need not be readable, the folder itself needs not take a lock
// file (a read-only target is locked all the same), but it must be readable.
TEST(TargetLockTest, PermissionsOfTheFolderAndTheFoldersAbove) {
  struct TCase {
    const char* Name;
    const char* Chmod;  // the folder whose mode changes
    mode_t Mode;
    TTargetLockState Expected;
  };
  const TCase cases[] = {
      {"folder above without read permission", "up", 0311, tlHeld},
      {"read-only folder", "up/t", 0555, tlHeld},
      {"folder without read permission", "up/t", 0333, tlFailed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    fs::create_directories(dir.path() / "up/t");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod((dir.path() / c.Chmod).c_str(), c.Mode);
    TTargetLock lock;
    TTargetLockState state;
    {
      const test::TUnprivilegedFiles user;
      state = lock.TryLock(dir.dir() + "up/t");
    }
    EXPECT_EQ(state, c.Expected);
    if (c.Expected == tlFailed) {
      EXPECT_EQ(lock.Error(), EACCES);
      continue;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "up/t" / kTargetLockName));
    // The folder's own lock holds without the file.
    TTargetLock other;
    EXPECT_EQ(other.TryLock(dir.dir() + "up/t"), tlBusy);
  }
}

}  // namespace
}  // namespace parlovex
