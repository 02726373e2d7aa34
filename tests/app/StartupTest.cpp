// The window program started as a user starts it: real processes, each test with its own home,
// settings folder and runtime folder (where the single-instance socket lives).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/settings/uDIniFile.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using namespace std::chrono_literals;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A fresh home for the program. Unless it is a first run, the settings folder exists and turns
// off the splash window and the automatic update check, so the window comes up at once.
class ProgramHome {
 public:
  explicit ProgramHome(bool firstRun = false) {
    runtime_ = home_.dir() + "runtime";
    std::filesystem::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    if (!firstRun) {
      home_.write("config/Tarvok/Parlovex/Parlovex.ini",
                  "[Global Options]\nShowSplashScreenWhenApplicationStarts=0\n"
                  "AutomaticallyCheckForUpdate=0\n");
    }
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"APPDATA", "WINEPREFIX", "ProgramFiles", "DISPLAY", "WAYLAND_DISPLAY"})
      env_.remove(QString::fromLatin1(name));
    env_.insert(QStringLiteral("HOME"), Q(home_.dir()));
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(home_.dir() + "config"));
    env_.insert(QStringLiteral("XDG_DATA_HOME"), Q(home_.dir() + "data"));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q(runtime_));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }

  std::string IniFile() const { return home_.dir() + "config/Tarvok/Parlovex/Parlovex.ini"; }
  std::string LogText() const {
    const std::string name = home_.dir() + "config/Tarvok/Parlovex/Log/Parlovex.log";
    return std::filesystem::exists(name) ? home_.read(name) : std::string();
  }
  std::string Home() const { return home_.dir(); }

  std::unique_ptr<QProcess> Start(const QStringList& arguments) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(PARLOVEX_APP_PATH), arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
  }

  // Waits until the log holds the text the given number of times.
  bool WaitForLog(const std::string& text, int count = 1) const {
    const QDeadlineTimer deadline(30s);
    while (!deadline.hasExpired()) {
      int found = 0;
      const std::string log = LogText();
      for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
      if (found >= count) return true;
      QThread::msleep(50);
    }
    return false;
  }

  // Starts the first instance and waits until it listens for other starts.
  std::unique_ptr<QProcess> StartFirst(int startsBefore = 0) const {
    auto first = Start({});
    EXPECT_TRUE(WaitForLog("Reading command line", startsBefore + 1)) << LogText();
    return first;
  }

  // Runs a second start to its end and returns its exit code.
  int RunSecond(const QStringList& arguments, QByteArray* out = nullptr) const {
    auto second = Start(arguments);
    EXPECT_TRUE(second->waitForFinished(30000));
    if (out != nullptr) *out = second->readAllStandardOutput();
    return second->exitCode();
  }

 private:
  test::TempDir home_;
  std::string runtime_;
  QProcessEnvironment env_;
};

std::uint32_t RunCount(const std::string& iniFile) {
  TDIniFile ini(iniFile);
  std::uint32_t count = 0;
  ini.RWNum("Statistics", "RunCount", count, false);
  return count;
}

TEST(Startup, SecondStartHandsItsCommandLineOverAndEndsWithOne) {
  ProgramHome home;
  auto first = home.StartFirst();
  QByteArray out;
  EXPECT_EQ(home.RunSecond({QStringLiteral("-Log=debug")}, &out), 1);
  EXPECT_EQ(out, "Parlovex is already running: the command line was handed over to its window.\n");
  EXPECT_TRUE(home.WaitForLog("-Log=debug")) << home.LogText();
  EXPECT_EQ(first->state(), QProcess::Running);

  EXPECT_EQ(home.RunSecond({QStringLiteral("-Exit")}), 1);
  ASSERT_TRUE(first->waitForFinished(30000));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 0);
  // The normal shutdown saved the settings: statistics, global options and the window's paths.
  TDIniFile ini(home.IniFile());
  EXPECT_EQ(RunCount(home.IniFile()), 1u);
  EXPECT_TRUE(ini.ValueExists("Global Options", "CheckForUpdateDaysPeriod"));
  EXPECT_TRUE(ini.ValueExists("Options", "TargetDir"));
}

TEST(Startup, StatisticsGrowAcrossStarts) {
  ProgramHome home;
  for (int start = 1; start <= 2; ++start) {
    auto first = home.Start({QStringLiteral("-Exit")});
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(RunCount(home.IniFile()), static_cast<std::uint32_t>(start));
  }
  TDIniFile ini(home.IniFile());
  std::uint64_t runTime = 0;
  ini.RWNum("Statistics", "RunTime", runTime, false);
  EXPECT_GT(runTime, 0u);
}

TEST(Startup, SocketLeftByAKilledInstanceDoesNotBlockTheNextStart) {
  ProgramHome home;
  {
    auto first = home.StartFirst();
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(10000));
  }
  auto next = home.StartFirst(1);
  EXPECT_EQ(next->state(), QProcess::Running);
  EXPECT_EQ(home.RunSecond({QStringLiteral("-Exit")}), 1);
  ASSERT_TRUE(next->waitForFinished(30000));
  EXPECT_EQ(next->exitCode(), 0);
}

// A first start: the settings file is missing, whether or not its folder exists (the command
// line may have made it for its log). The start menu shortcut is made, nothing is fetched from
// the web, and -Exit handed over while the first start's Global Options dialog is open closes
// the dialog and the program.
TEST(Startup, FirstRunIsTheMissingSettingsFileAndMinds_Exit) {
  for (const bool folderExists : {false, true}) {
    ProgramHome home(true);
    if (folderExists)
      std::filesystem::create_directories(home.Home() + "config/Tarvok/Parlovex/Log");
    auto first = home.Start({});
    const std::string shortcut = home.Home() + "data/applications/Parlovex.desktop";
    const QDeadlineTimer deadline(30s);
    while (!std::filesystem::exists(shortcut) && !deadline.hasExpired()) QThread::msleep(50);
    EXPECT_TRUE(std::filesystem::exists(shortcut)) << folderExists;
    ASSERT_TRUE(home.WaitForLog("Reading command line")) << home.LogText();
    EXPECT_EQ(home.RunSecond({QStringLiteral("-Exit")}), 1);
    EXPECT_TRUE(first->waitForFinished(30000)) << folderExists;
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(home.IniFile()));
    EXPECT_EQ(home.LogText().find("Download file"), std::string::npos) << home.LogText();
    if (first->state() != QProcess::NotRunning) first->kill();
    first->waitForFinished(10000);
  }
}

TEST(Startup, HelpPrintsTheParametersOnTheTerminalToo) {
  ProgramHome home;
  auto first = home.Start({QStringLiteral("-Help")});
  QByteArray out;
  const QDeadlineTimer deadline(30s);
  while (!out.contains("Exits program") && !deadline.hasExpired()) {
    first->waitForReadyRead(200);
    out += first->readAllStandardOutput();
  }
  EXPECT_TRUE(out.startsWith("Parameter\tDescription\n")) << out.toStdString();
  for (const char* row : {"Log\t\t", "Help\t\tDisplays this help dialog\n",
                          "Minimized\t\tMinimizes application\n", "Exit\t\tExits program\n"})
    EXPECT_TRUE(out.contains(row)) << row << out.toStdString();
  first->kill();
  first->waitForFinished(10000);
}

}  // namespace
}  // namespace parlovex
