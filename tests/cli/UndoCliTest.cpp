// End-to-end tests of the journal commands of parlovex-cli: runs, undo, --keep-runs and
// --no-journal, with their exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/CliFolderTest.h"
#include "support/CliRun.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

// Builds one message block of the text layout that merge-qip reads: a dashed separator line, the
// sender with the time in brackets, the text, then an empty line, all with CRLF line ends.
std::string QipBlock(const std::string& when, const std::string& text) {
  return "--------------------------------------<-\r\nAnna (" + when + ")\r\n" + text + "\r\n\r\n";
}

class UndoCliTest : public CliFolderTest {
 protected:
  // The target 5.txt already holds "old", so a merge adds "new" to it and creates 6.txt; that is
  // where the journal's "2 messages added, 2 files written (1 new)" comes from. When the base
  // fixture skips, no files are written.
  void SetUp() override {
    CliFolderTest::SetUp();
    if (IsSkipped()) return;
    dir.write("src/5.txt",
              QipBlock("10:00:00 1/02/2004", "old") + QipBlock("11:00:00 1/02/2004", "new"));
    dir.write("src/6.txt", QipBlock("12:00:00 1/02/2004", "only"));
    dir.write("dst/5.txt", QipBlock("10:00:00 1/02/2004", "old"));
  }
  // Extra arguments go after --source and --target, so options such as --no-journal or --keep-runs
  // end the command line.
  TCliResult Merge(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"merge-qip", "--source", Path("src"), "--target", Path("dst")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
};

// The steps run in order: merge, list, dry run, real undo, a second undo, then list again. The dry
// run must leave the changed target as it is. The real undo must bring back files and folders
// exactly. The second undo finds no run left.
TEST_F(UndoCliTest, UndoRestoresTheTargetAndRunsListsTheJournal) {
  const auto before = Snapshot("dst", ssFilesAndFolders);
  const TCliResult run = Merge();
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(Snapshot("dst"), before);

  const TCliResult runs = Run({"runs", "--target", Path("dst")});
  EXPECT_EQ(runs.Code, 0) << runs.Err;
  // Columns are separated by two spaces. The size kept accepts any number and unit, and the paths
  // match with .* because the test folder differs on each run.
  const std::regex line(
      R"(1  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  finished  2 messages added, 2 files written \(1 new\), [\d.]+ \w+ kept  parlovex-cli merge-qip --source .*/src --target .*/dst
1 run in the journal of .*/dst/, [\d.]+ \w+ kept
)");
  EXPECT_TRUE(std::regex_match(runs.Out, line)) << runs.Out;

  // The counts follow from SetUp: 5.txt is restored to its old bytes and 6.txt, which the merge
  // created, is removed.
  const TCliResult preview = Run({"undo", "--target", Path("dst"), "--dry-run"});
  EXPECT_EQ(preview.Code, 0) << preview.Err;
  EXPECT_NE(Snapshot("dst"), before);
  EXPECT_NE(preview.Err.find("undo (dry run, nothing changed): run 1: 1 file would be restored, "
                             "1 file would be removed"),
            std::string::npos)
      << preview.Err;

  const TCliResult undo = Run({"undo", "--target", Path("dst")});
  EXPECT_EQ(undo.Code, 0) << undo.Err;
  EXPECT_EQ(Snapshot("dst", ssFilesAndFolders), before);
  EXPECT_NE(undo.Out.find("Information\tRun '1' undone: '1' files restored, '1' files and '0' "
                          "folders removed."),
            std::string::npos)
      << undo.Out;

  const TCliResult again = Run({"undo", "--target", Path("dst")});
  EXPECT_EQ(again.Code, 1);
  EXPECT_NE(again.Out.find("Error\tNo run to undo in"), std::string::npos) << again.Out;
  const TCliResult listed = Run({"runs", "--target", Path("dst")});
  EXPECT_NE(listed.Out.find("finished, undone "), std::string::npos) << listed.Out;
}

// A hand edit of a file the merge wrote makes undo exit with 1 and change nothing. With --force,
// run 1 is undone anyway and the edited 6.txt is removed.
TEST_F(UndoCliTest, AnEditedFileStopsTheUndoUntilForced) {
  ASSERT_EQ(Merge().Code, 0);
  dir.write("dst/6.txt", "edited by hand\r\n");
  const auto edited = Snapshot("dst");
  const TCliResult refused = Run({"undo", "--target", Path("dst")});
  EXPECT_EQ(refused.Code, 1);
  EXPECT_EQ(Snapshot("dst"), edited);
  EXPECT_NE(refused.Err.find("give --force"), std::string::npos) << refused.Err;
  const TCliResult forced = Run({"undo", "--target", Path("dst"), "--run", "1", "--force"});
  EXPECT_EQ(forced.Code, 0) << forced.Out;
  EXPECT_FALSE(fs::exists(dir.path() / "dst/6.txt"));
}

// The --no-journal run leaves no .parlovex folder. Each of the three later rounds rewrites
// src/7.txt with a new time (10:00, 11:00, 12:00), so each merge is a journaled run. With
// --keep-runs 2, runs 2 and 3 remain and run 1 is dropped.
TEST_F(UndoCliTest, NoJournalAndKeepRuns) {
  ASSERT_EQ(Merge({"--no-journal"}).Code, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "dst/.parlovex"));
  for (int n = 0; n < 3; ++n) {
    dir.write("src/7.txt", QipBlock("1" + std::to_string(n) + ":00:00 1/03/2004", "more"));
    ASSERT_EQ(Merge({"--keep-runs", "2"}).Code, 0);
  }
  const TCliResult runs = Run({"runs", "--target", Path("dst")});
  EXPECT_TRUE(runs.Out.starts_with("2  ")) << runs.Out;
  EXPECT_NE(runs.Out.find("\n3  "), std::string::npos) << runs.Out;
  EXPECT_NE(runs.Out.find("2 runs in the journal"), std::string::npos) << runs.Out;
}

TEST_F(UndoCliTest, UsageErrors) {
  const std::vector<std::vector<std::string>> cases{
      {"undo"},
      {"undo", "--target", Path("missing")},
      {"undo", "--target", Path("dst"), "--run", "0"},
      {"undo", "--target", Path("dst"), "--charset", "cp1250"},
      {"runs", "--target", Path("dst"), "--force"},
      {"runs", "--target", Path("dst"), "--dry-run"},
      {"merge-qip", "--source", Path("src"), "--target", Path("dst"), "--keep-runs", "0"},
      {"merge-qip", "--source", Path("src"), "--target", Path("dst"), "--force"},
  };
  for (const auto& args : cases) {
    const TCliResult result = Run(args);
    // Every case is a usage error with exit code 2. The message shows the command and the fourth
    // argument, if there is one, to tell the cases apart.
    EXPECT_EQ(result.Code, 2) << args[0] << " " << (args.size() > 3 ? args[3] : "");
  }
}

}  // namespace
}  // namespace parlovex::test
