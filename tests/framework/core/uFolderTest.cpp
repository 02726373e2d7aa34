/*
 * Checks how TFolder reads a directory tree under Mask, Extensions, AttributeMask, SubDirs,
 * AcceptDirs and a sort key, either handing each entry to OnAddFile or storing it in Files. Each
 * test gets its own TempDir, and SetUp clears the global message list so that ReportedErrors sees
 * only that test's errors. Listed installs a collecting callback, points Path at the temp folder
 * and calls Read. ItemNames reads the stored Files instead. Names given to the callback carry
 * their path relative to the searched folder (for example "sub.txt/c.txt"), while Files items hold
 * the bare name.
 */
#include "framework/core/uFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/uMsg.h"
#include "framework/platform/uFileSystem.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using Names = std::vector<std::string>;

// Sets both the access and modification time to the given whole second. An ASSERT inside a void
// helper returns only from the helper, so the calling test goes on after a failure.
void SetTime(const std::string& path, long seconds) {
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

class TFolderTest : public ::testing::Test {
 protected:
  // The message list is global; clearing it keeps earlier tests' errors out of ReportedErrors.
  void SetUp() override { ResetMessageList(); }

  // Entries handed to the callback, in order.
  Names Listed(TFolder& folder) {
    Names names;
    // The lambda captures names by reference, so it fills the local vector only during the Read
    // below.
    folder.OnAddFile = [&](const std::string& name) { names.push_back(name); };
    folder.Path = dir.dir();
    folder.Read();
    return names;
  }

  Names ItemNames(const TFolder& folder) {
    Names names;
    for (const TFileItem& item : folder.Files) names.push_back(item.Name);
    return names;
  }

  // The file names of the errors reported since SetUp.
  Names ReportedErrors() {
    Names names;
    for (const TMessageRecord& m : MessageList()) {
      // Only errors that carry parameters count; the last parameter is the reported path, for
      // example the searched folder when nothing matched.
      if (m.MsgType == mlError && !m.Param.empty()) names.push_back(m.Param.back());
    }
    return names;
  }

  // The entries test the filters: extension case (a.TXT against b.txt), a double extension
  // (a.txt.bak), a dot file, a folder whose own name matches *.txt, and a folder whose name does
  // not.
  void MakeTree() {
    dir.write("b.txt", "bb");
    dir.write("a.TXT", "a");
    dir.write("a.txt.bak", "x");
    dir.write(".hidden.txt", "h");
    dir.write("sub.txt/c.txt", "ccc");
    dir.write("other/d.txt", "dddd");
  }

  test::TempDir dir;
};

TEST_F(TFolderTest, MaskSortAndCallbackWithSubFolders) {
  MakeTree();
  TFolder folder;
  folder.Mask = "*.TXT";
  folder.SortBy = fsFileName;
  // The mask ignores case and also applies to folders: sub.txt/ matches and is entered, while
  // other/ does not, so other/d.txt never appears. .hidden.txt is left out because hidden entries
  // need their attribute.
  EXPECT_EQ(Listed(folder), (Names{"a.TXT", "b.txt", "sub.txt/", "sub.txt/c.txt"}));
  // With OnAddFile set, entries go to the callback and nothing is kept in Files.
  EXPECT_EQ(folder.Count(), 0u);
  EXPECT_TRUE(ReportedErrors().empty());
}

TEST_F(TFolderTest, ExtensionsFilterFilesOnly) {
  MakeTree();
  TFolder folder;
  folder.Extensions = {"txt"};
  folder.SortBy = fsFileName;
  folder.Path = dir.dir();
  folder.Read();
  // Extensions filter files only, so other/ is kept and entered. The folders follow the top-level
  // files, and the subfolders' files come last without their folder prefix.
  EXPECT_EQ(ItemNames(folder), (Names{"a.TXT", "b.txt", "other/", "sub.txt/", "d.txt", "c.txt"}));
  EXPECT_EQ(folder.FirstFileName(), dir.dir() + "a.TXT");
  // Files[1] is b.txt, written with two bytes.
  EXPECT_EQ(folder.Files[1].Size, 2);

  // Read appends; without AcceptDirs folders are still entered but not listed.
  folder.AcceptDirs = false;
  folder.SubDirs = false;
  folder.Read();
  // That is 6 items from the first Read plus a.TXT and b.txt from the top level.
  EXPECT_EQ(folder.Count(), 8u);
  TFolder filesOnly;
  filesOnly.AcceptDirs = false;
  filesOnly.Extensions = {"TXT"};
  filesOnly.SortBy = fsFileName;
  // Extension "TXT" matches "txt" regardless of case, and only files come back, each with its
  // relative path.
  EXPECT_EQ(Listed(filesOnly), (Names{"a.TXT", "b.txt", "other/d.txt", "sub.txt/c.txt"}));
}

TEST_F(TFolderTest, HiddenEntriesNeedTheirAttribute) {
  MakeTree();
  TFolder folder;
  folder.SubDirs = false;
  folder.AcceptDirs = false;
  folder.SortBy = fsFileName;
  // The default mask leaves dot files out; adding kAttrHidden lets .hidden.txt through, and it
  // sorts first by name.
  folder.AttributeMask |= kAttrHidden;
  EXPECT_EQ(Listed(folder), (Names{".hidden.txt", "a.TXT", "a.txt.bak", "b.txt"}));
  // Without the directory attribute no folder is returned, so none is entered either.
  TFolder noDirs;
  noDirs.AttributeMask = kAttrArchive;
  noDirs.SortBy = fsFileName;
  EXPECT_EQ(Listed(noDirs), (Names{"a.TXT", "a.txt.bak", "b.txt"}));
}

TEST_F(TFolderTest, NewestFirstAndEqualTimesInReverseSearchOrder) {
  const long base = 1300000000;  // an even second
  SetTime(dir.write("old.dbf", ""), base);
  SetTime(dir.write("newest.dbf", ""), base + 1000);
  SetTime(dir.write("middle.dbf", ""), base + 500);
  SetTime(dir.write("same1.dbf", ""), base + 200);
  // One second later is the same two-second step.
  SetTime(dir.write("same2.dbf", ""), base + 201);

  TFolder found;
  // The order of equal times depends on the order in which the file system returns entries, so
  // that order is learned first from an unsorted search.
  const Names searchOrder = Listed(found);
  const auto pos = [&](const std::string& n) {
    return std::find(searchOrder.begin(), searchOrder.end(), n) - searchOrder.begin();
  };
  const bool same1First = pos("same1.dbf") < pos("same2.dbf");

  TFolder folder;
  folder.SortBy = fsDateTime;
  folder.SortOrder = soDescending;
  folder.Path = dir.dir();
  folder.Read();
  EXPECT_EQ(folder.FirstFileName(), dir.dir() + "newest.dbf");
  // same1 and same2 count as equal, so in descending order they appear in the reverse of their
  // search order.
  const Names expected = {"newest.dbf", "middle.dbf", same1First ? "same2.dbf" : "same1.dbf",
                          same1First ? "same1.dbf" : "same2.dbf", "old.dbf"};
  EXPECT_EQ(ItemNames(folder), expected);
  EXPECT_EQ(folder.Files[0].DateTime, UnixTimeToLocalDateTime(base + 1000));
  // Files[2] may be same2 (base + 201), yet its DateTime equals that of base + 200, so stored
  // times fall on two-second steps.
  EXPECT_EQ(folder.Files[2].DateTime, UnixTimeToLocalDateTime(base + 200));

  TFolder bySize;
  dir.write("big.bin", std::string(100, 'x'));
  bySize.SortBy = fsFileSize;
  bySize.SortOrder = soDescending;
  bySize.Path = dir.dir();
  bySize.Read();
  // big.bin is written before bySize reads the folder, so this 100-byte file sorts ahead of the
  // empty .dbf files.
  EXPECT_EQ(bySize.Files.front().Name, "big.bin");
}

TEST_F(TFolderTest, NoMatchOrMissingFolderIsReported) {
  dir.write("a.txt", "");
  TFolder folder;
  folder.Mask = "*.xyz";
  EXPECT_TRUE(Listed(folder).empty());
  // A search that finds nothing reports one error naming the searched folder.
  EXPECT_EQ(ReportedErrors(), (Names{dir.dir()}));
  EXPECT_EQ(folder.FirstFileName(), "");

  ResetMessageList();
  TFolder missing;
  missing.Path = dir.dir() + "missing/";
  missing.Read();
  EXPECT_EQ(missing.Count(), 0u);
  // A missing folder is reported under its own path.
  EXPECT_EQ(ReportedErrors(), (Names{dir.dir() + "missing/"}));

  // "*.*" matches the folder's own entries, so an empty folder is no error.
  ResetMessageList();
  TFolder empty;
  empty.Path = dir.dir() + "empty/";
  std::filesystem::create_directory(dir.path() / "empty");
  empty.Read();
  EXPECT_TRUE(ReportedErrors().empty());
}

TEST_F(TFolderTest, LinkLoopsEndAndPipesAreSkipped) {
  dir.write("deep/x.txt", "x");
  // deep/up points back at the temp folder, so following it would loop without end.
  std::filesystem::create_directory_symlink("..", dir.path() / "deep" / "up");
  ASSERT_EQ(::mkfifo((dir.dir() + "pipe.txt").c_str(), 0600), 0);
  TFolder folder;
  folder.SortBy = fsFileName;
  // deep/up/ is listed but nothing below it is, so the loop ends after one step; pipe.txt is
  // neither listed nor reported.
  EXPECT_EQ(Listed(folder), (Names{"deep/", "deep/up/", "deep/x.txt"}));
}

}  // namespace
}  // namespace parlovex
