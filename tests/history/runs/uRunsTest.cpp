/*
 * Exercises the run functions MergeXml, MergeQip and ConvertTableToXml end to end. Each test
 * writes input files into a TempDir and fills a fresh TRunContext with paths and a callback that
 * collects the reported lines. It then calls a run and checks the TRunResult counters, the
 * collected lines and the files left on disk. Context() does not clear the lines, so a test that
 * runs twice clears them itself or reads only the newest ones. TearDown checks that the
 * process-wide sink stayed silent, so any message that bypasses the context fails the test.
 */
#include "history/runs/uRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "history/models/uRunMessage.h"
#include "support/DbfWriter.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

class RunsTest : public ::testing::Test {
 protected:
  // A context whose messages go to lines; the process-wide sink must stay silent.
  TRunContext Context() {
    TRunContext context;
    // Time and level are dropped, so lines hold only the text, with any line ending it carries, as
    // the "Done\r\n" checks show. The callback captures this, so a context must not outlive the
    // fixture.
    context.Messages = [this](TDateTime, TMessageLevel, const std::string& line) {
      lines.push_back(line);
    };
    return context;
  }
  // A run reports through its context only, never through the process-wide sink.
  void TearDown() override { EXPECT_TRUE(global.Empty()) << global.Lines().front(); }

  TempDir dir;
  std::vector<std::string> lines;
  test::TRunMessages global;
};

TEST_F(RunsTest, ANumberThatDoesNotReadIsAnErrorOfItsFileAndTheNextRunStartsClean) {
  dir.write("src/5/5-0304.xml", "<root>\r\n<event>\r\n<time>1</time>\r\n</event>\r\n</root>\r\n");
  dir.write("dst/5/5-0304.xml", "<root>\r\n<event>\r\n<time>abc</time>\r\n</event>\r\n</root>\r\n");
  TRunContext context = Context();
  context.Paths.XMLSource = dir.dir() + "src/";
  context.Paths.TargetDir = dir.dir() + "dst/";
  context.Paths.DBFSource = "/x/Messages77.dbf";
  EXPECT_EQ(MergeXml(context).WorstLevel, mlError);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "'" + context.Paths.TargetDir +
                          "5/5-0304.xml', line '3': expected a number from '0' to "
                          "'9223372036854775807' in tag 'time', found 'abc'."),
            lines.end());
  // The unreadable number marks the run as an error, but the run still goes on to its final
  // "Done".
  EXPECT_EQ(lines.back(), "Done\r\n");

  // The same context is reused and lines are not cleared, so the checks below look only at the
  // last two lines. The source folder holds XML only, so nothing is found to write.
  context.Paths.SourceDirTXT = dir.dir() + "src/";
  context.Paths.TargetDirTXT = dir.dir() + "dst/";
  const TRunResult result = MergeQip(context);
  // Guards the lines.size() - 2 index below.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Writing 0 txt files to " + context.Paths.TargetDirTXT);
  EXPECT_EQ(lines.back(), "Done\r\n");
  // A source folder without text files is reported as an error of the run.
  EXPECT_EQ(result.WorstLevel, mlError);
}

TEST_F(RunsTest, XmlMergeOfTreesOfDifferentLevelsSaysWhatItFoundAndWritesNothing) {
  const std::string month = "<root>\r\n<event>\r\n<time>1</time>\r\n</event>\r\n</root>\r\n";
  dir.write("owners/777/5/5-0304.xml", month);
  dir.write("contacts/6/6-0304.xml", month);
  // Both directions are tried: owners into contacts would put contacts a level too deep, and
  // contacts into owners a level too high.
  for (const auto& [source, target] :
       {std::pair{"owners/", "contacts/"}, {"contacts/", "owners/"}}) {
    // A snapshot of every file under the test folder; comparing it after the run shows the
    // rejected merge wrote nothing.
    const auto before = test::FilesBelow(dir.path());
    lines.clear();
    TRunContext context = Context();
    context.Paths.XMLSource = dir.dir() + source;
    context.Paths.TargetDir = dir.dir() + target;
    const TRunResult result = MergeXml(context);
    EXPECT_TRUE(result.InputRejected);
    EXPECT_EQ(result.WorstLevel, mlError);
    // Exactly one line means the rejection comes before any "Reading" or "Done" line.
    ASSERT_EQ(lines.size(), 1u);
    const bool ownersFirst = std::string(source) == "owners/";
    const std::string quotedSource = "'" + context.Paths.XMLSource + "'";
    const std::string quotedTarget = "'" + context.Paths.TargetDir + "'";
    EXPECT_EQ(lines[0],
              ownersFirst
                  ? quotedSource + " holds owner folders (one per ICQ number) but " + quotedTarget +
                        " holds contact folders (one per contact): merged, the contacts would "
                        "land a level too deep, where ICQ does not look. Choose two folders of "
                        "the same level. Nothing was written."
                  : quotedSource + " holds contact folders (one per contact) but " + quotedTarget +
                        " holds owner folders (one per ICQ number): merged, the contacts would "
                        "land a level too high, where ICQ does not look. Choose two folders of "
                        "the same level. Nothing was written.");
    EXPECT_EQ(test::FilesBelow(dir.path()), before);
  }
  // The same level, or a target that holds no history yet, merges.
  dir.write("more/8/8-0304.xml", month);
  // "more/" is a contact-level tree like the source, and "new/" does not exist yet; neither is
  // rejected.
  for (const char* target : {"more/", "new/"}) {
    lines.clear();
    TRunContext context = Context();
    context.Paths.XMLSource = dir.dir() + "contacts/";
    context.Paths.TargetDir = dir.dir() + target;
    EXPECT_FALSE(MergeXml(context).InputRejected) << target;
    EXPECT_EQ(lines.back(), "Done\r\n");
  }
}

// Both rows fall in March of a year ending in 99, so both go into 555-0399.xml. The table
// messages1.dbf gives both the subfolder name and owner number "1".
TEST_F(RunsTest, ATableNamesItsSubfolderAndTwoDigitYearsShareASection) {
  std::vector<test::IcqMessage> rows(2);
  rows[0].UserId = "555";
  rows[0].Time = "2099030110:00:00.000";
  rows[0].Text = "Later century";
  rows[1].UserId = "555";
  rows[1].Time = "1999030110:00:00.000";
  rows[1].Text = "Earlier century";
  std::filesystem::create_directories(dir.path() / "db");
  TRunContext context = Context();
  context.Paths.DBFSource = test::WriteIcqMessageTable(dir.dir() + "db/messages1.dbf", rows);
  context.Paths.TargetDir = dir.dir();
  const TRunResult result = ConvertTableToXml(context);
  EXPECT_EQ(result.OwnerNumber, "1");
  EXPECT_EQ(result.AddedCount, 2u);
  EXPECT_EQ(result.WorstLevel, mlInformation);
  const std::string file = dir.read("messages1/555/555-0399.xml");
  // 920282400 is 1999-03-01 10:00 UTC and 4076042400 is 2099-03-01 10:00 UTC, so with no table
  // time zone set the times are read as UTC. The order check expects the earlier event first.
  const auto earlier = file.find("<time>920282400</time>");
  const auto later = file.find("<time>4076042400</time>");
  ASSERT_NE(earlier, std::string::npos) << file;
  ASSERT_NE(later, std::string::npos) << file;
  EXPECT_LT(earlier, later);
  EXPECT_EQ(lines.back(), "Done\r\n");
}

// A history file found on disk is merged under its own name, even when the name looks like an
// environment reference ("%HOME%" once turned 5-%HOME%.xml into 5-/root.xml); only month files
// are merged, so the reference stands in the folder's name.
TEST_F(RunsTest, FilesFoundOnDiskAreUsedAsTheyAreNamed) {
  // %1 is replaced by the event time in file().
  const std::string event =
      "<event>\r\n\t<type>0</type>\r\n\t<incoming>Yes</incoming>\r\n\t<time>%1</time>\r\n"
      "\t<text>x\r\n</text>\r\n</event>\r\n";
  const auto file = [&](const std::string& time) {
    std::string e = event;
    e.replace(e.find("%1"), 2, time);
    return "<root>\r\n<version>0x00140020</version>\r\n" + e + "</root>\r\n";
  };
  // Requires a non-empty HOME, so that expanding %HOME% would produce a different name and the
  // checks below would catch it.
  ASSERT_FALSE(std::string(std::getenv("HOME") ? std::getenv("HOME") : "").empty());
  dir.write("src/%HOME%5/5-0304.xml", file("200"));
  dir.write("dst/%HOME%5/5-0304.xml", file("100"));
  dir.write("src/%HOME%6/6-0304.xml", file("300"));
  TRunContext context = Context();
  context.Paths.XMLSource = dir.dir() + "src/";
  context.Paths.TargetDir = dir.dir() + "dst/";
  const TRunResult result = MergeXml(context);
  // Only the 200 event merged into folder 5 counts as added. Folder 6 has no target file, so its
  // file is copied whole and counted separately.
  EXPECT_EQ(result.AddedCount, 1u);
  EXPECT_EQ(result.CopiedFileCount, 1u);
  EXPECT_EQ(result.WorstLevel, mlInformation);
  const std::string merged = dir.read("dst/%HOME%5/5-0304.xml");
  EXPECT_NE(merged.find("<time>100</time>"), std::string::npos) << merged;
  EXPECT_NE(merged.find("<time>200</time>"), std::string::npos) << merged;
  // The copied file must be byte-identical to its source.
  EXPECT_EQ(dir.read("dst/%HOME%6/6-0304.xml"), file("300"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "dst"))
    if (e.is_regular_file())
      names.push_back(std::filesystem::relative(e.path(), dir.path() / "dst").string());
  std::sort(names.begin(), names.end());
  // Only these two names exist, so no file was written under an expanded name.
  EXPECT_EQ(names, (std::vector<std::string>{"%HOME%5/5-0304.xml", "%HOME%6/6-0304.xml"}));
}

// The QIP merge counts like the other runs, and a preview through the context decides the same
// without writing: each planned file with what it gains.
TEST_F(RunsTest, QipMergeCountsAndItsPreviewWritesNothing) {
  // Builds one QIP entry: the separator, the sender with the time in brackets, the text, then a
  // blank line.
  const auto block = [](const char* separator, const std::string& when, const std::string& text) {
    return std::string(separator) + "\r\nAnna (" + when + ")\r\n" + text + "\r\n\r\n";
  };
  const char* in = "--------------------------------------<-";
  const std::string old = block(in, "10:00:00 1/02/2004", "old");
  dir.write("src/5.txt", old + block(in, "11:00:00 1/02/2004", "new"));
  dir.write("src/6.txt", block(in, "12:00:00 1/02/2004", "only"));
  // The target already holds the "old" entry, so merging 5.txt adds "new" and counts "old" as a
  // duplicate.
  dir.write("dst/5.txt", old);
  TRunContext context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "src/";
  context.Paths.TargetDirTXT = dir.dir() + "dst/";
  context.Paths.UserName = "Me";
  std::vector<TPlannedWrite> planned;
  // With DryRun set, the run reports each planned write through Planned instead of touching the
  // target.
  context.DryRun = true;
  context.Planned = [&planned](const TPlannedWrite& write) { planned.push_back(write); };

  const TRunResult preview = MergeQip(context);
  EXPECT_EQ(dir.read("dst/5.txt"), old);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "dst/6.txt"));
  // 5.txt exists in the target, so it is planned as an update; 6.txt is not, so it is planned as a
  // create. Each gains one entry.
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned[0].Kind, TWriteKind::wkUpdate);
  EXPECT_EQ(planned[0].FileName, "5.txt");
  EXPECT_EQ(planned[0].Added, 1u);
  EXPECT_EQ(planned[1].Kind, TWriteKind::wkCreate);
  EXPECT_EQ(planned[1].FileName, "6.txt");
  EXPECT_EQ(planned[1].Added, 1u);

  context.DryRun = false;
  const TRunResult real = MergeQip(context);
  // The preview and the real run must give the same counts: two added ("new" and "only"), one
  // duplicate, two files written and one of them new.
  for (const TRunResult& r : {preview, real}) {
    EXPECT_EQ(r.ReadFileCount, 1u);
    EXPECT_EQ(r.AddedCount, 2u);
    EXPECT_EQ(r.DuplicateCount, 1u);
    EXPECT_EQ(r.WrittenFileCount, 2u);
    EXPECT_EQ(r.NewFileCount, 1u);
  }
  // Still two after the real run, so Planned is not called when DryRun is false.
  EXPECT_EQ(planned.size(), 2u);
  EXPECT_NE(dir.read("dst/5.txt").find("new"), std::string::npos);
  EXPECT_NE(dir.read("dst/6.txt").find("only"), std::string::npos);
}

}  // namespace
}  // namespace parlovex
