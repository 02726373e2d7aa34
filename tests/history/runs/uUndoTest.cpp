/*
 * Tests that each journaled run (table to XML, table to QIP, XML merge, QIP merge) can be taken
 * back by UndoRun. Each test builds source and target folders in a temp dir, runs with a context
 * that keeps a journal, then compares the target's files, inodes and folders before and after the
 * undo. Every message from runs and undos goes into the fixture's shared lines and levels vectors;
 * tests clear them before checking the last line. TreeOf snapshots a target while leaving out the
 * .parlovex journal area, so the journal never makes two snapshots differ.
 */
#include "history/runs/uUndo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/uTimeZone.h"
#include "history/runs/uRunJournal.h"
#include "history/runs/uRuns.h"
#include "support/DbfWriter.h"
#include "support/Privileges.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Separator that opens each incoming block built by QipBlock.
constexpr const char* kIn = "--------------------------------------<-";

// One incoming QIP message: separator, header "Anna (when)", the text, then a blank line, all with
// CRLF endings, so blocks can be concatenated into one file.
std::string QipBlock(const std::string& when, const std::string& text) {
  return std::string(kIn) + "\r\nAnna (" + when + ")\r\n" + text + "\r\n\r\n";
}

// Builds an XML history file in which every pair (time, body) becomes one incoming event, with the
// time written as a decimal integer.
std::string XmlFile(std::initializer_list<std::pair<int, const char*>> events) {
  std::string text = "<root>\r\n";
  for (const auto& [time, body] : events)
    text += "<event>\r\n\t<incoming>1</incoming>\r\n\t<time>" + std::to_string(time) +
            "</time>\r\n\t<text>" + body + "\r\n</text>\r\n</event>\r\n";
  return text + "</root>\r\n";
}

// The files of a folder outside the journal, with the inode of each.
struct TTree {
  // Relative path (generic separators) to file bytes.
  std::map<std::string, std::string> Files;
  // Same keys as Files; equal inodes after an undo show the old file itself came back rather than
  // a rewritten copy.
  std::map<std::string, ino_t> Inodes;
  // Sorted relative folder paths; this lets a test see that folders the run created are gone
  // again.
  std::vector<std::string> Folders;
};

TTree TreeOf(const fs::path& root) {
  TTree tree;
  for (const auto& [name, bytes] : test::FilesBelow(root)) {
    // Journal files change with every run and undo, so they are kept out of the comparison.
    if (name.starts_with(".parlovex/")) continue;
    tree.Files[name] = bytes;
    struct stat info {};
    ::stat((root / name).c_str(), &info);
    tree.Inodes[name] = info.st_ino;
  }
  // Any directory whose full path contains "/.parlovex" is skipped, which covers the journal
  // folder and everything below it.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_directory() && entry.path().string().find("/.parlovex") == std::string::npos)
      tree.Folders.push_back(fs::relative(entry.path(), root).generic_string());
  // Recursive iteration order is unspecified; sorting makes two snapshots comparable.
  std::sort(tree.Folders.begin(), tree.Folders.end());
  return tree;
}

class UndoTest : public ::testing::Test {
 protected:
  // A run context that journals, with the command text a test later reads back from the journal,
  // and a message sink appending to the fixture's vectors.
  TRunContext Context() {
    TRunContext context;
    context.Messages = [this](TDateTime, TMessageLevel level, const std::string& line) {
      lines.push_back(line);
      levels.push_back(level);
    };
    context.Journal = true;
    context.JournalCommand = "test run";
    context.Paths.UserName = "Me";
    return context;
  }
  // Id 0 asks for the latest run not yet undone (each round below expects RunId equal to that
  // round); force lets the undo go on over files changed since the run.
  TUndoResult Undo(const std::string& target, std::uint32_t id = 0, bool force = false) {
    TUndoContext context;
    context.Target = target;
    context.RunId = id;
    context.Force = force;
    context.Messages = [this](TDateTime, TMessageLevel level, const std::string& line) {
      lines.push_back(line);
      levels.push_back(level);
    };
    return UndoRun(context);
  }
  // Writes a three-row message table under db/: contact 555 in two different months and contact
  // 777 once, so a conversion can both update an existing month file and create new ones. Returns
  // the table path.
  std::string Table(const std::string& name) {
    std::vector<test::IcqMessage> rows(3);
    rows[0].UserId = "555";
    rows[0].Time = "2004030110:00:00.000";
    rows[0].Text = "new in an old month";
    rows[1].UserId = "777";
    rows[1].Time = "2004020110:00:00.000";
    rows[1].Text = "a new contact";
    rows[2].UserId = "555";
    rows[2].Time = "2004120110:00:00.000";
    rows[2].Text = "a new month";
    fs::create_directories(dir.path() / "db");
    return test::WriteIcqMessageTable(dir.dir() + "db/" + name, rows);
  }
  // Anything reported to the global message sink instead of the context's callback fails the test,
  // showing the first such line.
  void TearDown() override { EXPECT_TRUE(global.Empty()) << global.Lines().front(); }

  TempDir dir;
  std::vector<std::string> lines;
  std::vector<TMessageLevel> levels;
  test::TRunMessages global;
};

// Each run on a target with files to replace and to create, then undo: the target is as it was,
// and each replaced file is the old file itself.
TEST_F(UndoTest, EveryRunIsTakenBackToTheSameFilesAndInodes) {
  // Setup writes the target's existing files and points the context at source and target; Run
  // performs the conversion on that context.
  struct TCase {
    const char* Name;
    const char* Target;
    std::function<void(TRunContext&, const std::string&)> Setup;
    std::function<TRunResult(const TRunContext&)> Run;
  };
  const std::vector<TCase> cases{
      {"table to xml", "xml",
       [this](TRunContext& c, const std::string& target) {
         // Contact 555 already has a file for the March 2004 month, so this run replaces one file
         // and creates the others.
         dir.write("xml/1/555/555-0304.xml", XmlFile({{1078135200 - 3600, "old"}}));
         c.Paths.DBFSource = Table("Messages1.dbf");
         c.Paths.TargetDir = target;
       },
       [](const TRunContext& c) { return ConvertTableToXml(c); }},
      {"table to qip", "qip",
       [this](TRunContext& c, const std::string& target) {
         dir.write("qip/555.txt", QipBlock("09:00:00 1/03/2004", "old"));
         c.Paths.DBFSource = Table("Messages1.dbf");
         c.Paths.TargetDirTXT = target;
       },
       [](const TRunContext& c) { return ConvertTableToQip(c); }},
      {"merge xml", "mx",
       [this](TRunContext& c, const std::string& target) {
         // The source file for contact 5 holds the target's message plus one more, so the target
         // file is replaced; the nested file has no counterpart in the target and is created,
         // along with its folder.
         dir.write("src/5/5-0304.xml", XmlFile({{100, "old"}, {200, "new"}}));
         dir.write("src/5/deep/6-0304.xml", XmlFile({{300, "copied"}}));
         dir.write("mx/5/5-0304.xml", XmlFile({{100, "old"}}));
         c.Paths.XMLSource = dir.dir() + "src/";
         c.Paths.TargetDir = target;
       },
       [](const TRunContext& c) { return MergeXml(c); }},
      {"merge qip", "mq",
       [this](TRunContext& c, const std::string& target) {
         // Same shape for QIP: 5.txt gains a message, 6.txt is new in the target.
         dir.write("qsrc/5.txt",
                   QipBlock("10:00:00 1/02/2004", "old") + QipBlock("11:00:00 1/02/2004", "new"));
         dir.write("qsrc/6.txt", QipBlock("12:00:00 1/02/2004", "only"));
         dir.write("mq/5.txt", QipBlock("10:00:00 1/02/2004", "old"));
         c.Paths.SourceDirTXT = dir.dir() + "qsrc/";
         c.Paths.TargetDirTXT = target;
       },
       [](const TRunContext& c) { return MergeQip(c); }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const std::string target = dir.dir() + test.Target + "/";
    TRunContext context = Context();
    test.Setup(context, target);
    // Taken after Setup, so it is the state every undo must return to.
    const TTree before = TreeOf(target);
    // Twice: the second run finds the target as the first found it, and an undone run is not
    // the one undo takes next.
    for (std::uint32_t round = 1; round <= 2; ++round) {
      const TRunResult result = test.Run(context);
      // Without writes there is nothing to undo, so the rest of the case would be meaningless.
      ASSERT_GT(result.WrittenFileCount, 0u);
      EXPECT_NE(TreeOf(target).Files, before.Files);
      const std::vector<TJournalRun> runs = ReadJournalRuns(target);
      // An undone run stays in the journal: in round 2 the list holds runs 1 and 2.
      ASSERT_EQ(runs.size(), round);
      EXPECT_EQ(runs.back().Id, round);
      EXPECT_EQ(runs.back().End, TJournalEnd::jeFinished);
      EXPECT_EQ(runs.back().Command, "test run");
      EXPECT_EQ(runs.back().Counts.Added, result.AddedCount);
      // Round 2 undoes run 2, not the already-undone run 1.
      const TUndoResult undone = Undo(target);
      EXPECT_TRUE(undone.Done);
      EXPECT_EQ(undone.RunId, round);
      EXPECT_EQ(undone.Failed, 0u);
      const TTree after = TreeOf(target);
      EXPECT_EQ(after.Files, before.Files);
      EXPECT_EQ(after.Inodes, before.Inodes);
      EXPECT_EQ(after.Folders, before.Folders);
    }
    // Cleared so lines.back() is the message of the next undo alone.
    lines.clear();
    EXPECT_FALSE(Undo(target).Done);
    EXPECT_EQ(lines.back(), "No run to undo in '" + target + "'.");
    lines.clear();
    EXPECT_FALSE(Undo(target, 1).Done);
    EXPECT_EQ(lines.back(), "Run '1' was undone already.");
  }
}

TEST_F(UndoTest, AFileChangedAfterTheRunRefusesTheUndoUnlessForced) {
  dir.write("qsrc/5.txt", QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("qsrc/6.txt", QipBlock("12:00:00 1/02/2004", "only"));
  const std::string old = QipBlock("10:00:00 1/02/2004", "old");
  dir.write("mq/5.txt", old);
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  // Merging replaces 5.txt (old plus new) and creates 6.txt; 6.txt is then edited by hand.
  MergeQip(context);
  const std::string edited = dir.read("mq/6.txt") + "edited\r\n";
  dir.write("mq/6.txt", edited);
  const std::string merged = dir.read("mq/5.txt");

  lines.clear();
  levels.clear();
  // The undo is all or nothing: one changed file means even the untouched 5.txt keeps its merged
  // text.
  const TUndoResult refused = Undo(dir.dir() + "mq/");
  EXPECT_FALSE(refused.Done);
  EXPECT_EQ(refused.Changed, 1u);
  EXPECT_EQ(refused.Restored + refused.Removed, 0u);
  EXPECT_EQ(refused.WorstLevel, mlError);
  EXPECT_EQ(dir.read("mq/5.txt"), merged);
  EXPECT_EQ(dir.read("mq/6.txt"), edited);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "'" + dir.dir() +
                          "mq/6.txt' changed since run '1' wrote it; it is left as "
                          "it is."),
            lines.end());

  // Forced, the edited 6.txt is removed anyway and 5.txt gets its old text back.
  const TUndoResult forced = Undo(dir.dir() + "mq/", 1, true);
  EXPECT_TRUE(forced.Done);
  EXPECT_EQ(dir.read("mq/5.txt"), old);
  EXPECT_FALSE(fs::exists(dir.path() / "mq/6.txt"));
}

// A stopped run's journal says so and lists the files it finished; those are taken back.
TEST_F(UndoTest, AStoppedRunIsUndoneForTheFilesItFinished) {
  std::string source;
  for (int n = 1; n <= 5; ++n)
    dir.write("qsrc/" + std::to_string(n) + ".txt", QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("mq/1.txt", QipBlock("10:00:00 1/02/2004", "old"));
  const TTree before = TreeOf(dir.path() / "mq");
  std::atomic<bool> stop{false};
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  context.StopRequested = &stop;
  // Stops the run once the writing phase reports two files done; the journal then ends as stopped
  // and lists just those two files.
  context.Progress = [&stop](TRunPhase phase, std::uint64_t done, std::uint64_t) {
    if (phase == rpWritingFiles && done == 2) stop = true;
  };
  const TRunResult result = MergeQip(context);
  EXPECT_TRUE(result.Stopped);
  const std::vector<TJournalRun> runs = ReadJournalRuns(dir.dir() + "mq/");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].End, TJournalEnd::jeStopped);
  EXPECT_EQ(runs[0].Entries.size(), 2u);
  EXPECT_TRUE(Undo(dir.dir() + "mq/").Done);
  const TTree after = TreeOf(dir.path() / "mq");
  EXPECT_EQ(after.Files, before.Files);
  EXPECT_EQ(after.Inodes, before.Inodes);
}

// A killed run leaves no end line, perhaps half a line: it is listed as killed and undone for
// the files its journal names.
TEST_F(UndoTest, AKilledRunIsUndoneForTheFilesItsJournalNames) {
  dir.write("qsrc/5.txt", QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("qsrc/6.txt", QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("mq/5.txt", QipBlock("10:00:00 1/02/2004", "old"));
  const TTree before = TreeOf(dir.path() / "mq");
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  MergeQip(context);
  // Journal of run 1 inside the target.
  const std::string journal = ".parlovex/runs/1/journal";
  std::string text = dir.read("mq/" + journal);
  const std::size_t end = text.find("\nend\t");
  ASSERT_NE(end, std::string::npos) << text;
  // Keeps everything up to the newline before the end line and appends a half-written entry with
  // no newline, as a run killed mid-write would leave it.
  dir.write("mq/" + journal, text.substr(0, end + 1) + "create\t0123");
  const std::vector<TJournalRun> runs = ReadJournalRuns(dir.dir() + "mq/");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].End, TJournalEnd::jeOpen);
  // The partial last line adds no entry; the two finished files are still listed.
  EXPECT_EQ(runs[0].Entries.size(), 2u);
  EXPECT_TRUE(Undo(dir.dir() + "mq/").Done);
  const TTree after = TreeOf(dir.path() / "mq");
  EXPECT_EQ(after.Files, before.Files);
  EXPECT_EQ(after.Inodes, before.Inodes);
}

TEST_F(UndoTest, OlderRunsArePrunedAtTheStartOfARun) {
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  context.KeepRuns = 3;
  for (int n = 1; n <= 5; ++n) {
    // A new source file each time, so every run writes and journals; with KeepRuns 3, runs 1 and 2
    // are pruned by the time run 5 starts.
    dir.write("qsrc/" + std::to_string(n) + ".txt", QipBlock("11:00:00 1/02/2004", "m"));
    MergeQip(context);
  }
  std::vector<std::uint32_t> ids;
  for (const TJournalRun& run : ReadJournalRuns(dir.dir() + "mq/")) ids.push_back(run.Id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 4, 5}));
  // A run that writes nothing keeps no journal.
  MergeQip(context);
  // The sixth run finds nothing new, writes nothing and so adds no journal run.
  EXPECT_EQ(ReadJournalRuns(dir.dir() + "mq/").size(), 3u);
  // A named run that was pruned is not there to undo.
  lines.clear();
  EXPECT_FALSE(Undo(dir.dir() + "mq/", 1).Done);
  EXPECT_EQ(lines.back(), "No run '1' in the journal of '" + dir.dir() + "mq/'.");
}

// A target with a journal used as the source of a merge: nothing of the journal is history.
TEST_F(UndoTest, TheJournalIsNeverReadAsHistory) {
  dir.write("qsrc/5.txt", QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("mq/5.txt", QipBlock("10:00:00 1/02/2004", "old"));
  dir.write("xsrc/5/5-0304.xml", XmlFile({{200, "new"}}));
  dir.write("mx/5/5-0304.xml", XmlFile({{100, "old"}}));
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  context.Paths.XMLSource = dir.dir() + "xsrc/";
  context.Paths.TargetDir = dir.dir() + "mx/";
  MergeQip(context);
  MergeXml(context);
  ASSERT_EQ(ReadJournalRuns(dir.dir() + "mq/").size(), 1u);
  ASSERT_EQ(ReadJournalRuns(dir.dir() + "mx/").size(), 1u);

  context.Paths.SourceDirTXT = dir.dir() + "mq/";
  context.Paths.TargetDirTXT = dir.dir() + "mq2/";
  context.Paths.XMLSource = dir.dir() + "mx/";
  context.Paths.TargetDir = dir.dir() + "mx2/";
  // mq and mx now have journals and are read as sources; only their history files may count.
  const TRunResult qip = MergeQip(context);
  const TRunResult xml = MergeXml(context);
  // 5.txt in mq holds the old and the new message, giving two added messages in mq2.
  EXPECT_EQ(qip.AddedCount, 2u);
  // The single XML history file is copied; journal files are not among what the merge copies.
  EXPECT_EQ(xml.CopiedFileCount, 1u);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : TreeOf(dir.path() / "mq2").Files) names.push_back(name);
  for (const auto& [name, bytes] : TreeOf(dir.path() / "mx2").Files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"5.txt", "5/5-0304.xml"}));
}

TEST_F(UndoTest, ADryRunKeepsNoJournalAndAnUndoPreviewChangesNothing) {
  dir.write("qsrc/5.txt", QipBlock("11:00:00 1/02/2004", "new"));
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  context.DryRun = true;
  MergeQip(context);
  // A dry run leaves no journal folder at all.
  EXPECT_FALSE(fs::exists(dir.path() / "mq/.parlovex"));
  context.DryRun = false;
  MergeQip(context);
  const TTree before = TreeOf(dir.path() / "mq");
  TUndoContext undo;
  undo.Target = dir.dir() + "mq/";
  undo.DryRun = true;
  undo.Messages = [this](TDateTime, TMessageLevel, const std::string& line) {
    lines.push_back(line);
  };
  lines.clear();
  // A preview reports what the undo would do (one file removed) but removes nothing and leaves the
  // run marked as not undone.
  const TUndoResult preview = UndoRun(undo);
  EXPECT_EQ(preview.Removed, 1u);
  EXPECT_FALSE(preview.Done);
  EXPECT_EQ(TreeOf(dir.path() / "mq").Files, before.Files);
  EXPECT_EQ(ReadJournalRuns(dir.dir() + "mq/")[0].Undone, 0);
  EXPECT_EQ(lines.back(), "Removing '" + dir.dir() + "mq/5.txt'");
}

// The closing figures count what reached the disk.
TEST_F(UndoTest, ClosingCountsAreWhatReachedTheDisk) {
  dir.write("qsrc/5.txt", QipBlock("11:00:00 1/02/2004", "new"));
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  const TRunResult first = MergeQip(context);
  EXPECT_EQ(first.AddedCount, 1u);
  EXPECT_EQ(first.WrittenFileCount, 1u);
  // First run: one message added into a new file.
  EXPECT_EQ(lines.back(), "Done\r\n");
  // Nothing changed: no file written, the file is the same one.
  struct stat before {};
  ::stat((dir.path() / "mq/5.txt").c_str(), &before);
  lines.clear();
  // The same source again: the message is a duplicate, the file is not rewritten (same inode) and
  // no journal run is added.
  const TRunResult again = MergeQip(context);
  struct stat after {};
  ::stat((dir.path() / "mq/5.txt").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(again.AddedCount, 0u);
  EXPECT_EQ(again.DuplicateCount, 1u);
  EXPECT_EQ(again.WrittenFileCount, 0u);
  EXPECT_EQ(again.NewFileCount, 0u);
  EXPECT_EQ(ReadJournalRuns(dir.dir() + "mq/").size(), 1u);
  // The "Writing" line still names the one file gone through, while WrittenFileCount counts only
  // files that reached the disk.
  const std::vector<std::string> end(lines.end() - 4, lines.end());
  EXPECT_EQ(end,
            (std::vector<std::string>{"'1' duplicate messages skipped", "Added '0' messages",
                                      "Writing 1 txt files to " + dir.dir() + "mq/", "Done\r\n"}));
}

TEST_F(UndoTest, AReadOnlyTargetCountsNothingWritten) {
  dir.write("qsrc/5.txt", QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("qsrc/6.txt", QipBlock("11:00:00 1/02/2004", "new"));
  dir.write("mq/5.txt", QipBlock("10:00:00 1/02/2004", "old"));
  // Readable by anyone, the target writable by no one but root.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir.path() / "mq",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  TRunResult result;
  {
    // Scoped so the run happens inside its lifetime and the permission restore below runs
    // afterwards.
    test::TUnprivilegedFiles nobody;
    TRunContext context = Context();
    context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
    context.Paths.TargetDirTXT = dir.dir() + "mq/";
    result = MergeQip(context);
  }
  // Owner write is given back so the temp dir can be cleaned up.
  fs::permissions(dir.path() / "mq", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.AddedCount, 0u);
  EXPECT_EQ(result.WrittenFileCount, 0u);
  // Both files fail: the update of 5.txt and the creation of 6.txt; since neither reached the
  // disk, nothing counts as added.
  EXPECT_EQ(result.FailedWriteCount, 2u);
  EXPECT_EQ(result.WorstLevel, mlError);
}

// A stopped run counts the files and messages it finished.
TEST_F(UndoTest, AStoppedRunCountsWhatItFinished) {
  // Each source file holds two messages, so stopping after two files gives four added messages in
  // two new files.
  for (int n = 1; n <= 5; ++n)
    dir.write("qsrc/" + std::to_string(n) + ".txt",
              QipBlock("11:00:00 1/02/2004", "a") + QipBlock("12:00:00 1/02/2004", "b"));
  std::atomic<bool> stop{false};
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "mq/";
  context.StopRequested = &stop;
  context.Progress = [&stop](TRunPhase phase, std::uint64_t done, std::uint64_t) {
    if (phase == rpWritingFiles && done == 2) stop = true;
  };
  const TRunResult result = MergeQip(context);
  EXPECT_TRUE(result.Stopped);
  EXPECT_EQ(result.WrittenFileCount, 2u);
  EXPECT_EQ(result.NewFileCount, 2u);
  EXPECT_EQ(result.AddedCount, 4u);
}

// Converting a table again with another zone adds moved copies of every message: said once.
TEST_F(UndoTest, AConversionWithAnotherZoneIsPointedOut) {
  // A null zone name leaves TableTimeZone null; the table is written again for each call, with the
  // same rows.
  const auto convert = [this](const char* zoneName) {
    std::optional<TTimeZone> zone;
    if (zoneName) zone = TTimeZone::Load(zoneName);
    TRunContext context = Context();
    context.Paths.DBFSource = Table("Messages1.dbf");
    context.Paths.TargetDir = dir.dir() + "xml/";
    context.TableTimeZone = zone ? &*zone : nullptr;
    lines.clear();
    levels.clear();
    return ConvertTableToXml(context);
  };
  // Collects only the lines that point out moved copies.
  const auto shifted = [this]() {
    std::vector<std::string> found;
    for (const std::string& line : lines)
      if (line.find("moved by") != std::string::npos) found.push_back(line);
    return found;
  };
  convert(nullptr);
  EXPECT_TRUE(shifted().empty());
  // An ordinary re-run adds nothing and says nothing of it.
  convert(nullptr);
  EXPECT_TRUE(shifted().empty());
  // Every message of the table now lands at another time, so all three are added again and pointed
  // out once, as a warning.
  const TRunResult prague = convert("Europe/Prague");
  EXPECT_EQ(prague.AddedCount, 3u);
  EXPECT_EQ(shifted(), (std::vector<std::string>{
                           "'3' of the added messages equal messages already in '" + dir.dir() +
                           "xml/1/' moved by '-1 hour': the same history converted before with "
                           "another time zone? Undo takes this run back."}));
  EXPECT_EQ(prague.WorstLevel, mlWarning);
  // Taking the Prague run back leaves only the first conversion, so the New York run below is
  // measured against it alone.
  ASSERT_TRUE(Undo(dir.dir() + "xml/").Done);
  convert("America/New_York");
  ASSERT_EQ(shifted().size(), 1u);
  EXPECT_NE(shifted()[0].find("'+5 hours'"), std::string::npos) << shifted()[0];
}

}  // namespace
}  // namespace parlovex
