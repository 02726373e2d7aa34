// Benchmark of the main window at a large table: what its run costs beside the command line's,
// how responsive its event loop stays while a run goes on, and what Stop leaves behind. It runs
// parlovex-cli convert-dbf-xml on table A into an empty folder, then drives the real window
// (offscreen) through three runs of "Convert Source DBF to Target XML":
//   idle    no run, the timer alone (the machine's own delays);
//   full    table A into an empty target, not stopped: wall and CPU time, peak memory and page
//           faults beside the command line's, the CPU of the window's thread apart from the
//           run's, and the memory each process held before its run;
//   read    table B into that target, Stop pressed half way through reading the table;
//   write   table B again, Stop pressed half way through writing the files.
// A timer ticking every 50 ms records the longest gap between its ticks during each run. After
// each stopped run every target file must be the old one (same size and 64-bit hash: the
// benchmark keeps no copy of the files) or a complete new one (well-formed XML, checked with
// xmllint), no temporary may be left, and the message list must say "Run stopped by the user.".
//
//   parlovex-window-stop TABLE_A TABLE_B WORK_DIR [PARLOVEX_CLI]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/uMain.h"
#include "framework/platform/uSystem.h"
#include "framework/settings/uDIniFile.h"

namespace {

namespace fs = std::filesystem;
using parlovex::TfMain;

// What tells a file's content from another's without holding it: its size and FNV-1a hash.
struct TFileSum {
  std::uintmax_t Size = 0;
  std::uint64_t Hash = 0;
  bool operator==(const TFileSum&) const = default;
};

TFileSum FileSum(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 16);
  TFileSum sum;
  sum.Hash = 14695981039346656037ULL;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < n; ++i) {
      sum.Hash ^= static_cast<unsigned char>(block[i]);
      sum.Hash *= 1099511628211ULL;
    }
    sum.Size += n;
  }
  return sum;
}

// The run's files below dir; the run journal (.parlovex/) is no output of the run's own.
std::map<std::string, TFileSum> Files(const fs::path& dir) {
  std::map<std::string, TFileSum> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && it->path().filename() == ".parlovex") {
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      files[fs::relative(it->path(), dir).string()] = FileSum(it->path());
    }
  }
  return files;
}

// Wall and CPU seconds, peak memory (MiB) and page faults (thousands) of one run.
struct TCost {
  double Seconds = 0;
  double CpuSeconds = 0;
  double PeakMiB = 0;
  double FaultsK = 0;
};

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The command line's convert-dbf-xml of table into target, as a child process (settings in
// appData).
TCost RunCommandLine(const std::string& cli, const std::string& table, const std::string& target,
                     const std::string& appData) {
  TCost cost;
  QElapsedTimer clock;
  clock.start();
  const pid_t child = fork();
  if (child == 0) {
    // Its settings apart from the window's.
    ::setenv("APPDATA", appData.c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execl(cli.c_str(), cli.c_str(), "convert-dbf-xml", "--dbf", table.c_str(), "--target",
          target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "%s convert-dbf-xml failed\n", cli.c_str());
    std::exit(2);
  }
  cost.Seconds = static_cast<double>(clock.elapsed()) / 1000;
  cost.CpuSeconds = CpuSeconds(usage);
  cost.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
  cost.FaultsK = static_cast<double>(usage.ru_minflt + usage.ru_majflt) / 1000;
  return cost;
}

// The command line's peak resident memory in MiB when it runs nothing (--version): what it holds
// before a run, as the window's resident memory before its run.
double CommandLineAtRestMiB(const std::string& cli) {
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execl(cli.c_str(), cli.c_str(), "--version", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// This process's peak resident memory in MiB since the last ResetPeakMemory (VmHWM).
double PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// Starts the peak over from the memory held now (Linux: "5" into clear_refs).
void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// True when xmllint finds every file well-formed (checked in batches).
bool WellFormed(const fs::path& dir, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); i += 400) {
    std::string command = "cd '" + dir.string() + "' && xmllint --noout";
    for (std::size_t j = i; j < std::min(names.size(), i + 400); ++j)
      command += " '" + names[j] + "'";
    if (std::system(command.c_str()) != 0) return false;
  }
  return true;
}

struct TRunFigures {
  double Seconds = 0;
  qint64 WorstGapMs = 0;
  qint64 Ticks = 0;
  qint64 GapsOver100Ms = 0;
  qint64 GapsOver250Ms = 0;
  double StopToEndSeconds = -1;
  int ProgressUpdates = 0;

  // One tick of the 50 ms timer, gap milliseconds after the one before.
  void CountTick(qint64 gap) {
    WorstGapMs = std::max(WorstGapMs, gap);
    GapsOver100Ms += gap > 100 ? 1 : 0;
    GapsOver250Ms += gap > 250 ? 1 : 0;
    ++Ticks;
  }
};

// Runs the DBF to XML conversion of table into target from the menu, pressing Stop once the
// progress shows stopPhase at half way (empty: never).
TRunFigures Run(TfMain& window, const std::string& table, const std::string& target,
                const QString& stopPhase) {
  window.EditSourceDBF->setText(QString::fromStdString(table));
  window.EditTargetXML->setText(QString::fromStdString(target));
  TRunFigures figures;
  QElapsedTimer clock, sinceTick, sinceStop;
  QString lastLabel;
  bool stopped = false;
  QTimer ticker;
  ticker.setInterval(50);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 gap = sinceTick.restart();
    figures.CountTick(gap);
    // Where the long waits fall tells the window's own work (start, end, a burst of messages)
    // from the machine's load.
    if (gap > 250)
      std::printf("       gap of %lld ms at %.1f s, progress \"%s\"\n", static_cast<long long>(gap),
                  static_cast<double>(clock.elapsed()) / 1000,
                  window.ProgressLabel->text().toUtf8().constData());
    const QString label = window.ProgressLabel->text();
    if (label != lastLabel) {
      lastLabel = label;
      ++figures.ProgressUpdates;
    }
    if (!stopped && !stopPhase.isEmpty() && label.startsWith(stopPhase) &&
        window.ProgressBar->value() >= 500) {
      stopped = true;
      sinceStop.start();
      window.ButtonStop->click();
    }
  });
  QSignalSpy finished(&window, &TfMain::RunFinished);
  if (!window.StartDBFXML1->isEnabled()) {
    std::cerr << "the run command is disabled\n";
    std::exit(2);
  }
  clock.start();
  sinceTick.start();
  ticker.start();
  window.StartDBFXML1->trigger();
  while (finished.count() == 0) finished.wait(600000);
  ticker.stop();
  figures.Seconds = static_cast<double>(clock.elapsed()) / 1000;
  if (stopped) figures.StopToEndSeconds = static_cast<double>(sinceStop.elapsed()) / 1000;
  return figures;
}

void Print(const char* name, const TRunFigures& f) {
  std::printf(
      "%-6s %8.1f s  worst gap %5lld ms  ticks %6lld (%lld over 100 ms, %lld over 250 ms)"
      "  progress labels seen %5d",
      name, f.Seconds, static_cast<long long>(f.WorstGapMs), static_cast<long long>(f.Ticks),
      static_cast<long long>(f.GapsOver100Ms), static_cast<long long>(f.GapsOver250Ms),
      f.ProgressUpdates);
  if (f.StopToEndSeconds >= 0) std::printf("  stop to end %.2f s", f.StopToEndSeconds);
  std::printf("\n");
  std::fflush(stdout);
}

// Every file is the old one or a complete new one; nothing is missing, no temporary is left.
bool CheckStoppedTarget(const fs::path& target, const std::map<std::string, TFileSum>& before,
                        const char* name) {
  const auto after = Files(target);
  std::size_t same = 0, changed = 0, missing = 0, strange = 0;
  std::vector<std::string> changedNames;
  for (const auto& [file, content] : before) {
    const auto it = after.find(file);
    if (it == after.end()) {
      ++missing;
    } else if (it->second == content) {
      ++same;
    } else {
      ++changed;
      changedNames.push_back(file);
      if (it->second.Size < content.Size) ++strange;  // a rewrite only adds messages
    }
  }
  std::size_t temporaries = 0, created = 0;
  for (const auto& [file, content] : after) {
    const std::string leaf = fs::path(file).filename().string();
    if (leaf.starts_with(".~") || leaf == ".parlovex.lock") ++temporaries;
    if (!before.contains(file)) {
      ++created;
      changedNames.push_back(file);
    }
  }
  const bool wellFormed = WellFormed(target, changedNames);
  std::printf(
      "%-6s files: %zu old, %zu rewritten, %zu new, %zu missing, %zu shorter, %zu left "
      "over; rewritten and new files well-formed: %s\n",
      name, same, changed, created, missing, strange, temporaries, wellFormed ? "yes" : "NO");
  return missing == 0 && strange == 0 && temporaries == 0 && wellFormed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace parlovex;
  // As the program's main does.
  ShareHeapWithAllThreads();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: parlovex-window-stop TABLE_A TABLE_B WORK_DIR [PARLOVEX_CLI]\n");
    return 2;
  }
  const std::string tableA = fs::absolute(argv[1]).string();
  const std::string tableB = fs::absolute(argv[2]).string();
  const fs::path work = fs::absolute(argv[3]);
  const fs::path target = work / "target";
  fs::remove_all(target);
  fs::create_directories(target);
  // The command line first, on the same table into a folder of its own, removed after.
  std::optional<TCost> commandLine;
  double commandLineAtRest = 0;
  if (argc == 5) {
    commandLineAtRest = CommandLineAtRestMiB(fs::absolute(argv[4]).string());
    const fs::path cliTarget = work / "cli-target";
    fs::remove_all(cliTarget);
    fs::create_directories(cliTarget);
    commandLine = RunCommandLine(fs::absolute(argv[4]).string(), tableA, cliTarget.string() + "/",
                                 (work / "cli-appdata").string());
    fs::remove_all(cliTarget);
  }
  QApplication app(argc, argv);
  StartMainIni((work / "Parlovex.ini").string());
  bool ok = true;
  {
    TfMain window;
    window.show();
    const std::string targetDir = target.string() + "/";

    {
      // The same timer with no run going: what the machine itself allows.
      TRunFigures idle;
      QElapsedTimer clock, sinceTick;
      QTimer ticker;
      ticker.setInterval(50);
      QObject::connect(&ticker, &QTimer::timeout, [&] { idle.CountTick(sinceTick.restart()); });
      clock.start();
      sinceTick.start();
      ticker.start();
      while (clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
      idle.Seconds = static_cast<double>(clock.elapsed()) / 1000;
      Print("idle", idle);
    }
    ResetPeakMemory();
    const double windowAtRest = PeakMemoryMiB();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double windowThreadBefore = ThreadCpuSeconds();
    const TRunFigures full = Run(window, tableA, targetDir, {});
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double windowThread = ThreadCpuSeconds() - windowThreadBefore;
    const TCost windowCost{full.Seconds, CpuSeconds(after) - CpuSeconds(before), PeakMemoryMiB(),
                           static_cast<double>(after.ru_minflt + after.ru_majflt -
                                               before.ru_minflt - before.ru_majflt) /
                               1000};
    Print("full", full);
    std::printf("\n%-22s %8s %8s %9s %8s\n", "convert-dbf-xml", "wall s", "CPU s", "peak MiB",
                "faults k");
    if (commandLine)
      std::printf("%-22s %8.2f %8.2f %9.1f %8.1f\n", "command line", commandLine->Seconds,
                  commandLine->CpuSeconds, commandLine->PeakMiB, commandLine->FaultsK);
    std::printf(
        "%-22s %8.2f %8.2f %9.1f %8.1f  (CPU of the window's thread %.2f s, of the others "
        "%.2f s)\n",
        "window", windowCost.Seconds, windowCost.CpuSeconds, windowCost.PeakMiB, windowCost.FaultsK,
        windowThread, windowCost.CpuSeconds - windowThread);
    if (commandLine)
      std::printf("%-22s %8.2f %8.2f %9.2f %8.2f\n", "window / command line",
                  windowCost.Seconds / commandLine->Seconds,
                  windowCost.CpuSeconds / commandLine->CpuSeconds,
                  windowCost.PeakMiB / commandLine->PeakMiB,
                  windowCost.FaultsK / commandLine->FaultsK);
    // The window's libraries (Qt) are resident before its run begins; what each run grows by
    // compares the runs' own memory.
    std::printf("resident before the run: window %.1f MiB", windowAtRest);
    if (commandLine)
      std::printf(
          ", command line %.1f MiB (its --version); the run's growth: window %.1f MiB, "
          "command line %.1f MiB (%.2f)",
          commandLineAtRest, windowCost.PeakMiB - windowAtRest,
          commandLine->PeakMiB - commandLineAtRest,
          (windowCost.PeakMiB - windowAtRest) / (commandLine->PeakMiB - commandLineAtRest));
    std::printf("\n\n");
    std::fflush(stdout);
    const auto old = Files(target);
    std::printf("full   %zu files written\n", old.size());

    auto stopped = [&](const char* name) {
      const bool said =
          window.Memo->toPlainText().contains(QStringLiteral("Run stopped by the user."));
      std::printf("%-6s list says \"Run stopped by the user.\": %s\n", name, said ? "yes" : "NO");
      return said;
    };
    window.Memo->clear();
    Print("read", Run(window, tableB, targetDir, QStringLiteral("Reading table")));
    ok = stopped("read") && CheckStoppedTarget(target, old, "read") && ok;

    window.Memo->clear();
    Print("write", Run(window, tableB, targetDir, QStringLiteral("Writing files")));
    ok = stopped("write") && CheckStoppedTarget(target, old, "write") && ok;
  }
  StopMainIni();
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
