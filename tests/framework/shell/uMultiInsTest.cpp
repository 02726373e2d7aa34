/*
 * Tests single-instance handling. The first start with a given instance name serves a local
 * socket, and each later start hands its command line to it and exits with 1. The process tests
 * run the probe program as separate processes through Probe and read its standard output. That
 * output is "first" when it becomes the server, and "got <value>" for each -Say it receives,
 * including its own. The in-process fixture becomes the first instance itself, registers a Say
 * parameter and writes raw messages to its socket. The name tests cover how the instance name, the
 * command-line limit and the length-prefixed message are built.
 */
#include "framework/shell/uMultiIns.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "framework/settings/uParams.h"

namespace parlovex {
namespace {

constexpr int kWaitMs = 60000;  // only reached when something is broken

// The process id keeps separate test runs apart, and the test name keeps the tests within one run
// apart, so no two of them share a socket.
QString UniqueInstance(const char* test) {
  return QStringLiteral("ParlovexTest-%1-%2").arg(::getpid()).arg(QString::fromUtf8(test));
}

// One start of the probe program as a real process.
class Probe {
 public:
  // The offscreen platform lets the probe run without a display. The start is not waited for, so a
  // probe that fails to start shows up later as WaitFor returning false or Finish returning -1.
  Probe(const QString& instance, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PARLOVEX_INSTANCE"), instance);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    FProcess.setProcessEnvironment(environment);
    FProcess.setProgram(QStringLiteral(PARLOVEX_MULTIINS_PROBE));
    FProcess.setArguments(arguments);
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start();
  }
  // A probe still running when a test fails is killed, so it cannot stay on as the server for the
  // next test.
  ~Probe() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished(kWaitMs);
    }
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // Reads the output until it holds the text, the program ended or the wait ran out.
  bool WaitFor(const QString& text) {
    // The output is polled in 50 ms steps. Once the process has ended, one last read collects what
    // is left and the loop stops. The call therefore returns false quickly for a probe that exits
    // without printing the text.
    const QDeadlineTimer deadline(kWaitMs);
    while (!FOutput.contains(text) && !deadline.hasExpired()) {
      if (FProcess.state() == QProcess::NotRunning) {
        Read();
        break;
      }
      FProcess.waitForReadyRead(50);
      Read();
    }
    return FOutput.contains(text);
  }
  // The exit code, or -1 when the program crashed or did not end in time.
  int Finish() {
    // waitForFinished also returns false for a process that has already ended, so the state check
    // separates that case from a real timeout.
    if (!FProcess.waitForFinished(kWaitMs) && FProcess.state() != QProcess::NotRunning) return -1;
    Read();
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
  }
  void Kill() {
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGKILL);
    FProcess.waitForFinished(kWaitMs);
  }
  const QString& Output() const { return FOutput; }

 private:
  // Only standard output is read. With SeparateChannels, anything the probe writes to standard
  // error stays out of the compared text.
  void Read() { FOutput += QString::fromUtf8(FProcess.readAllStandardOutput()); }

  QProcess FProcess;
  QString FOutput;
};

// The first probe's own -Say is handled before any handed-over line. The value "two words" must
// arrive as one value, even though it contains a space. "-Exit" from a third start ends the first
// with 0 and removes its socket file.
TEST(MultiInsProcess, ASecondStartHandsOverItsCommandLineAndEndsWithOne) {
  const QString instance = UniqueInstance("handover");
  Probe first(instance, {QStringLiteral("-Say=own")});
  ASSERT_TRUE(first.WaitFor(QStringLiteral("got own\n"))) << first.Output().toStdString();

  Probe second(instance, {QStringLiteral("-Say=hello"), QStringLiteral("-Say=two words")});
  EXPECT_EQ(second.Finish(), 1);
  // Started from a terminal, it says why no second window opens.
  EXPECT_EQ(second.Output(),
            QStringLiteral(
                "Parlovex is already running: the command line was handed over to its window.\n"));
  EXPECT_TRUE(first.WaitFor(QStringLiteral("got two words\n"))) << first.Output().toStdString();
  // Comparing the whole output checks the order of the lines and that none arrived twice.
  EXPECT_EQ(first.Output(), QStringLiteral("first\ngot own\ngot hello\ngot two words\n"));

  Probe third(instance, {QStringLiteral("-Exit")});
  EXPECT_EQ(third.Finish(), 1);
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(InstanceFolder()) + instance));
}

// The next start must notice that nobody listens on the leftover socket and become the first
// instance itself, not hand its line to a dead server.
TEST(MultiInsProcess, AKilledInstanceDoesNotBlockTheNextStart) {
  const QString instance = UniqueInstance("stale");
  const QString socketPath = QString::fromStdString(InstanceFolder()) + instance;
  {
    Probe killed(instance, {});
    ASSERT_TRUE(killed.WaitFor(QStringLiteral("first\n")));
    killed.Kill();
  }
  // The killed server leaves its socket file behind.
  EXPECT_TRUE(QFileInfo::exists(socketPath));
  Probe next(instance, {QStringLiteral("-Say=after")});
  EXPECT_TRUE(next.WaitFor(QStringLiteral("got after\n"))) << next.Output().toStdString();
  EXPECT_TRUE(next.Output().startsWith(QStringLiteral("first\n")));
  Probe exit(instance, {QStringLiteral("-Exit")});
  EXPECT_EQ(exit.Finish(), 1);
  EXPECT_EQ(next.Finish(), 0);
}

// All six probes are started before any is waited on, so they race for the socket. Exactly one may
// print "first", and it must receive all six values, its own included.
TEST(MultiInsProcess, StartsAtTheSameMomentGiveOneFirstInstance) {
  const QString instance = UniqueInstance("race");
  constexpr int kStarts = 6;
  std::vector<std::unique_ptr<Probe>> probes;
  for (int i = 0; i < kStarts; ++i) {
    probes.push_back(
        std::make_unique<Probe>(instance, QStringList{QStringLiteral("-Say=%1").arg(i)}));
  }
  // Every start but one ends with 1; the one left runs on and has got every line.
  int handedOver = 0;
  Probe* first = nullptr;
  for (auto& probe : probes) {
    // For a probe that handed over, WaitFor returns false as soon as the probe exits, so this loop
    // does not wait the full timeout for it.
    if (probe->WaitFor(QStringLiteral("first\n"))) {
      EXPECT_EQ(first, nullptr) << "two first instances";
      first = probe.get();
    } else {
      EXPECT_EQ(probe->Finish(), 1);
      ++handedOver;
    }
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(handedOver, kStarts - 1);
  for (int i = 0; i < kStarts; ++i) {
    EXPECT_TRUE(first->WaitFor(QStringLiteral("got %1\n").arg(i))) << first->Output().toStdString();
  }
  Probe exit(instance, {QStringLiteral("-Exit")});
  EXPECT_EQ(exit.Finish(), 1);
  EXPECT_EQ(first->Finish(), 0);
}

// ---- In this process -----------------------------------------------------------------------

class MultiInsTest : public ::testing::Test {
 protected:
  // The unique name is set before InitInstance so that the socket uses it. The Say callback
  // collects every value so that the tests can compare exactly what arrived. The window is
  // registered so that a handover has something to show.
  void SetUp() override {
    SetInstanceName(UniqueInstance("inprocess").toStdString());
    ClearParams();
    RegisterParam("Say", "",
                  [this](std::string_view value, std::size_t) { FReceived.emplace_back(value); });
    ASSERT_TRUE(InitInstance("prog"));
    SetInstanceWindow(&FWindow);
  }
  // FinalizeInstance runs here even after FinalizeRemovesTheSocket has already called it, so a
  // repeated call must do no harm.
  void TearDown() override {
    FinalizeInstance();
    SetInstanceName({});
    ClearParams();
  }
  // Sends raw bytes as a later start would and closes the connection.
  static void Send(const QByteArray& bytes) {
    // Waiting until every byte is written before disconnecting ensures the server sees the whole
    // message. A failing ASSERT leaves only this helper, not the test.
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(InstanceSocketPath()));
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    socket.write(bytes);
    while (socket.bytesToWrite() > 0) ASSERT_TRUE(socket.waitForBytesWritten(kWaitMs));
    socket.disconnectFromServer();
  }

  QWidget FWindow;
  std::vector<std::string> FReceived;
};

// The handed-over line starts with the program path, which produces no value. The quoted token
// arrives as the single value "a b".
TEST_F(MultiInsTest, AHandedOverLineIsReadAndTheHiddenWindowShown) {
  ASSERT_TRUE(FWindow.isHidden());
  Send(HandOverMessage("/usr/bin/parlovex -Say=hi \"-Say=a b\""));
  EXPECT_TRUE(QTest::qWaitFor([this] { return FReceived.size() == 2; }, kWaitMs));
  EXPECT_EQ(FReceived, (std::vector<std::string>{"hi", "a b"}));
  EXPECT_TRUE(FWindow.isVisible());
}

TEST_F(MultiInsTest, BrokenMessagesAreDropped) {
  QByteArray tooLong = HandOverMessage("prog -Say=x");
  // The length is a 4-byte big-endian prefix, as MessageIsLengthThenBytes shows. A first byte of
  // 0x7F declares at least 0x7F000000 bytes.
  tooLong[0] = 0x7F;  // a length far over the limit
  Send(tooLong);
  QByteArray cut = HandOverMessage("prog -Say=cut");
  cut.chop(3);  // the sender went away in the middle
  Send(cut);
  QByteArray overlong = HandOverMessage("prog -Say=x");
  // The four extra bytes lie beyond the declared length.
  overlong.append("junk");
  Send(overlong);
  // A good message after them still arrives, and only it.
  Send(HandOverMessage("prog -Say=good"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !FReceived.empty(); }, kWaitMs));
  // The short wait lets any wrongly accepted message arrive before the final comparison.
  QTest::qWait(50);
  EXPECT_EQ(FReceived, std::vector<std::string>{"good"});
}

TEST_F(MultiInsTest, FinalizeRemovesTheSocket) {
  const QString path = QString::fromStdString(InstanceSocketPath());
  EXPECT_TRUE(QFileInfo::exists(path));
  FinalizeInstance();
  EXPECT_FALSE(QFileInfo::exists(path));
}

// A short result is "Parlovex-", the user, "-", and the path without its slashes. A hashed name is
// "Parlovex-" (9 bytes) plus 32 hashed characters. It stays the same for the same input and
// changes with either the user or the path.
TEST(MultiInsName, BuiltFromPathAndUserHashedWhenTooLong) {
  EXPECT_EQ(InstanceNameFor("/usr/bin/parlovex", "ann", 20), "Parlovex-ann-usrbinparlovex");
  const std::string longPath = "/home/ann/" + std::string(120, 'x') + "/parlovex";
  const std::string hashed = InstanceNameFor(longPath, "ann", 20);
  EXPECT_TRUE(hashed.starts_with("Parlovex-"));
  EXPECT_EQ(hashed.size(), 9u + 32u);
  EXPECT_EQ(hashed, InstanceNameFor(longPath, "ann", 20));
  EXPECT_NE(hashed, InstanceNameFor(longPath, "bob", 20));
  EXPECT_NE(hashed, InstanceNameFor(longPath + "2", "ann", 20));
  // A long socket folder alone makes the name hashed too.
  EXPECT_EQ(InstanceNameFor("/usr/bin/parlovex", "ann", 90).size(), 41u);
}

// head is 10 + (kMaxHandOverBytes - 20) = kMaxHandOverBytes - 10 bytes, and the quoted token adds
// 40 bytes, which overflows the limit. That whole token is dropped. So is the later " -Exit",
// although it alone would have fit: the line ends at the first token that does not fit. A line of
// exactly kMaxHandOverBytes is kept whole.
TEST(MultiInsName, LongLinesAreCutAtWholeTokens) {
  EXPECT_EQ(LimitHandOver("prog -Exit"), "prog -Exit");
  const std::string head = "prog -Say=" + std::string(kMaxHandOverBytes - 20, 'a');
  const std::string quoted = " \"-Say=" + std::string(30, 'b') + " c\"";
  EXPECT_EQ(LimitHandOver(head + quoted + " -Exit"), head);
  const std::string exact = head + std::string(kMaxHandOverBytes - head.size(), 'z');
  EXPECT_EQ(LimitHandOver(exact), exact);
}

TEST(MultiInsName, MessageIsLengthThenBytes) {
  const QByteArray message = HandOverMessage("ab");
  // The message is four length bytes, most significant first, followed by the text with no
  // terminator.
  EXPECT_EQ(message, QByteArray("\0\0\0\2ab", 6));
}

}  // namespace
}  // namespace parlovex
