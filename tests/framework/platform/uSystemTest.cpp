/*
 * Exercises the platform helpers: errno messages, the running executable's path, environment
 * lookup and listing, the tick counter, file status queries and the Wine folder lookups. The
 * folder lookups take the environment as a function, so each test supplies its own variables;
 * other tests set up files in a temporary folder and undo the environment and mode changes they
 * make.
 */
#include "framework/platform/uSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "framework/platform/uFileSystem.h"
#include "framework/platform/uWineFolders.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

TEST(System, ErrnoText) {
  EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
  EXPECT_EQ(ErrnoText(ENOSPC), "No space left on device");
  // An errno with no known message still yields non-empty text.
  EXPECT_FALSE(ErrnoText(123456).empty());
}

TEST(System, ExecutableIsTheRealProgramFile) {
  const std::string exe = ExecutableFileName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  EXPECT_TRUE(exe.ends_with("platform_uSystemTest")) << exe;
  // canonical resolves links and dot segments, so equality means the name is already absolute and
  // fully resolved.
  EXPECT_EQ(std::filesystem::canonical(exe).string(), exe);
}

TEST(System, Environment) {
  ::setenv("PARLOVEX_TEST_VAR", "a=b", 1);
  EXPECT_EQ(EnvironmentValue("PARLOVEX_TEST_VAR"), "a=b");
  // found becomes true only if the listing holds the variable with its whole value, "=" included.
  bool found = false;
  for (const auto& [name, value] : EnvironmentStrings())
    if (name == "PARLOVEX_TEST_VAR") found = value == "a=b";  // split at the first "="
  EXPECT_TRUE(found);
  ::unsetenv("PARLOVEX_TEST_VAR");
  // After unsetenv the variable reads as absent, not as an empty string.
  EXPECT_FALSE(EnvironmentVariable("PARLOVEX_TEST_VAR").has_value());
}

TEST(System, TickCountIsMonotonic) {
  const auto first = TickCount();
  EXPECT_LE(first, TickCount());
}

TEST(FileSystem, StatusAttributesAndTimes) {
  test::TempDir dir;
  const std::string file = dir.write("a.txt", "abc");
  TFileStatus status = FileStatus(file);
  EXPECT_EQ(status.Kind, fkFile);
  EXPECT_EQ(status.Size, 3u);
  EXPECT_EQ(FileStatus(dir.dir()).Kind, fkFolder);
  // A missing path does not fail the call; the status carries ENOENT in Error.
  EXPECT_EQ(FileStatus(dir.dir() + "missing").Error, ENOENT);
  EXPECT_TRUE(FileExists(file));
  // FileExists is false for a folder, while FolderExists is true.
  EXPECT_FALSE(FileExists(dir.dir()));
  EXPECT_TRUE(FolderExists(dir.dir()));

  // Mode 0444 has no write bit for anyone, which ReadOnly reports; 0644 gives the owner write
  // back, and Mode then holds exactly those permission bits.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(FileStatus(file).ReadOnly);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  EXPECT_FALSE(FileStatus(file).ReadOnly);
  EXPECT_EQ(FileStatus(file).Mode, 0644u);

  // Access and modification times get the same second plus half a second; GetFileModified must
  // keep the fraction, checked to 1e-8 days, under a millisecond.
  const timespec when[2] = {{1246881600, 500000000}, {1246881600, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), when, 0), 0);
  TDateTime back = 0;
  ASSERT_EQ(GetFileModified(file, back), 0);
  EXPECT_NEAR(back, UnixTimeToLocalDateTime(1246881600.5), 1e-8);
  // Only a leading dot hides a name; a trailing one does not.
  EXPECT_TRUE(IsHiddenName(".x"));
  EXPECT_FALSE(IsHiddenName("x."));
}

TEST(WineFolders, FromEnvironmentOrPrefix) {
  // This environment knows only HOME and USER, so every folder is derived from HOME plus .wine/.
  const auto env = [](const std::string& name) -> std::string {
    if (name == "HOME") return "/home/u";
    if (name == "USER") return "u";
    return {};
  };
  EXPECT_EQ(WinePrefix(env), "/home/u/.wine/");
  EXPECT_EQ(ProgramFilesFolder(env), "/home/u/.wine/drive_c/Program Files/");
  EXPECT_EQ(WindowsFolder(env), "/home/u/.wine/drive_c/windows/");
  EXPECT_EQ(ShellAppDataFolder(env), "");  // the folder does not exist
  // Explicit WINEPREFIX, ProgramFiles and APPDATA are taken as given, each with a trailing slash
  // added; the system folder is built from the prefix.
  const auto set = [](const std::string& name) -> std::string {
    if (name == "WINEPREFIX") return "/w";
    if (name == "ProgramFiles") return "/pf";
    if (name == "APPDATA") return "/ad";
    return {};
  };
  EXPECT_EQ(WinePrefix(set), "/w/");
  EXPECT_EQ(ProgramFilesFolder(set), "/pf/");
  EXPECT_EQ(ShellAppDataFolder(set), "/ad/");
  EXPECT_EQ(WindowsSystemFolder(set), "/w/drive_c/windows/system32/");

  // Here the roaming AppData folder exists under the prefix, found through USERNAME and returned
  // with a trailing slash.
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "drive_c/users/u/AppData/Roaming");
  const auto prefix = [&dir](const std::string& name) -> std::string {
    if (name == "WINEPREFIX") return dir.path().string();
    if (name == "USERNAME") return "u";
    return {};
  };
  EXPECT_EQ(ShellAppDataFolder(prefix), dir.dir() + "drive_c/users/u/AppData/Roaming/");
}

}  // namespace
}  // namespace parlovex
