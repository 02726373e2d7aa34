// parlovex-cli on long runs: the progress line on a terminal (a pseudo-terminal here) and its
// absence elsewhere, SIGINT and SIGTERM stopping a run (exit 130 and 143, every target file old
// or new, no temporary), --no-wait, and two runs at once on one target losing nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/uTargetLock.h"
#include "history/models/uRunMessage.h"
#include "history/runs/uRuns.h"
#include "support/CliRun.h"
#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string& kCli = CliProgram();

using TTree = std::map<std::string, std::string>;

std::vector<IcqMessage> Rows(int Count, const std::string& Salt) {
  std::vector<IcqMessage> rows;
  for (int i = 0; i < Count; ++i) {
    IcqMessage m;
    m.UserId = std::to_string(100 + i % 5);
    m.FolderId = i % 2 == 0 ? 4 : 5;
    const int month = 1 + i / 5 % 12;
    m.Time = "2004" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "1" +
             std::to_string(i % 10) + "1" + std::to_string(i % 10) + ":" +
             std::to_string(10 + i % 50) + ":" + std::to_string(10 + i / 60 % 50) + ".000";
    m.Text = Salt + " message " + std::to_string(i);
    rows.push_back(std::move(m));
  }
  return rows;
}

// A child process running parlovex-cli.
struct TChild {
  pid_t Pid = -1;
  int Master = -1;  // the pseudo-terminal's master side, or -1

  // Waits for the end: the exit code, or 128 + the signal that ended it (as a shell says).
  int Wait() const {
    int status = 0;
    while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

class LongRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCli)) GTEST_SKIP() << "parlovex-cli not built: " << kCli;
    fs::create_directories(dir.path() / "appdata");
    SetRunMessageSink([](TDateTime, TMessageLevel, const std::string&) {});
  }
  void TearDown() override { SetRunMessageSink({}); }

  std::string Path(const std::string& Rel) const { return dir.dir() + Rel; }

  // Starts the program with standard output into Out and standard error into Err (files below
  // the test folder, emptied before it starts); with Terminal, standard error (and input) is a
  // new pseudo-terminal, and standard output too when Out is empty.
  TChild Start(const std::vector<std::string>& Args, const std::string& Out, const std::string& Err,
               bool Terminal = false) {
    std::vector<std::string> argv{kCli};
    argv.insert(argv.end(), Args.begin(), Args.end());
    const std::string appdata = Path("appdata");
    // Opened here, so that nobody reads a file of an earlier child while this one starts.
    const int outHandle =
        Out.empty() ? -1
                    : ::open(Path(Out).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errHandle =
        Terminal ? -1 : ::open(Path(Err).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    TChild child;
    if (Terminal) {
      winsize size{};
      size.ws_col = 120;
      size.ws_row = 24;
      child.Pid = ::forkpty(&child.Master, nullptr, nullptr, &size);
    } else {
      child.Pid = ::fork();
    }
    if (child.Pid == 0) {
      ::setenv("APPDATA", appdata.c_str(), 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::setenv("USERNAME", "tester", 1);
      if (outHandle >= 0) ::dup2(outHandle, STDOUT_FILENO);
      if (errHandle >= 0) ::dup2(errHandle, STDERR_FILENO);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    if (outHandle >= 0) ::close(outHandle);
    if (errHandle >= 0) ::close(errHandle);
    return child;
  }

  // Everything the child writes to its terminal until it ends.
  static std::string ReadTerminal(const TChild& Child) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(Child.Master, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // EIO: the child's side is closed
    }
    ::close(Child.Master);
    return text;
  }

  // Waits until the file below the test folder holds Text; false after a few seconds.
  bool WaitForText(const std::string& Rel, const std::string& Text) const {
    for (int i = 0; i < 400; ++i) {
      if (ReadAll(Path(Rel)).find(Text) != std::string::npos) return true;
      std::this_thread::sleep_for(25ms);
    }
    return false;
  }

  // An XML tree (the conversion of a table of Count rows) at Rel + "/7/".
  void XmlTree(const std::string& Rel, int Count, const std::string& Salt) {
    fs::create_directories(dir.path() / "tables" / Rel);
    TRunContext context;
    context.Paths.DBFSource =
        WriteIcqMessageTable(Path("tables/" + Rel + "/Messages7.dbf"), Rows(Count, Salt));
    context.Paths.TargetDir = Path(Rel + "/");
    ConvertTableToXml(context);
  }
  void QipFolder(const std::string& Rel, int Count, const std::string& Salt) {
    fs::create_directories(dir.path() / "tables" / Rel);
    TRunContext context;
    context.Paths.DBFSource =
        WriteIcqMessageTable(Path("tables/" + Rel + "/Messages7.dbf"), Rows(Count, Salt));
    context.Paths.TargetDirTXT = Path(Rel + "/");
    context.Paths.UserName = "Me";
    ConvertTableToQip(context);
  }

  TempDir dir;
};

// ---------------------------------------------------------------- the progress line

struct TLineCase {
  std::vector<std::string> Options;
  bool Terminal;
  bool Line;  // a progress line is drawn on standard error
};

TEST_F(LongRunTest, TheProgressLineIsDrawnOnATerminalAndErasedAtTheEnd) {
  XmlTree("src", 300, "new");
  XmlTree("dst", 100, "new");
  const std::vector<TLineCase> cases{
      {{}, true, true},           {{"--no-progress"}, true, false},
      {{"--quiet"}, true, false}, {{"--quiet", "--progress"}, true, true},
      {{}, false, false},         {{"--progress"}, false, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TLineCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    fs::remove_all(dir.path() / "t");
    fs::copy(dir.path() / "dst", dir.path() / "t", fs::copy_options::recursive);
    std::vector<std::string> args{"merge-xml", "--source", Path("src/7"), "--target", Path("t/7")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TChild child = Start(args, "out.txt", "err.txt", c.Terminal);
    const std::string terminal = c.Terminal ? ReadTerminal(child) : "";
    ASSERT_EQ(child.Wait(), 0);
    std::string err = c.Terminal ? terminal : ReadAll(Path("err.txt"));
    // The closing summary comes last, after the progress line was erased.
    if (const std::size_t summary = err.rfind("merge-xml: "); summary != std::string::npos)
      err.erase(summary);
    const std::string out = ReadAll(Path("out.txt"));
    // The run messages stay clean either way.
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    if (!c.Line) {
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_NE(err.find("\r\x1b[KMerging  0%  0/"), std::string::npos) << err;
    EXPECT_NE(err.find("\r\x1b[KWriting files  "), std::string::npos) << err;
    EXPECT_NE(err.find("files"), std::string::npos) << err;
    // Erased at the end: nothing follows the last erase.
    const std::size_t last = err.rfind("\r\x1b[K");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(err.substr(last), "\r\x1b[K") << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  }
}

// ---------------------------------------------------------------- stopping

struct TSignalCase {
  int Signal;
  int Code;
};

TEST_F(LongRunTest, ASignalStopsARunWaitingForItsTarget) {
  QipFolder("src", 200, "new");
  QipFolder("dst", 50, "old");
  const TTree before = test::FilesBelow(dir.path() / "dst");
  for (const TSignalCase c : {TSignalCase{SIGINT, 130}, TSignalCase{SIGTERM, 143}}) {
    SCOPED_TRACE("signal " + std::to_string(c.Signal));
    TTargetLock other;
    ASSERT_EQ(other.TryLock(Path("dst/")), tlHeld);
    // The run messages go to the terminal too, where each line arrives as it is printed.
    const TChild child =
        Start({"merge-qip", "--no-progress", "--source", Path("src"), "--target", Path("dst")}, "",
              "", true);
    std::string seen;
    const std::string waiting =
        "Information\tWaiting for another run on '" + Path("dst/") + "' to finish...";
    char buffer[4096];
    while (seen.find(waiting) == std::string::npos) {
      const ssize_t n = ::read(child.Master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_NE(seen.find(waiting), std::string::npos) << seen;
    ::kill(child.Pid, c.Signal);
    seen += ReadTerminal(child);
    EXPECT_EQ(child.Wait(), c.Code);
    EXPECT_NE(seen.find("\tWarning\tRun stopped by the user.\r\n"), std::string::npos) << seen;
    other.Release();
    EXPECT_EQ(test::FilesBelow(dir.path() / "dst"), before);
  }
}

TEST_F(LongRunTest, ASignalDuringARunLeavesEveryFileOldOrNewAndNoTemporary) {
  XmlTree("src", 6000, "new");
  XmlTree("dst", 1500, "old");
  const TTree before = test::FilesBelow(dir.path() / "dst");
  fs::copy(dir.path() / "dst", dir.path() / "ref", fs::copy_options::recursive);
  ASSERT_EQ(Start({"merge-xml", "--source", Path("src/7"), "--target", Path("ref/7")}, "out.txt",
                  "err.txt")
                .Wait(),
            0);
  const TTree after = test::FilesBelow(dir.path() / "ref");

  struct TCase {
    int Signal;
    const char* WaitFor;  // what standard error shows before the signal is sent
    bool Twice;           // a second signal right after the first ends the program at once
  };
  const std::vector<TCase> cases{{SIGINT, "Merging", false},
                                 {SIGTERM, "Writing files", false},
                                 {SIGINT, "Writing files", false},
                                 {SIGINT, "Merging", true}};
  int stoppedRuns = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.WaitFor) + " signal " + std::to_string(c.Signal) +
                 (c.Twice ? " twice" : ""));
    fs::remove_all(dir.path() / "dst");
    fs::create_directories(dir.path() / "dst");
    for (const auto& [name, bytes] : before) {
      fs::create_directories((dir.path() / "dst" / name).parent_path());
      std::ofstream(dir.path() / "dst" / name, std::ios::binary) << bytes;
    }
    const TChild child =
        Start({"merge-xml", "--progress", "--source", Path("src/7"), "--target", Path("dst/7")},
              "out.txt", "err.txt");
    WaitForText("err.txt", c.WaitFor);
    ::kill(child.Pid, c.Signal);
    if (c.Twice) ::kill(child.Pid, c.Signal);
    const int code = child.Wait();
    EXPECT_EQ(code, 128 + c.Signal);
    const std::string out = ReadAll(Path("out.txt"));
    const bool finished = out.find("\tInformation\tDone\n") != std::string::npos;
    const bool stopped = out.find("\tWarning\tRun stopped by the user.\n") != std::string::npos;
    if (!c.Twice) {
      EXPECT_NE(finished, stopped) << out;
    }
    if (stopped) ++stoppedRuns;
    const TTree target = test::FilesBelow(dir.path() / "dst");
    for (const auto& [name, bytes] : target) {
      const std::string leaf = fs::path(name).filename().string();
      // A program ended at once by the second signal may leave the temporary file of the write
      // it was in, and its lock file (the lock itself ends with the process, so the next run
      // takes it); the target itself is whole.
      if (c.Twice && (leaf.starts_with(".~") || leaf == ".parlovex.lock")) continue;
      EXPECT_NE(leaf.front(), '.') << name << " left behind";
      const auto was = before.find(name);
      const auto will = after.find(name);
      EXPECT_TRUE((was != before.end() && was->second == bytes) ||
                  (will != after.end() && will->second == bytes))
          << name << " is neither its old nor its new content";
    }
    for (const auto& [name, bytes] : before) EXPECT_TRUE(target.contains(name)) << name;
  }
  // A signal at the start of the merge (thousands of files to go) comes well before its end.
  EXPECT_GE(stoppedRuns, 1);
}

// A run killed at once (SIGKILL: nothing of the program runs any more) at different moments
// of writing: every target file is whole, old or new, and nothing else is left but temporary
// files; the next run removes those and ends with the target of an uninterrupted run.
TEST_F(LongRunTest, AKilledRunLeavesEveryFileOldOrNewAndTheNextRunEndsIt) {
  struct TCase {
    const char* Run;
    const char* WaitFor;  // what standard error shows before the kill
    int DelayMs;          // then this long
  };
  const std::vector<TCase> cases{{"merge-xml", "Writing files", 0},
                                 {"merge-xml", "Writing files", 40},
                                 {"merge-xml", "Writing files", 150},
                                 {"merge-qip", "Writing files", 0},
                                 {"merge-qip", "Writing files", 40}};
  XmlTree("xsrc", 6000, "new");
  XmlTree("xdst", 1500, "old");
  QipFolder("qsrc", 6000, "new");
  QipFolder("qdst", 1500, "old");
  std::map<std::string, std::pair<TTree, TTree>> trees;  // per run: before and after
  int killedRuns = 0;
  for (const std::string run : {"merge-xml", "merge-qip"}) {
    const bool xml = run == "merge-xml";
    const std::string dst = xml ? "xdst" : "qdst";
    fs::copy(dir.path() / dst, dir.path() / ("ref-" + run), fs::copy_options::recursive);
    std::vector<std::string> args{run, "--source", Path(xml ? "xsrc/7" : "qsrc"), "--target",
                                  Path("ref-" + run + (xml ? "/7" : ""))};
    if (!xml) args.insert(args.end(), {"--user-name", "Me"});
    ASSERT_EQ(Start(args, "out.txt", "err.txt").Wait(), 0) << ReadAll(Path("out.txt"));
    trees[run] = {test::FilesBelow(dir.path() / dst),
                  test::FilesBelow(dir.path() / ("ref-" + run))};
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Run) + " killed " + std::to_string(c.DelayMs) + " ms after " +
                 c.WaitFor);
    const bool xml = std::string(c.Run) == "merge-xml";
    const auto& [before, after] = trees[c.Run];
    fs::remove_all(dir.path() / "dst");
    for (const auto& [name, bytes] : before) {
      fs::create_directories((dir.path() / "dst" / name).parent_path());
      std::ofstream(dir.path() / "dst" / name, std::ios::binary) << bytes;
    }
    std::vector<std::string> args{c.Run,      "--progress",
                                  "--source", Path(xml ? "xsrc/7" : "qsrc"),
                                  "--target", Path(xml ? "dst/7" : "dst")};
    if (!xml) args.insert(args.end(), {"--user-name", "Me"});
    const TChild child = Start(args, "out.txt", "err.txt");
    WaitForText("err.txt", c.WaitFor);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.DelayMs));
    ::kill(child.Pid, SIGKILL);
    // On a quick machine a late kill can find the run already ended; that is no failure, but
    // the early kills must land.
    const int code = child.Wait();
    EXPECT_TRUE(code == 128 + SIGKILL || (code == 0 && c.DelayMs > 0)) << code;
    if (code == 128 + SIGKILL) ++killedRuns;
    const TTree target = test::FilesBelow(dir.path() / "dst");
    for (const auto& [name, bytes] : target) {
      // A temporary file, or the lock file of the run: no history, the next run deals with them.
      if (fs::path(name).filename().string().starts_with(".")) continue;
      const auto was = before.find(name);
      const auto will = after.find(name);
      EXPECT_TRUE((was != before.end() && was->second == bytes) ||
                  (will != after.end() && will->second == bytes))
          << name << " is neither its old nor its new content";
    }
    for (const auto& [name, bytes] : before) EXPECT_TRUE(target.contains(name)) << name;
    // The next run ends the work: the target of the uninterrupted run, no temporary file.
    args.erase(args.begin() + 1);
    EXPECT_EQ(Start(args, "out.txt", "err.txt").Wait(), 0) << ReadAll(Path("out.txt"));
    EXPECT_TRUE(test::FilesBelow(dir.path() / "dst") == after);
  }
  EXPECT_GE(killedRuns, 2);
}

// ---------------------------------------------------------------- one run per target

TEST_F(LongRunTest, NoWaitFailsAtOnceWhenTheTargetIsBusy) {
  QipFolder("src", 20, "new");
  QipFolder("dst", 5, "old");
  const TTree before = test::FilesBelow(dir.path() / "dst");
  TTargetLock other;
  ASSERT_EQ(other.TryLock(Path("dst/")), tlHeld);
  const TChild child =
      Start({"merge-qip", "--no-wait", "--source", Path("src"), "--target", Path("dst")}, "out.txt",
            "err.txt");
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_NE(
      ReadAll(Path("out.txt")).find("\tError\tAnother run is writing to '" + Path("dst/") + "'.\n"),
      std::string::npos);
  EXPECT_EQ(ReadAll(Path("err.txt")), "parlovex-cli: another run is writing to '" + Path("dst/") +
                                          "'; nothing was done (--no-wait).\n");
  other.Release();
  EXPECT_EQ(test::FilesBelow(dir.path() / "dst"), before);
}

// Every message text of both sources ("a message N", "b message N") must be in the target.
TEST_F(LongRunTest, TwoRunsAtOnceOnOneTargetLoseNoMessage) {
  constexpr int kCount = 1500;
  struct TCase {
    const char* Command;
    bool Xml;
  };
  for (const TCase c : {TCase{"merge-xml", true}, TCase{"merge-qip", false}}) {
    SCOPED_TRACE(c.Command);
    fs::remove_all(dir.path() / "a");
    fs::remove_all(dir.path() / "b");
    fs::remove_all(dir.path() / "dst");
    const std::string sub = c.Xml ? "/7" : "";
    if (c.Xml) {
      XmlTree("a", kCount, "a");
      XmlTree("b", kCount, "b");
      XmlTree("dst", 100, "old");
    } else {
      QipFolder("a", kCount, "a");
      QipFolder("b", kCount, "b");
      QipFolder("dst", 100, "old");
    }
    const TTree old = test::FilesBelow(dir.path() / "dst");
    // Each trial starts from the old target: a later run would add back what an earlier one lost.
    for (int trial = 0; trial < 3; ++trial) {
      fs::remove_all(dir.path() / "dst");
      for (const auto& [name, bytes] : old) {
        fs::create_directories((dir.path() / "dst" / name).parent_path());
        std::ofstream(dir.path() / "dst" / name, std::ios::binary) << bytes;
      }
      const TChild first =
          Start({c.Command, "--source", Path("a" + sub), "--target", Path("dst" + sub)}, "out1.txt",
                "err1.txt");
      const TChild second =
          Start({c.Command, "--source", Path("b" + sub), "--target", Path("dst" + sub)}, "out2.txt",
                "err2.txt");
      EXPECT_EQ(first.Wait(), 0) << ReadAll(Path("err1.txt"));
      EXPECT_EQ(second.Wait(), 0) << ReadAll(Path("err2.txt"));
      std::string all;
      for (const auto& [name, bytes] : test::FilesBelow(dir.path() / "dst")) {
        EXPECT_NE(fs::path(name).filename().string().front(), '.') << name;
        all += bytes;
      }
      int missing = 0;
      for (const char* salt : {"a", "b", "old"})
        for (int i = 0; i < (std::string(salt) == "old" ? 100 : kCount); ++i)
          if (all.find(std::string(salt) + " message " + std::to_string(i) + "\r\n") ==
              std::string::npos)
            ++missing;
      EXPECT_EQ(missing, 0) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace parlovex::test
