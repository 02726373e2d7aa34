/*
 * Tests the desktop-entry side of start-up: building the Exec value from a program and its
 * parameters, creating, testing and deleting Start-menu and desktop launchers, the autostart entry
 * for running at logon, and a real launch through gio. The fixture tests run under a temporary
 * HOME with the XDG variables unset, and a ScopedEnv restores each variable when its test ends.
 * Where desktop-file-validate is installed, the written files are also checked with it, and its
 * output must be empty.
 */
#include "framework/settings/uStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "framework/core/uFileOperations.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

// Sets an environment variable (or unsets it for nullopt) for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied before the change, so the destructor can restore a value that was set
  // or unset the variable if there was none. FName keeps only the pointer, so the name must
  // outlive the object; the callers here pass string literals.
  ScopedEnv(const char* name, std::optional<std::string> value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (FOld) {
      ::setenv(FName, FOld->c_str(), 1);
    } else {
      ::unsetenv(FName);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// A temporary home with no XDG variables set, so the default folders below it are used.
class StartupTest : public ::testing::Test {
 protected:
  // Member order matters: home is built before homeEnv reads its path, and destruction in reverse
  // order restores HOME and the XDG variables before the folder is removed.
  test::TempDir home;
  ScopedEnv homeEnv{"HOME", home.path().string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv configEnv{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv desktopEnv{"XDG_DESKTOP_DIR", std::nullopt};
};

bool Exists(const std::string& fileName) {
  return std::filesystem::exists(fileName);
}

// desktop-file-validate's verdict on a file; nullopt when the tool is not installed.
std::optional<std::string> ValidationErrors(const std::string& fileName) {
  // "command -v" exits non-zero when the tool is missing, which gives nullopt, so callers skip the
  // check instead of failing.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string out = fileName + ".validate";
  const std::string command = "desktop-file-validate '" + fileName + "' >'" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  // A failing run with no output still yields a non-empty text, so it can never compare equal to
  // "".
  if (status != 0 && text.empty()) text = "exit status " + std::to_string(status);
  return text;
}

TEST(DesktopExec, QuotesAndEscapesArguments) {
  struct Case {
    const char* program;
    const char* parameters;
    const char* exec;  // as written after "Exec="
  };
  // The program is always quoted, while parameters are split at whitespace and quoted only when
  // they hold a reserved character such as ";" or a quote. Inside quotes, a quote, "$", "`" or
  // backslash gets a backslash, and every backslash is then doubled, so a quote is written as two
  // backslashes and the quote. "%" is doubled everywhere, also in the parameters.
  const Case cases[] = {
      {"/opt/parlovex/parlovex", "-Minimized", R"("/opt/parlovex/parlovex" -Minimized)"},
      {"/opt/parlovex/parlovex", "", R"("/opt/parlovex/parlovex")"},
      {"/home/a b/parlovex", "  -Minimized  -Exit ", R"("/home/a b/parlovex" -Minimized -Exit)"},
      {R"(/x/"q"/p)", "", R"("/x/\\"q\\"/p")"},
      {R"(/x/back\slash/p)", "", R"("/x/back\\\\slash/p")"},
      {"/x/$HOME/p", "", R"("/x/\\$HOME/p")"},
      {"/x/`id`/p", "", R"("/x/\\`id\\`/p")"},
      {"/x/100%/p", "%f", R"("/x/100%%/p" %%f)"},
      {"/x/it's/p", "a;b it's", R"("/x/it's/p" "a;b" "it's")"},
      {"/x/\xC3\xA9t\xC3\xA9/p", "", "\"/x/\xC3\xA9t\xC3\xA9/p\""},
  };
  for (const Case& c : cases) {
    std::string exec;
    ASSERT_TRUE(DesktopExecValue(c.program, c.parameters, exec)) << c.program;
    EXPECT_EQ(exec, c.exec) << c.program;
  }
  std::string exec;
  // A newline or tab in the program or in the parameters cannot be written on the Exec line, so
  // the call fails.
  EXPECT_FALSE(DesktopExecValue("/x/new\nline", "", exec));
  EXPECT_FALSE(DesktopExecValue("/x/p", "a\tb", exec));
}

TEST_F(StartupTest, StartMenuShortcutIsCreatedTestedAndDeleted) {
  const std::string expected = home.dir() + ".local/share/applications/Parlovex.desktop";
  EXPECT_EQ(ShortcutFileName(spStartMenu), expected);
  // Test reports false before creation and again after deletion, so it follows whether the file is
  // present.
  EXPECT_FALSE(ManageShortcut(spStartMenu, saTest));
  ASSERT_TRUE(ManageShortcut(spStartMenu, saCreate));
  EXPECT_TRUE(ManageShortcut(spStartMenu, saTest));
  const std::string text = home.read(expected);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;  // no byte-order mark
  EXPECT_NE(text.find("\nName=Parlovex\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"" + ExeFileName() + "\"\n"), std::string::npos) << text;
  if (auto errors = ValidationErrors(expected)) {
    EXPECT_EQ(*errors, "");
  }
  EXPECT_TRUE(ManageShortcut(spStartMenu, saDelete));
  EXPECT_FALSE(Exists(expected));
  EXPECT_FALSE(ManageShortcut(spStartMenu, saTest));
  // Deleting what is not there is no failure.
  EXPECT_TRUE(ManageShortcut(spStartMenu, saDelete));
}

TEST_F(StartupTest, XdgDataHomeIsHonoured) {
  test::TempDir data;
  ScopedEnv env("XDG_DATA_HOME", data.path().string());
  ASSERT_TRUE(ManageShortcut(spStartMenu, saCreate));
  EXPECT_TRUE(Exists(data.dir() + "applications/Parlovex.desktop"));
  // A relative value is not a base folder and is ignored.
  ScopedEnv relative("XDG_DATA_HOME", "relative/share");
  // The relative value is in force here, so the file name falls back to the HOME default. At the
  // end of the test, relative is destroyed before env, so the variable unwinds through each
  // earlier value.
  EXPECT_EQ(ShortcutFileName(spStartMenu),
            home.dir() + ".local/share/applications/Parlovex.desktop");
}

TEST_F(StartupTest, DesktopFolderFollowsUserDirs) {
  // With no variable and no user-dirs.dirs, the folder is "Desktop" under HOME; the variable alone
  // moves it. Once a user-dirs.dirs line is written, it wins over the variable, with "$HOME"
  // expanded and a space kept in a quoted path. Each result ends in a slash.
  EXPECT_EQ(DesktopFolder(), home.dir() + "Desktop/");
  ScopedEnv env("XDG_DESKTOP_DIR", home.dir() + "FromEnv");
  EXPECT_EQ(DesktopFolder(), home.dir() + "FromEnv/");
  home.write(".config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
             "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
  EXPECT_EQ(DesktopFolder(), home.dir() + "Plocha/");
  home.write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk top\"\n");
  EXPECT_EQ(DesktopFolder(), "/srv/desk top/");

  home.write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
  ASSERT_TRUE(ManageShortcut(spDesktop, saCreate));
  const std::string file = home.dir() + "Plocha/Parlovex.desktop";
  EXPECT_TRUE(ManageShortcut(spDesktop, saTest));
  // Launchers on a desktop must be executable to start.
  EXPECT_NE(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  EXPECT_TRUE(ManageShortcut(spDesktop, saDelete));
  EXPECT_FALSE(Exists(file));
}

TEST_F(StartupTest, QuickLaunchHasNoCounterpart) {
  EXPECT_FALSE(ManageShortcut(spQuickLaunch, saCreate));
  EXPECT_FALSE(ManageShortcut(spQuickLaunch, saTest));
  EXPECT_FALSE(ManageShortcut(spQuickLaunch, saDelete));
  EXPECT_TRUE(ShortcutFileName(spQuickLaunch).empty());
  // Nothing at all is created under home for the place with no counterpart, not even a folder.
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST_F(StartupTest, RunAtLogonWritesTheAutostartEntry) {
  test::TempDir config;
  ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
  const std::string file = config.dir() + "autostart/Parlovex.desktop";
  EXPECT_EQ(RunAtLogonFileName(), file);
  EXPECT_FALSE(RunAtLogonExists());
  ASSERT_TRUE(SetRunAtLogon());
  EXPECT_TRUE(RunAtLogonExists());
  const std::string text = config.read(file);
  EXPECT_NE(text.find("\nExec=\"" + ExeFileName() + "\" -Minimized\n"), std::string::npos) << text;
  if (auto errors = ValidationErrors(file)) {
    EXPECT_EQ(*errors, "");
  }
  ASSERT_TRUE(SetRunAtLogon(""));  // empty means the default
  EXPECT_NE(config.read(file).find("\" -Minimized\n"), std::string::npos);
  ClearRunAtLogon();
  EXPECT_FALSE(RunAtLogonExists());
  ClearRunAtLogon();  // nothing there: quietly nothing
}

// The launcher's own reading of the Exec line: gio starts the entry, and a program at a path
// full of reserved characters records the arguments it was given.
TEST(DesktopExec, LauncherRunsTheQuotedProgram) {
  if (std::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "gio not installed";
  test::TempDir dir;
  // No "%" in the path: GLib looks the program up before it turns "%%" back into "%", so it
  // refuses such an entry although it follows the format (the parameters carry one instead).
  const std::string folder = dir.dir() + "we ird \"q\" $x `y` back\\slash it's;(&)/";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "rec";
  const std::string out = dir.dir() + "args.txt";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << out << "'\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  TDesktopEntry entry;
  entry.Name = "Recorder";
  entry.Program = program;
  entry.Parameters = "-Minimized 50% a;b";
  const std::string file = dir.dir() + "rec.desktop";
  ASSERT_TRUE(WriteDesktopEntry(file, entry));
  if (auto errors = ValidationErrors(file)) {
    EXPECT_EQ(*errors, "");
  }
  const std::string command = "gio launch '" + file + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string recorded;
  // gio returns once the program has started, not once it has finished, so the file is polled up
  // to 100 times 50 ms apart, about five seconds in all.
  for (int i = 0; i < 100 && recorded.empty(); ++i) {
    std::ifstream in(out);
    recorded.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (recorded.empty()) ::usleep(50000);
  }
  // One line per value: $0 is the program's path with every reserved character intact, and "50%"
  // arrives with its percent sign turned back from "%%".
  EXPECT_EQ(recorded, program + "\n-Minimized\n50%\na;b\n");
}

}  // namespace
}  // namespace parlovex
