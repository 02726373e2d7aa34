// End-to-end tests of 'parlovex-cli export' on the bundled samples: each source kind is told by
// what it holds, the run messages and the closing line come once each, a second export writes
// nothing, and what is no history, a missing source or a wrong option is a usage error that
// creates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CliFolderTest.h"
#include "support/CliRun.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

// The samples are read in place from the source tree, under the folder the PARLOVEX_SOURCE_DIR
// macro names.
const fs::path kSamples = fs::path(PARLOVEX_SOURCE_DIR) / "samples";

// Adds nothing of its own; the tests use the temporary folder, Run, Path and Snapshot of
// CliFolderTest.
class ExportCliTest : public CliFolderTest {};

TEST_F(ExportCliTest, EachSampleKindExportsWithItsMessagesAndClosingLine) {
  struct TCase {
    std::string Source;
    std::string Format;
    std::string Kind;
    std::vector<std::string> Files;
  };
  // The table source is a single file; the XML and QIP sources are folders. Files lists the
  // target's names in the order Snapshot yields them, because the comparison is between whole
  // vectors.
  const std::vector<TCase> cases{{(kSamples / "ICQ/12345678/Messages12345678.dbf").string(),
                                  "html",
                                  "ICQ 2003b table",
                                  {"100000/2003.html", "107919/2003.html", "115838/2003.html",
                                   "123757/2003.html", "index.html"}},
                                 {(kSamples / "xml/source").string(),
                                  "json",
                                  "ICQ XML history",
                                  {"100000.json", "107919.json", "115838.json", "123757.json"}},
                                 {(kSamples / "qip/source").string(),
                                  "text",
                                  "QIP history",
                                  {"100000.txt", "107919.txt", "115838.txt", "123757.txt"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    // Path gives the full location passed to the program, while Snapshot takes the same folder by
    // its name relative to the test folder.
    const std::string target = Path("out-" + c.Format);
    const TCliResult r =
        Run({"export", "--source", c.Source, "--target", target, "--format", c.Format});
    EXPECT_EQ(r.Code, 0) << r.Err;
    std::vector<std::string> files;
    for (const auto& [name, state] : Snapshot("out-" + c.Format)) files.push_back(name);
    EXPECT_EQ(files, c.Files);
    // Folder sources are echoed with a trailing slash and the table file is not; the target always
    // gets one. For the JSON case this reads "Information\tExporting '…/samples/xml/source/' ('ICQ
    // XML history') as 'json' to '…/out-json/'."
    const std::string exporting = "Information\tExporting '" + c.Source +
                                  (c.Format == "html" ? "" : "/") + "' ('" + c.Kind + "') as '" +
                                  c.Format + "' to '" + target + "/'.";
    // Counting rather than finding checks that the line is reported exactly once, not repeated.
    EXPECT_EQ(std::count(r.Messages.begin(), r.Messages.end(), exporting), 1) << r.Out;
    EXPECT_EQ(std::count(r.Messages.begin(), r.Messages.end(), "Information\tDone"), 1) << r.Out;
    EXPECT_NE(r.Err.find("export: "), std::string::npos) << r.Err;
    // The target starts empty, so the number of new files must equal the number of expected files.
    EXPECT_NE(r.Err.find(" files written (" + std::to_string(c.Files.size()) + " new)"),
              std::string::npos)
        << r.Err;

    // Again: nothing is rewritten.
    const auto before = Snapshot("out-" + c.Format);
    // The snapshot taken before this run is compared afterwards, which shows that no file's
    // content or state changed, not just that the count reads zero.
    const TCliResult again =
        Run({"export", "--source", c.Source, "--target", target, "--format", c.Format});
    EXPECT_EQ(again.Code, 0);
    EXPECT_NE(again.Err.find("0 files written (0 new)"), std::string::npos) << again.Err;
    EXPECT_EQ(Snapshot("out-" + c.Format), before);
  }
}

TEST_F(ExportCliTest, WhatIsNoHistoryIsAUsageErrorThatCreatesNothing) {
  // A folder with no history and a file with the .dbf extension but no table inside show that the
  // kind is judged by content, not by name.
  dir.write("notes/readme.txt.bak", "no history\n");
  dir.write("plain.dbf", "not a table");
  struct TCase {
    std::vector<std::string> Args;
    std::string Error;
  };
  const std::vector<TCase> cases{
      {{"--source", Path("notes")}, "holds no history to export"},
      {{"--source", Path("plain.dbf")}, "holds no history to export"},
      {{"--source", Path("missing")}, "not found"},
      {{"--source", Path("notes"), "--format", "pdf"}, "unknown export format 'pdf'"},
      {{"--source", Path("notes"), "--dry-run"}, "'--dry-run' does not apply to export"},
      {{"--source", Path("notes"), "--user-name", "x"}, "'--user-name' does not apply to export"},
      {{}, "missing --source"},
  };
  for (const TCase& c : cases) {
    // With no case arguments, only --target remains, which must give "missing --source".
    std::vector<std::string> args{"export", "--target", Path("out")};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TCliResult r = Run(args);
    EXPECT_EQ(r.Code, 2) << c.Error;
    EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
    // Each refusal has exit code 2, and the target folder must not exist afterwards.
    EXPECT_FALSE(fs::exists(dir.path() / "out")) << c.Error;
  }
}

TEST_F(ExportCliTest, DateRangeLeavesOutWhatLiesOutsideAndCountsIt) {
  const std::string source = (kSamples / "xml/source").string();
  // With --after 1971-01-01, the assertion expects nothing in the XML samples to fall outside the
  // range.
  const TCliResult all = Run({"export", "--source", source, "--target", Path("all"), "--format",
                              "json", "--after", "1971-01-01"});
  ASSERT_EQ(all.Code, 0) << all.Err;
  EXPECT_EQ(all.Err.find("left out by the date range"), std::string::npos) << all.Err;

  const TCliResult none = Run({"export", "--source", source, "--target", Path("none"), "--format",
                               "json", "--before", "1971-01-01"});
  // Even when every message is left out, the run still succeeds; it reports "0 messages added" and
  // writes no file at all.
  ASSERT_EQ(none.Code, 0) << none.Err;
  EXPECT_NE(none.Err.find("left out by the date range"), std::string::npos) << none.Err;
  EXPECT_NE(none.Err.find("export: 0 messages added"), std::string::npos) << none.Err;
  EXPECT_TRUE(Snapshot("none").empty());
}

}  // namespace
}  // namespace parlovex::test
