// parlovex-cli against a target another process has locked: a run on a folder inside the locked
// folder, around it or beside it, and a target whose lock file is no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/platform/uTargetLock.h"
#include "support/CliFolderTest.h"
#include "support/DbfWriter.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

class TargetLockCliTest : public CliFolderTest {
 protected:
  void SetUp() override {
    CliFolderTest::SetUp();
    if (IsSkipped()) return;
    std::vector<IcqMessage> rows(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].UserId = std::to_string(555 + i);
      rows[i].FolderId = 5;
      rows[i].Time = "2004031512:00:0" + std::to_string(i) + ".000";
      rows[i].Text = "message " + std::to_string(i);
    }
    fs::create_directories(dir.path() / "icq");
    table = WriteIcqMessageTable(Path("icq/Messages7.dbf"), rows);
    // The XML source of the merges, and a target holding one contact's file already.
    const TCliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", Path("src")});
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
    fs::create_directories(dir.path() / "t/7/555");
    fs::copy(dir.path() / "src/7/555/555-0304.xml", dir.path() / "t/7/555/555-0304.xml");
    fs::create_directories(dir.path() / "t/8");
  }

  std::string table;
};

// The test holds the lock of one folder, as a run of another process would; the program, told
// not to wait, must find every folder that shares files with it busy and write nothing there.
TEST_F(TargetLockCliTest, ARunInsideOrAroundALockedFolderFindsItBusyOneBesideItGoesOn) {
  struct TCase {
    const char* Held;
    const char* Target;
    bool Table;  // convert-dbf-xml (writes into TARGET/7/), else merge-xml of src/7
    bool Busy;
  };
  const TCase cases[] = {
      {"t", "t/7", false, true},    {"t/7", "t", true, true}, {"t/7", "t/7", false, true},
      {"t/8", "t/7", false, false}, {"t/8", "t", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Held) + " held, run on " + c.Target);
    const std::vector<std::string> args =
        c.Table ? std::vector<std::string>{"convert-dbf-xml", "--no-wait",   "--dbf", table,
                                           "--target",        Path(c.Target)}
                : std::vector<std::string>{"merge-xml",   "--no-wait", "--source",
                                           Path("src/7"), "--target",  Path(c.Target)};
    TTargetLock other;
    ASSERT_EQ(other.TryLock(Path(c.Held)), tlHeld);
    const auto before = Snapshot("t", ssFilesAndFolders);
    const TCliResult r = Run(args);
    const std::string target = Path(c.Target) + "/";
    const std::string busy = "Error\tAnother run is writing to '" + target + "'.";
    if (!c.Busy) {
      EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
      EXPECT_EQ(std::count(r.Messages.begin(), r.Messages.end(), busy), 0);
      EXPECT_EQ(ReadAll(dir.path() / "t/7/556/556-0304.xml"),
                ReadAll(dir.path() / "src/7/556/556-0304.xml"));
      continue;
    }
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    EXPECT_EQ(std::count(r.Messages.begin(), r.Messages.end(), busy), 1) << r.Out;
    // The last word: nothing was read or written after it.
    ASSERT_FALSE(r.Messages.empty());
    EXPECT_EQ(r.Messages.back(), busy) << r.Out;
    EXPECT_EQ(r.Err, "parlovex-cli: another run is writing to '" + target +
                         "'; nothing was done (--no-wait).\n");
    EXPECT_EQ(Snapshot("t", ssFilesAndFolders), before);
    // The same run once the other has let go.
    other.Release();
    EXPECT_EQ(Run(args).Code, 0);
    EXPECT_NE(Snapshot("t", ssFilesAndFolders), before);
    fs::remove_all(dir.path() / "t/7/556");
    fs::remove_all(dir.path() / "t/7/557");
  }
}

// A folder or a link where the lock file belongs: the run cannot lock its target, says why and
// writes nothing, also not through the link.
TEST_F(TargetLockCliTest, ALockFileThatIsNoFileEndsTheRunBeforeItWrites) {
  std::ofstream(dir.path() / "outside.txt") << "keep";
  const fs::path lockFile = dir.path() / "t/7" / kTargetLockName;
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "folder");
    fs::remove_all(lockFile);
    if (link)
      fs::create_symlink(dir.path() / "outside.txt", lockFile);
    else
      fs::create_directory(lockFile);
    const auto before = Snapshot("t", ssFilesAndFolders);
    const TCliResult r = Run({"merge-xml", "--source", Path("src/7"), "--target", Path("t/7")});
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    const std::vector<std::string> expected{
        "Error\t'" + Path("t/7") + "/' cannot be locked: '" + lockFile.string() +
        "' is not a regular file; remove it. Nothing was written."};
    EXPECT_EQ(r.Messages, expected) << r.Out;
    EXPECT_EQ(Snapshot("t", ssFilesAndFolders), before);
    EXPECT_EQ(ReadAll(dir.path() / "outside.txt"), "keep");
  }
}

}  // namespace
}  // namespace parlovex::test
