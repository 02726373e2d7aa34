// Benchmark of the main window at a large table: how responsive its event loop stays while a run
// goes on, and what Stop leaves behind. It drives the real window (offscreen) through three runs
// of "Convert Source DBF to Target XML":
//   idle    no run, the timer alone (the machine's own delays);
//   full    table A into an empty target, not stopped;
//   read    table B into that target, Stop pressed half way through reading the table;
//   write   table B again, Stop pressed half way through writing the files.
// A timer ticking every 50 ms records the longest gap between its ticks during each run. After
// each stopped run every target file must be the old one byte for byte or a complete new one
// (well-formed XML, checked with xmllint), no temporary may be left, and the message list must
// say "Run stopped by the user.".
//
//   parlovex-window-stop TABLE_A TABLE_B WORK_DIR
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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/uMain.h"
#include "framework/settings/uDIniFile.h"

namespace {

namespace fs = std::filesystem;
using parlovex::TfMain;

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = FileText(entry.path());
  return files;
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
bool CheckStoppedTarget(const fs::path& target, const std::map<std::string, std::string>& before,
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
      if (it->second.size() < content.size()) ++strange;  // a rewrite only adds messages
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
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc != 4) {
    std::fprintf(stderr, "usage: parlovex-window-stop TABLE_A TABLE_B WORK_DIR\n");
    return 2;
  }
  const std::string tableA = fs::absolute(argv[1]).string();
  const std::string tableB = fs::absolute(argv[2]).string();
  const fs::path work = fs::absolute(argv[3]);
  const fs::path target = work / "target";
  fs::remove_all(target);
  fs::create_directories(target);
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
    Print("full", Run(window, tableA, targetDir, {}));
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
