// Taking a run's target: a free folder, one held by a run on it, inside it or around it (waiting
// or giving up), a stop while waiting, and a folder that cannot be locked.
#include "history/runs/uRunLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/uFileReport.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;

TEST(RunLockTest, TheTargetIsTakenOrTheRunToldWhyNot) {
  struct TCase {
    const char* Name;
    const char* Held;     // the folder another run holds, "" for none
    bool Wait;            // the run would wait (and is asked to stop at once)
    bool LockFileFolder;  // a folder stands where the lock file belongs
    TRunLockResult Expected;
    std::vector<TMessageLevel> Levels;
  };
  const TCase cases[] = {
      {"free", nullptr, false, false, rlGoOn, {}},
      {"same folder, no wait", "t/", false, false, rlBusy, {mlError}},
      {"folder around it, no wait", "", false, false, rlBusy, {mlError}},
      {"folder inside it, no wait", "t/7/", false, false, rlBusy, {mlError}},
      {"folder beside it", "u/", false, false, rlGoOn, {}},
      {"stopped while waiting", "t/7/", true, false, rlStopped, {mlInformation}},
      {"lock file is a folder", nullptr, false, true, rlFailed, {mlError}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempDir dir;
    fs::create_directories(dir.path() / "t/7");
    fs::create_directories(dir.path() / "u");
    if (c.LockFileFolder) fs::create_directory(dir.path() / "t" / kTargetLockName);
    TTargetLock other;
    if (c.Held != nullptr) {
      ASSERT_EQ(other.TryLock(dir.dir() + c.Held), tlHeld);
    }
    std::atomic<bool> stop{true};
    TRunMeter meter(&stop, nullptr);
    test::TRunMessages messages;
    TTargetLock lock;
    const std::string target = dir.dir() + "t/";
    EXPECT_EQ(LockRunTarget(lock, target, c.Wait, meter, CurrentRunReport()), c.Expected);
    EXPECT_EQ(lock.Held(), c.Expected == rlGoOn);
    EXPECT_EQ(messages.Levels(), c.Levels);
    std::string said;
    if (c.Expected == rlBusy) said = "Another run is writing to '" + target + "'.";
    if (c.Expected == rlStopped) said = "Waiting for another run on '" + target + "' to finish...";
    if (c.Expected == rlFailed)
      said = "'" + target + "' cannot be locked: '" + target + std::string(kTargetLockName) +
             "' is not a regular file; remove it. Nothing was written.";
    if (!said.empty()) {
      EXPECT_EQ(messages.Lines()[0], said);
    }
  }
}

// A missing target is created and locked; one that cannot be created is not run on.
TEST(RunLockTest, AMissingTargetIsCreatedOrTheRunEnds) {
  test::TempDir dir;
  TRunMeter meter;
  {
    TTargetLock lock;
    test::TRunMessages messages;
    EXPECT_EQ(LockRunTarget(lock, dir.dir() + "new/deep/", false, meter, CurrentRunReport()),
              rlGoOn);
    EXPECT_TRUE(lock.Held());
    EXPECT_TRUE(messages.Empty());
  }
  dir.write("file", "x");
  TTargetLock lock;
  test::TRunMessages messages;
  EXPECT_EQ(LockRunTarget(lock, dir.dir() + "file/sub/", false, meter, CurrentRunReport()),
            rlFailed);
  ASSERT_FALSE(messages.Empty());
  EXPECT_EQ(messages.All().back().Level, mlError);
  EXPECT_EQ(messages.Lines().back(), "'" + dir.dir() + "file/sub/' cannot be locked ('" +
                                         SystemErrorText(ENOTDIR) + "'); nothing was written.");
}

}  // namespace
}  // namespace parlovex
