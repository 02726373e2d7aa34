// The search for old histories on a made-up home with a Wine prefix, a bottle and a mounted
// disk, and the expansion of paths written with "*".
#include "history/readers/uHistoryFinder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One QIP block of a separator line, a header with a name and a time in brackets, one text line
// and a blank line; two copies go on the disk, so the QIP folder's expected size is twice this
// length.
const std::string kQipText =
    "--------------------------------------<-\r\nJana (01:02:03 4/05/2006)\r\nahoj\r\n\r\n";

// Each row shares the same user id and differs only in its time, so the two rows written in the
// constructor give the table a message count of 2.
test::IcqMessage Message(const std::string& time) {
  test::IcqMessage message;
  message.UserId = "100000";
  message.Time = time;
  return message;
}

// A home with histories where the messengers and a user keep them, and a mounted disk.
class HistoryFinderTest : public ::testing::Test {
 protected:
  // Four real histories (an ICQ table and a contact list in the Wine prefix, an ICQLite XML tree
  // in a bottle, a QIP folder on the mounted disk) are laid out next to look-alikes that the
  // finder must pass over.
  HistoryFinderTest() {
    const std::string prefix = home + ".wine/drive_c/";
    fs::create_directories(prefix + "Program Files/ICQ/2003b");
    test::WriteIcqMessageTable(prefix + "Program Files/ICQ/2003b/Messages12345678.dbf",
                               {Message("20030301120000.000  "), Message("20030302120000.000  ")});
    // Three bytes, which is the contact list's expected size.
    dir.write("home/jana/.wine/drive_c/Program Files/ICQ/Contact List/12345678.clb", "x\r\n");
    const std::string users = "home/jana/.local/share/bottles/bottles/Old/drive_c/users/jana/";
    // Three four-byte XML files under two owner folders, 777 and 888, give the tree's file count
    // of 3, its size of 12 and its owner text.
    dir.write(users + "AppData/Roaming/ICQLite/HistoryDB/777/100/100-0310.xml", "<x/>");
    dir.write(users + "AppData/Roaming/ICQLite/HistoryDB/777/101/101-0410.xml", "<x/>");
    dir.write(users + "AppData/Roaming/ICQLite/HistoryDB/888/100/100-0310.xml", "<x/>");
    dir.write("media/jana/WINDISK/Program Files/QIP/Users/555/History/100.txt", kQipText);
    dir.write("media/jana/WINDISK/Program Files/QIP/Users/555/History/101.txt", kQipText);
    // Look-alikes: no table, no QIP text, a hidden folder of the home, a copied month file.
    dir.write("home/jana/Documents/Messages1.dbf", "not a table");
    dir.write("home/jana/Documents/notes/a.txt", "a plain note that is long enough to be read\n");
    dir.write("home/jana/.cache/Messages2.dbf", "hidden");
    dir.write("home/jana/Documents/xml/copy/100-0310 (copy).xml", "<x/>");
  }

  // Each found path is keyed by its part below the temporary folder, and the emplace check fails
  // the test if the same path is reported twice.
  std::map<std::string, TFoundHistory> Find(const TFindLimits& limits = {}) {
    const TFindResult result = FindHistories(Roots(), limits);
    EXPECT_FALSE(result.Stopped);
    EXPECT_FALSE(result.TimedOut);
    std::map<std::string, TFoundHistory> found;
    for (const TFoundHistory& f : result.Found) {
      EXPECT_TRUE(found.emplace(f.Path.substr(dir.dir().size()), f).second) << f.Path;
    }
    return found;
  }
  // Only the home and the media folder are given; the prefixes and bottles under the home are
  // added by HistorySearchRoots itself.
  std::vector<std::string> Roots() const { return HistorySearchRoots(home, {dir.dir() + "media"}); }

  // dir is declared before home, so it is built first; home's initializer calls dir.dir() and
  // depends on that order.
  TempDir dir;
  std::string home = dir.dir() + "home/jana/";
};

TEST_F(HistoryFinderTest, RootsAreTheHomeThePrefixesAndTheMountedDisks) {
  // The order is the home, its Wine prefix, each bottle's drive, then the mounted disks, each
  // ending in "/".
  EXPECT_EQ(Roots(), (std::vector<std::string>{home, home + ".wine/drive_c/",
                                               home + ".local/share/bottles/bottles/Old/drive_c/",
                                               dir.dir() + "media/"}));
}

TEST_F(HistoryFinderTest, FindsEachKindWithItsOwnerAndFigures) {
  const auto found = Find();
  // Exactly four: the bad table, the plain note, the table under the hidden .cache folder and the
  // copied month file are all left out.
  ASSERT_EQ(found.size(), 4U);
  const TFoundHistory& table =
      found.at("home/jana/.wine/drive_c/Program Files/ICQ/2003b/Messages12345678.dbf");
  EXPECT_EQ(table.Kind, hkTable);
  EXPECT_EQ(table.Owner, "12345678");
  EXPECT_EQ(table.MessageCount, 2U);
  EXPECT_GT(table.LastChange, 0);

  const TFoundHistory& list =
      found.at("home/jana/.wine/drive_c/Program Files/ICQ/Contact List/12345678.clb");
  EXPECT_EQ(list.Kind, hkContactList);
  EXPECT_EQ(list.Owner, "12345678");
  EXPECT_EQ(list.Size, 3U);

  const TFoundHistory& tree = found.at(
      "home/jana/.local/share/bottles/bottles/Old/drive_c/users/jana/AppData/Roaming/ICQLite/"
      "HistoryDB/");
  EXPECT_EQ(tree.Kind, hkXmlTree);
  EXPECT_EQ(tree.Level, xlOwnerFolders);
  // Both owner folders are named, joined by ", ".
  EXPECT_EQ(tree.Owner, "777, 888");
  EXPECT_EQ(tree.FileCount, 3U);
  EXPECT_EQ(tree.Size, 12U);

  const TFoundHistory& qip = found.at("media/jana/WINDISK/Program Files/QIP/Users/555/History/");
  EXPECT_EQ(qip.Kind, hkQipFolder);
  EXPECT_EQ(qip.Owner, "555");
  EXPECT_EQ(qip.FileCount, 2U);
  EXPECT_EQ(qip.Size, 2 * kQipText.size());
}

TEST_F(HistoryFinderTest, DepthStopAndLinksBoundTheSearch) {
  // Too shallow to reach the prefixes' histories.
  EXPECT_TRUE(Find({.MaxDepth = 2}).empty());

  // The stop flag is already set before the search starts, so nothing is found.
  std::atomic<bool> stop{true};
  const TFindResult stopped = FindHistories(Roots(), {}, &stop);
  EXPECT_TRUE(stopped.Stopped);
  EXPECT_TRUE(stopped.Found.empty());

  // A zero time limit is already used up at the start.
  const TFindResult late = FindHistories(Roots(), {.MaxTime = std::chrono::milliseconds(0)});
  EXPECT_TRUE(late.TimedOut);

  // A link back up the tree is not followed: the same four finds, each once.
  fs::create_directory_symlink(dir.path(), home + "loop");
  EXPECT_EQ(Find().size(), 4U);

  std::uint64_t calls = 0;
  // The progress callback's folder count rises by exactly one per call, and its last value equals
  // the result's FolderCount.
  const TFindResult result = FindHistories(
      Roots(), {}, nullptr, [&calls](const std::string&, std::uint64_t folders, std::size_t) {
        EXPECT_EQ(folders, ++calls);
      });
  EXPECT_EQ(calls, result.FolderCount);
}

TEST_F(HistoryFinderTest, XmlTreeLevel) {
  const std::string users =
      home + ".local/share/bottles/bottles/Old/drive_c/users/jana/AppData/Roaming/ICQLite/";
  EXPECT_EQ(XmlTreeLevel(users + "HistoryDB/"), xlOwnerFolders);
  // A path without a trailing "/" is accepted; an owner folder holds contact folders, and a
  // contact folder is no tree.
  EXPECT_EQ(XmlTreeLevel(users + "HistoryDB/777"), xlContactFolders);
  EXPECT_EQ(XmlTreeLevel(users + "HistoryDB/777/100/"), xlNone);
  EXPECT_EQ(XmlTreeLevel(dir.dir() + "missing/"), xlNone);
}

TEST_F(HistoryFinderTest, MatchingPaths) {
  const std::string drive = home + ".wine/drive_c/";
  // The name differs in case from the pattern, yet it is expected to match, so the "*" match
  // ignores case.
  dir.write("home/jana/.wine/drive_c/Program Files/ICQ/2003b/messages999.DBF", "y");
  dir.write("home/jana/.wine/drive_c/Program Files/QIP/Users/1/History/a.txt", "y");
  dir.write("home/jana/.wine/drive_c/Program Files/QIP/Users/2/History/a.txt", "y");
  struct Case {
    std::string Pattern;
    std::vector<std::string> Expected;
  };
  // Matches come in name order; a trailing "/" in the pattern is kept on each match; a pattern
  // with no "*" gives itself only if it exists; a pattern that matches nothing gives an empty
  // list.
  const Case cases[] = {
      {drive + "Program Files/ICQ/2003b/Messages*.dbf",
       {drive + "Program Files/ICQ/2003b/Messages12345678.dbf",
        drive + "Program Files/ICQ/2003b/messages999.DBF"}},
      {drive + "Program Files/QIP/Users/*/History",
       {drive + "Program Files/QIP/Users/1/History", drive + "Program Files/QIP/Users/2/History"}},
      {drive + "Program Files/QIP/Users/*/History/",
       {drive + "Program Files/QIP/Users/1/History/",
        drive + "Program Files/QIP/Users/2/History/"}},
      {drive + "Program Files/QIP/Users/1/History", {drive + "Program Files/QIP/Users/1/History"}},
      {drive + "Program Files/Miranda/*/History", {}},
      {drive + "nothing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchingPaths(c.Pattern), c.Expected) << c.Pattern;
}

}  // namespace
}  // namespace parlovex
