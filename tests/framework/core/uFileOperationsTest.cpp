/*
 * Tests the file helpers: path resolution and path-string edits, folder creation and listing,
 * copy, delete and rename with errors reported through the message dialog, log lines, the mapping
 * of application folders, private folders, backups and the rule for temporary names.
 * ScriptedDialog records every message shown and gives the scripted answers in turn, then a
 * fallback, so a test can check both the exact text ("Error Code N - system text" plus the path)
 * and how many retries ran. TempDir gives each test a fresh folder, and FolderNames shows
 * afterwards that a failed operation left no stray file behind. Privilege dropping and file-size
 * limits come from the test support helpers.
 */
#include "framework/core/uFileOperations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/core/uFolder.h"
#include "framework/core/uLog.h"
#include "framework/platform/uSystem.h"
#include "support/Limits.h"
#include "support/Privileges.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::RunUnprivileged;
using test::ScriptedDialog;
using test::TempDir;
using test::TFileSizeLimit;

// Names in the folder other than the ones given (a left-over temporary file shows here).
std::set<std::string> FolderNames(const fs::path& folder) {
  // Keeps only the bare names of the direct entries, in a set, so comparisons ignore the listing
  // order.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// ---- Path helpers --------------------------------------------------------------------------

TEST(ResolvePath, Forms) {
  // ExeDir ends with a slash, and adding the test binary's own name to it gives
  // ExecutableFileName.
  const std::string& exeDir = ExeDir();
  ASSERT_FALSE(exeDir.empty());
  EXPECT_EQ(exeDir.back(), '/');
  EXPECT_EQ(exeDir + "framework_core_uFileOperationsTest", ExecutableFileName());
  ::setenv("PARLOVEX_T", "/tmp/base", 1);
  ::setenv("PARLOVEX_EMPTY", "", 1);
  // Relative paths are joined to ExeDir. %VAR% is replaced only when the variable is set and not
  // empty; otherwise the text stays as it is and the path counts as relative, e.g. the unknown
  // name stays beside the expanded /tmp/base. A lone % stays, and "~/" maps to the home folder.
  EXPECT_EQ(ResolvePath(""), exeDir);
  EXPECT_EQ(ResolvePath("x/y.txt"), exeDir + "x/y.txt");
  EXPECT_EQ(ResolvePath("/abs/y.txt"), "/abs/y.txt");
  EXPECT_EQ(ResolvePath("%PARLOVEX_T%/a"), "/tmp/base/a");
  EXPECT_EQ(ResolvePath("%PARLOVEX_EMPTY%/a"), exeDir + "%PARLOVEX_EMPTY%/a");
  EXPECT_EQ(ResolvePath("%NO_SUCH_VAR_X%%PARLOVEX_T%"), exeDir + "%NO_SUCH_VAR_X%/tmp/base");
  EXPECT_EQ(ResolvePath("50%"), exeDir + "50%");
  EXPECT_EQ(ResolvePath("~/h.txt"), HomeFolder() + "/h.txt");
  ::unsetenv("PARLOVEX_T");
  ::unsetenv("PARLOVEX_EMPTY");
}

TEST(PathHelpers, Table) {
  // AddTrailingBackslash adds "/" only when it is missing and leaves an empty string empty.
  std::string dir = "/a/b";
  AddTrailingBackslash(dir);
  EXPECT_EQ(dir, "/a/b/");
  AddTrailingBackslash(dir);
  EXPECT_EQ(dir, "/a/b/");
  std::string empty;
  AddTrailingBackslash(empty);
  EXPECT_EQ(empty, "");

  // Only the last extension goes, and a dot in a folder name is not taken as one.
  EXPECT_EQ(RemoveFileExt("/a/b.txt"), "/a/b");
  EXPECT_EQ(RemoveFileExt("/a/b.tar.gz"), "/a/b.tar");
  EXPECT_EQ(RemoveFileExt("/a.d/b"), "/a.d/b");
  EXPECT_EQ(RemoveFileExt("name"), "name");

  // ParentFolder cuts one level and always keeps a trailing slash on a non-empty result.
  EXPECT_EQ(ParentFolder("/a/b/"), "/a/");
  EXPECT_EQ(ParentFolder("/a/b.txt"), "/a/");
  EXPECT_EQ(ParentFolder("/a/b/c/"), "/a/b/");
  EXPECT_EQ(ParentFolder("/a/"), "/a/");  // the root is never cut to
  EXPECT_EQ(ParentFolder("/"), "/");
  EXPECT_EQ(ParentFolder(""), "");
}

// ---- Folders -------------------------------------------------------------------------------

TEST(CreateFolder, OneLevelAndPath) {
  TempDir dir;
  ScriptedDialog dialog;
  // An empty path fails without a message: the dialog shows one message in all, the one for the
  // missing parent, which quotes the path after the system text for errno 2. CreateFolder makes
  // one level and succeeds when the folder exists; CreateFolderPath makes every level and accepts
  // a doubled slash.
  EXPECT_FALSE(CreateFolder(""));
  EXPECT_FALSE(CreateFolderPath(""));
  EXPECT_TRUE(CreateFolder(dir.dir() + "one/"));
  EXPECT_TRUE(CreateFolder(dir.dir() + "one/"));   // exists
  EXPECT_FALSE(CreateFolder(dir.dir() + "x/y/"));  // one level only
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_EQ(dialog.Shown()[0], "Error Code 2 - No such file or directory\n'" + dir.dir() + "x/y/'");
  EXPECT_TRUE(CreateFolderPath(dir.dir() + "p/q//r/s"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "p/q/r/s"));
}

TEST(CreateFolder, FileInTheWayIsReportedAndKept) {
  TempDir dir;
  ScriptedDialog dialog;
  const std::string file = dir.write("f", "keep");
  // A file under the name fails with errno 17, and so does a path through it; both are reported
  // and the file's content is kept.
  EXPECT_FALSE(CreateFolder(file));
  EXPECT_FALSE(CreateFolderPath(dir.dir() + "f/sub/"));
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_EQ(dialog.Shown()[0], "Error Code 17 - File exists\n'" + file + "'");
  EXPECT_EQ(dir.read("f"), "keep");
}

TEST(ListFolderFiles, RecursiveFilesWithExtension) {
  TempDir dir;
  dir.write("a/1.xml", "");
  dir.write("a/b/2.XML", "");
  dir.write("a/c.txt", "");
  dir.write("a/.hidden.xml", "");
  dir.write("a/.h/3.xml", "");
  dir.write("a/noext", "");
  TFileNames names = {"kept"};
  const std::vector<std::string> ext = {"xml"};
  // The listing is appended to the existing names, gives paths relative to the folder, matches
  // extensions regardless of case, and leaves out dot names and everything under a hidden folder.
  EXPECT_TRUE(ListFolderFiles(names, dir.dir() + "a", {.Recursive = true, .Extensions = ext}));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "kept");  // appended to
  EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()),
            (std::set<std::string>{"1.xml", "b/2.XML"}));
}

TEST(ListFolderFiles, SortedFoldersAndFiles) {
  TempDir dir;
  dir.write("c.lng", "");
  dir.write("a.lng", "");
  dir.write("B.lng", "");
  dir.write("x.txt", "");
  dir.write("sub/z.lng", "");
  TFileNames names;
  const std::vector<std::string> ext = {"LNG"};
  EXPECT_TRUE(ListFolderFiles(names, dir.dir(), {.Sorted = true, .Extensions = ext}));
  // Sorting is by bytes, so the uppercase name comes first, and the filter "LNG" matches ".lng".
  // With WithFolders a folder is listed with a trailing slash before its contents; with WithFiles
  // false only folders are listed.
  EXPECT_EQ(names, (TFileNames{"B.lng", "a.lng", "c.lng"}));  // C.UTF-8 collation
  names.clear();
  EXPECT_TRUE(
      ListFolderFiles(names, dir.dir(),
                      {.Sorted = true, .Recursive = true, .WithFolders = true, .Extensions = ext}));
  EXPECT_EQ(names, (TFileNames{"B.lng", "a.lng", "c.lng", "sub/", "sub/z.lng"}));
  names.clear();
  EXPECT_TRUE(ListFolderFiles(names, dir.dir(), {.WithFolders = true, .WithFiles = false}));
  EXPECT_EQ(names, TFileNames{"sub/"});
}

TEST(ListFolderFiles, LinkLoopDoesNotHang) {
  TempDir dir;
  dir.write("t/1.xml", "");
  // A link back to its own parent is listed as a folder but not entered, so recursion ends.
  fs::create_directory_symlink(dir.path() / "t", dir.path() / "t/loop");
  TFileNames names;
  EXPECT_TRUE(ListFolderFiles(names, dir.dir() + "t/", {.Recursive = true, .WithFolders = true}));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"1.xml", "loop/"}));
}

// The file layer's listing is TFolder's: the same entries for every caller. Links to folders
// outside are listed but not entered, pipes, dangling links and hidden names are left out.
TEST(ListFolderFiles, ListsWhatTFolderListsUnderTheSameRules) {
  TempDir dir;
  TempDir outside;
  outside.write("e.xml", "");
  dir.write("t/a.xml", "");
  dir.write("t/sub/b.XML", "");
  dir.write("t/sub/.d.xml", "");
  dir.write("t/.h/c.xml", "");
  dir.write("t/sub/deeper/f.xml", "");
  ASSERT_EQ(::mkfifo((dir.dir() + "t/p.xml").c_str(), 0600), 0);
  fs::create_directory_symlink(outside.path(), dir.path() / "t/out");
  fs::create_symlink(dir.path() / "none.xml", dir.path() / "t/gone.xml");
  const std::vector<std::string> ext = {"xml"};
  TFileNames names;
  EXPECT_TRUE(
      ListFolderFiles(names, dir.dir() + "t",
                      {.Sorted = true, .Recursive = true, .WithFolders = true, .Extensions = ext}));
  // Left out: the .xml pipe, the dangling link, the hidden .d.xml and .h/c.xml, and the outside
  // e.xml behind out/.
  const TFileNames expected = {"a.xml",     "out/",        "sub/",
                               "sub/b.XML", "sub/deeper/", "sub/deeper/f.xml"};
  EXPECT_EQ(names, expected);
  // Only path, extensions and sort order are set, so TFolder's defaults must give the recursive,
  // folders-included listing; each entry arrives through OnAddFile in the same order.
  TFolder folder;
  folder.Path = dir.dir() + "t/";
  folder.Extensions = ext;
  folder.SortBy = fsFileName;
  TFileNames listed;
  folder.OnAddFile = [&listed](const std::string& name) { listed.push_back(name); };
  EXPECT_TRUE(folder.Read());
  EXPECT_EQ(listed, expected);
  // Unsorted, files only: the same names in the file system's order.
  names.clear();
  EXPECT_TRUE(ListFolderFiles(names, dir.dir() + "t", {.Recursive = true, .Extensions = ext}));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"a.xml", "sub/b.XML", "sub/deeper/f.xml"}));
}

TEST(ListFolderFiles, MissingFolderIsReported) {
  TempDir dir;
  ScriptedDialog dialog;
  TFileNames names;
  // A missing folder returns false, adds no names, and reports the path with a slash added; a file
  // given as a folder reports errno 20.
  EXPECT_FALSE(ListFolderFiles(names, dir.dir() + "none", {.Recursive = true}));
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_EQ(dialog.Shown()[0],
            "Error Code 2 - No such file or directory\n'" + dir.dir() + "none/'");
  const std::string file = dir.write("file.xml", "");
  EXPECT_FALSE(ListFolderFiles(names, file, {}));
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_EQ(dialog.Shown()[1], "Error Code 20 - Not a directory\n'" + file + "/'");
}

// ---- Copy, delete, rename ------------------------------------------------------------------

TEST(CopyOneFile, CopiesContentModeAndTime) {
  TempDir dir;
  // The source's mode is set to 0640 and its time two days back, and the copy must keep content,
  // mode and time. The copy then replaces a read-only 0444 target, and afterwards no temporary
  // file is left in the folder.
  const std::string source = dir.write("s.txt", std::string(300000, 'x') + "end");
  ::chmod(source.c_str(), 0640);
  fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_TRUE(CopyOneFile(source, dir.dir() + "d.txt", false));
  EXPECT_EQ(dir.read("d.txt"), dir.read("s.txt"));
  EXPECT_EQ(fs::last_write_time(dir.path() / "d.txt"), fs::last_write_time(source));
  EXPECT_EQ(fs::status(dir.path() / "d.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Over an existing read-only file.
  dir.write("ro.txt", "old");
  ::chmod((dir.dir() + "ro.txt").c_str(), 0444);
  ASSERT_TRUE(CopyOneFile(source, dir.dir() + "ro.txt", false));
  EXPECT_EQ(dir.read("ro.txt"), dir.read("s.txt"));
  EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"s.txt", "d.txt", "ro.txt"}));
}

TEST(CopyOneFile, FailIfExistsAsksRetryThenIgnoreAndKeepsTheTarget) {
  TempDir dir;
  const std::string source = dir.write("s.txt", "new");
  const std::string dest = dir.write("d.txt", "old");
  // With fail-if-exists, the first message is answered Retry and fails again; the second is
  // answered Ignore and the call returns false. Both are error messages, and the target keeps
  // "old".
  ScriptedDialog dialog({"&Retry"}, "&Ignore");
  EXPECT_FALSE(CopyOneFile(source, dest, true));
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_EQ(dialog.Answers(), (std::vector<std::string>{"&Retry", "&Ignore"}));
  EXPECT_EQ(dialog.Shown()[0],
            "Error Code 17 - File exists\nDuring copying file \n" + source + "\nto\n" + dest);
  EXPECT_EQ(dialog.ShownMessages()[0].MsgType, mlError);
  EXPECT_EQ(dir.read("d.txt"), "old");
  EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"s.txt", "d.txt"}));
}

TEST(CopyOneFile, FaultsAreReportedWithTheSystemText) {
  TempDir dir;
  dir.write("folder/inside", "");
  const std::string source = dir.write("s.txt", "data");
  struct Case {
    std::string from, to, error;
  };
  const std::vector<Case> cases = {
      {dir.dir() + "missing", dir.dir() + "d", "Error Code 2 - No such file or directory"},
      {dir.dir() + "folder", dir.dir() + "d", "Error Code 21 - Is a directory"},
      {source, dir.dir() + "folder", "Error Code 21 - Is a directory"},
      {source, dir.dir() + "nofolder/d", "Error Code 2 - No such file or directory"},
  };
  // Each case fails with its errno text, followed by "During copying file" and the source; nothing
  // is created in "folder" or in the folder itself.
  for (const Case& c : cases) {
    ScriptedDialog dialog({}, "&Ignore");
    EXPECT_FALSE(CopyOneFile(c.from, c.to, false)) << c.from << " -> " << c.to;
    ASSERT_EQ(dialog.Shown().size(), 1u);
    EXPECT_TRUE(dialog.Shown()[0].starts_with(c.error + "\nDuring copying file \n" + c.from))
        << dialog.Shown()[0];
  }
  EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"s.txt", "folder"}));
  EXPECT_EQ(FolderNames(dir.path() / "folder"), std::set<std::string>{"inside"});
}

TEST(CopyOneFile, WithoutAnAnswerItNeverLoops) {
  TempDir dir;
  // With no dialog handler a failed copy returns false straight away; the previous handler is
  // restored at the end so later tests keep theirs.
  const TMessageDialogHandler previous = SetMessageDialogHandler({});
  EXPECT_FALSE(CopyOneFile(dir.dir() + "missing", dir.dir() + "d", false));
  {
    ScriptedDialog dialog;  // shows, but never answers (a countdown that ran out)
    // A dialog that shows but never answers ends the copy after one message, so a missing answer
    // is not taken as Retry.
    EXPECT_FALSE(CopyOneFile(dir.dir() + "missing", dir.dir() + "d", false));
    EXPECT_EQ(dialog.Shown().size(), 1u);
  }
  SetMessageDialogHandler(previous);
}

TEST(CopyOneFile, FullDiskLeavesTheOldTarget) {
  TempDir dir;
  const std::string source = dir.write("big.bin", std::string(1 << 20, 'b'));
  const std::string dest = dir.write("dest.bin", "old content");
  ScriptedDialog dialog({"&Retry"}, "&Ignore");
  {
    // The limit caps file size at 65536 bytes while in scope, so writing the 1 MiB copy fails with
    // errno 27. After Retry and Ignore the target still holds its old content and no partial file
    // remains.
    const TFileSizeLimit limit(65536);
    EXPECT_FALSE(CopyOneFile(source, dest, false));
  }
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_TRUE(dialog.Shown()[0].starts_with("Error Code 27 - File too large\nDuring copying file"))
      << dialog.Shown()[0];
  EXPECT_EQ(dir.read("dest.bin"), "old content");
  EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"big.bin", "dest.bin"}));
}

TEST(DeleteOneFile, DeletesAndReportsFaults) {
  TempDir dir;
  const std::string file = dir.write("a.txt", "x");
  ::chmod(file.c_str(), 0444);
  // Deleting a read-only file succeeds. These messages offer only OK, so the scripted Retry is
  // never used; deleting a folder fails with errno 21 and keeps what is inside.
  ScriptedDialog dialog({}, "&Retry");  // OK-only messages: Retry is not offered
  EXPECT_TRUE(DeleteOneFile(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(DeleteOneFile(file));
  dir.write("sub/f", "");
  EXPECT_FALSE(DeleteOneFile(dir.dir() + "sub"));
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_EQ(dialog.Shown()[0], "Error Code 2 - No such file or directory\n'" + file + "'");
  EXPECT_EQ(dialog.ShownMessages()[0].Buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(dialog.Shown()[1], "Error Code 21 - Is a directory\n'" + dir.dir() + "sub'");
  EXPECT_TRUE(fs::exists(dir.path() / "sub/f"));
}

TEST(RenameOneFile, ReplacesTheTargetOrAsks) {
  TempDir dir;
  const std::string a = dir.write("a", "A");
  const std::string b = dir.write("b", "B");
  ScriptedDialog dialog({"&Retry"}, "&Ignore");
  // Rename replaces an existing target. A missing source is reported with both paths on separate
  // lines, answered Retry and then Ignore (two messages); renaming onto a folder fails and leaves
  // b as it was.
  EXPECT_TRUE(RenameOneFile(a, b));
  EXPECT_EQ(dir.read("b"), "A");
  EXPECT_FALSE(RenameOneFile(a, b));  // a is gone
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_EQ(dialog.Shown()[0], "Error Code 2 - No such file or directory\n" + a + "\n" + b);
  dir.write("folder/x", "");
  EXPECT_FALSE(RenameOneFile(b, dir.dir() + "folder"));
  EXPECT_EQ(dir.read("b"), "A");
}

TEST(FileOperations, PermissionDeniedLeavesFilesAsTheyWere) {
  TempDir dir;
  const std::string source = dir.write("src/s.txt", "new");
  const std::string dest = dir.write("locked/d.txt", "old");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir.dir() + "src").c_str(), 0755);
  ::chmod(source.c_str(), 0644);
  ::chmod(dest.c_str(), 0644);
  ::chmod((dir.dir() + "locked").c_str(), 0555);
  // Root would get past the 0555 folder, so the checks run without privileges; a negative result
  // means they could not be dropped and the test is skipped, and true from the lambda comes back
  // as 1.
  const int result = RunUnprivileged([&] {
    ScriptedDialog dialog({"&Retry"}, "&Ignore");
    // && stops at the first operation that succeeds, so true together with five messages means all
    // four operations ran and failed.
    const bool all = !CopyOneFile(source, dest, false) && !DeleteOneFile(dest) &&
                     !RenameOneFile(dest, dir.dir() + "locked/e.txt") &&
                     !CreateFolder(dir.dir() + "locked/n");
    const auto shown = dialog.Shown();
    // Copy: Retry (the script's one) then Ignore; delete: OK; rename: Ignore; create: OK.
    return all && shown.size() == 5 &&
           shown[0].starts_with("Error Code 13 - Permission denied\nDuring copying file \n") &&
           shown[2] == "Error Code 13 - Permission denied\n'" + dest + "'" &&
           shown[4] == "Error Code 13 - Permission denied\n'" + dir.dir() + "locked/n'";
  });
  if (result < 0) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dir.read("locked/d.txt"), "old");
  EXPECT_EQ(FolderNames(dir.path() / "locked"), std::set<std::string>{"d.txt"});
}

TEST(FileOperations, ErrorsAndDebugLinesReachTheLog) {
  TempDir dir;
  // Debug level is needed for the operation lines ("Copy file", "Delete file"); an error is logged
  // as its text, a colon and the path; a listing logs how many files it found. StopMainLog comes
  // before the log file is read.
  StartMainLog(dir.dir() + "test.log", "");
  ASSERT_TRUE(MainLog);
  MainLog->SetLoggingLevel(mlDebug);
  {
    ScriptedDialog dialog({}, "&Ignore");
    const std::string source = dir.write("s", "x");
    CopyOneFile(source, dir.dir() + "d", false);
    DeleteOneFile(dir.dir() + "missing");
    TFileNames names;
    ListFolderFiles(names, dir.dir(), {});
  }
  StopMainLog();
  const std::string log = dir.read("test.log");
  EXPECT_NE(log.find("Copy file \"" + dir.dir() + "s\" to \"" + dir.dir() + "d\""),
            std::string::npos);
  EXPECT_NE(log.find("Delete file \"" + dir.dir() + "missing\""), std::string::npos);
  EXPECT_NE(log.find("Error Code 2 - No such file or directory: " + dir.dir() + "missing"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" files found in folder " + dir.dir() + "."), std::string::npos);
}

// ---- Application folders -------------------------------------------------------------------

TEST(AppFolders, MappingFromTheEnvironment) {
  TempDir dir;
  // ComputeAppFolders works only from the TAppFolderSource, so fixed values give fixed folders.
  // Graphics, Sounds and Data sit in the program folder, the Windows-style folders under
  // ~/.wine/drive_c, the app temp folder is TMPDIR plus "_" and the internal name, and settings go
  // under ~/.config/<company>/<name>/.
  TAppFolderSource source;
  source.WorkDir = "/work/cwd";
  source.ExeFileName = dir.dir() + "bin/Parlovex";
  source.HomeDir = "/home/u";
  source.InternalName = "Parlovex";
  source.CompanyName = "Tarvok";
  source.Environment = {{"TMPDIR", "/var/tmp"}, {"PATH", "/bin"}};
  TAppFolders folders = ComputeAppFolders(source);
  EXPECT_EQ(folders.WorkDir, "/work/cwd/");
  EXPECT_EQ(folders.ExeDir, dir.dir() + "bin/");
  EXPECT_EQ(folders.GraphicsDir, dir.dir() + "bin/Graphics/");
  EXPECT_EQ(folders.SoundsDir, dir.dir() + "bin/Sounds/");
  EXPECT_EQ(folders.DataDir, dir.dir() + "bin/Data/");
  EXPECT_EQ(folders.WinDir, "/home/u/.wine/drive_c/windows/");
  EXPECT_EQ(folders.SysDir, "/home/u/.wine/drive_c/windows/system32/");
  EXPECT_EQ(folders.ProgramFilesDir, "/home/u/.wine/drive_c/Program Files/");
  EXPECT_EQ(folders.TempDir, "/var/tmp/");
  EXPECT_EQ(folders.AppTempDir, "/var/tmp/_Parlovex/");
  EXPECT_EQ(folders.UserAppDataDir, "/home/u/.config/");
  EXPECT_EQ(folders.AppDataDir, "/home/u/.config/Tarvok/Parlovex/");
  EXPECT_EQ(folders.MainIniFileName, "/home/u/.config/Tarvok/Parlovex/Parlovex.ini");
  EXPECT_EQ(folders.MainLogFileName, "/home/u/.config/Tarvok/Parlovex/Log/Parlovex.log");
  EXPECT_EQ(folders.EnvironmentVars, source.Environment);

  // TEMP before TMPDIR, APPDATA before XDG_CONFIG_HOME, a portable settings file beside the
  // program, an internal name from the program file.
  dir.write("bin/conv.ini", "");
  // With no internal name set, the program file name without its extension is used, here "conv".
  source.InternalName.clear();
  source.ExeFileName = dir.dir() + "bin/conv.exe";
  source.Environment = {{"TEMP", "/t"}, {"TMPDIR", "/x"}, {"XDG_CONFIG_HOME", "/xdg"}};
  folders = ComputeAppFolders(source);
  EXPECT_EQ(folders.AppTempDir, "/t/_conv/");
  EXPECT_EQ(folders.UserAppDataDir, "/xdg/");
  EXPECT_EQ(folders.MainIniFileName, dir.dir() + "bin/conv.ini");
  EXPECT_EQ(folders.MainLogFileName, dir.dir() + "bin/Log/conv.log");
  // APPDATA, when present, is used for AppDataDir.
  source.Environment.push_back({"APPDATA", "/ad"});
  EXPECT_EQ(ComputeAppFolders(source).AppDataDir, "/ad/Tarvok/conv/");
  // A program file name without a slash takes the working folder as its program folder.
  source.ExeFileName = "noslash";
  EXPECT_EQ(ComputeAppFolders(source).ExeDir, "/work/cwd/");
}

TEST(AppFolders, ProcessFolders) {
  // The process-wide folders match live values, and AppTempDir exists as a real directory (lstat,
  // so not a link) with mode 0700, owned by the effective user.
  const TAppFolders& folders = AppFolders();
  EXPECT_EQ(folders.ExeFileName, ExecutableFileName());
  EXPECT_EQ(folders.WorkDir, CurrentFolder() + "/");
  EXPECT_TRUE(folders.AppDataDir.ends_with("/Tarvok/Parlovex/"));
  struct stat info {};
  ASSERT_EQ(::lstat(AppTempDir().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(EnsurePrivateFolder, CreatesNarrowsOrReplaces) {
  TempDir dir;
  int error = -1;
  // A new folder is created with mode 0700; the path comes back with a trailing slash and error
  // set to 0, and an existing 0777 folder of the same user is narrowed to 0700.
  EXPECT_EQ(EnsurePrivateFolder(dir.dir() + "new/", error), dir.dir() + "new/");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fs::status(dir.path() / "new").permissions(), fs::perms::owner_all);

  fs::create_directory(dir.path() / "wide");
  ::chmod((dir.dir() + "wide").c_str(), 0777);
  EXPECT_EQ(EnsurePrivateFolder(dir.dir() + "wide", error), dir.dir() + "wide/");
  EXPECT_EQ(fs::status(dir.path() / "wide").permissions(), fs::perms::owner_all);

  // A link planted under the name, a file, and a folder of another user: a fresh folder.
  fs::create_directory(dir.path() / "target");
  fs::create_directory_symlink(dir.path() / "target", dir.path() / "link");
  dir.write("file", "");
  std::vector<std::string> planted = {"link", "file"};
  // Only root can give a folder to another user id, so the foreign case runs only then.
  if (::geteuid() == 0) {
    fs::create_directory(dir.path() / "foreign");
    ASSERT_EQ(::chown((dir.dir() + "foreign").c_str(), 65534, 65534), 0);
    planted.push_back("foreign");
  }
  for (const std::string& name : planted) {
    // For each planted name a fresh folder named with the name, a dash and a suffix is made
    // instead, still a real 0700 directory owned by the effective user.
    const std::string used = EnsurePrivateFolder(dir.dir() + name + "/", error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(used.starts_with(dir.dir() + name + "-")) << used;
    struct stat info {};
    ASSERT_EQ(::lstat(used.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
  }
  // A missing parent gives an empty string and errno ENOENT.
  EXPECT_EQ(EnsurePrivateFolder(dir.dir() + "no/such/", error), "");
  EXPECT_EQ(error, ENOENT);
}

TEST(BackupFile, NeverReplacesABackup) {
  test::TempDir dir;
  const std::string file = dir.write("a.txt", "current");
  dir.write("a.txt.bak", "first");
  dir.write("a.txt.bak.1", "second");
  // The backup takes the first free name among .bak, .bak.1, .bak.2 and so on; older backups are
  // kept, and the original stays where it was.
  EXPECT_EQ(BackupFile(file), file + ".bak.2");
  EXPECT_EQ(dir.read("a.txt.bak"), "first");
  EXPECT_EQ(dir.read("a.txt.bak.1"), "second");
  EXPECT_EQ(dir.read("a.txt.bak.2"), "current");
  EXPECT_EQ(dir.read("a.txt"), "current");
}

TEST(RemoveStaleTemporaries, OnlyOwnOldTemporaries) {
  // An own temporary name starts with ".~", then the file name, a dot and a suffix of letters and
  // digits; a dash in the suffix, no suffix, or a missing "." or "~" fails.
  EXPECT_TRUE(IsOwnTemporaryName(".~a.xml.Ab12Z9"));
  EXPECT_FALSE(IsOwnTemporaryName(".a.xml.Ab12Z9"));
  EXPECT_FALSE(IsOwnTemporaryName(".~a.xml.Ab1-Z9"));
  EXPECT_FALSE(IsOwnTemporaryName(".~a.xml"));
  EXPECT_FALSE(IsOwnTemporaryName("~a.xml.Ab12Z9"));
}

}  // namespace
}  // namespace parlovex
