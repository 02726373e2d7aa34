#include "framework/platform/uTargetLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "framework/core/uFiles.h"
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
  // The waiter had the removed file open; it must lock the file now under the name.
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

TEST(TargetLockTest, AFolderThatCannotHoldTheFileIsUnavailableNotBusy) {
  TempDir dir;
  TTargetLock lock;
  EXPECT_EQ(lock.TryLock(dir.dir() + "missing/"), tlUnavailable);
  EXPECT_NE(lock.Error(), 0);
  // A link planted under the lock file's name is not followed.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / kTargetLockName);
  EXPECT_EQ(lock.TryLock(dir.dir()), tlUnavailable);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

}  // namespace
}  // namespace parlovex
