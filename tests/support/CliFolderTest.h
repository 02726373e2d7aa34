// A test fixture for end-to-end runs of the command-line program: a private temporary folder
// with "work" as the program's current folder and "appdata" as its settings folder.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace parlovex::test {

// What tells that a file was rewritten or replaced.
struct TFileState {
  std::string Bytes;  // empty for a folder
  ino_t Inode = 0;
  std::int64_t MTimeNs = 0;
  bool operator==(const TFileState&) const = default;
};

enum TSnapshotScope {
  ssFiles,            // regular files only
  ssFilesAndFolders,  // folders too, so that a created folder shows
};

class CliFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(CliProgram())) {
      GTEST_SKIP() << "parlovex-cli not built: " << CliProgram();
    }
    std::filesystem::create_directories(dir.path() / "appdata");
    std::filesystem::create_directories(dir.path() / "work");
  }

  // Runs the program in dir/work with a private settings folder; env holds extra assignments.
  TCliResult Run(const std::vector<std::string>& args, const std::string& env = "USERNAME=tester") {
    return RunCli({dir.path() / "work", dir.path() / "appdata", dir.path(), env}, args);
  }

  // The full path of a name below the test folder.
  std::string Path(const std::string& rel) const { return (dir.path() / rel).string(); }

  // Every entry below a folder of the test folder but the run journal (".parlovex"): relative
  // name -> its state. Empty when the folder does not exist.
  std::map<std::string, TFileState> Snapshot(const std::string& rel,
                                             TSnapshotScope scope = ssFiles) const;

  TempDir dir;
};

}  // namespace parlovex::test
