/*
 * Tests the web update check against a local python3 http.server serving a temporary folder of
 * version files. CheckForUpdate returns at once and calls its callback when the check is done, so
 * RunCheck runs the event loop until then. The fetched version is compared with
 * PARLOVEX_PROJECT_VERSION. Questions and warnings go through ScriptedDialog, and RecordingOpener
 * catches the download page instead of opening a browser. The cases cover newer, older and equal
 * versions, a redirect, bad answers, an unreachable or silent server, a non-web address and a
 * build without an address.
 */
#include "framework/shell/uWebUpdate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <string>
#include <vector>

#include "framework/core/uLog.h"
#include "framework/core/uProjectInfo.h"
#include "framework/settings/uGlobalOptions.h"
#include "framework/shell/uShellExecute.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using namespace std::chrono_literals;

// A local server started as its own process; the port is read from what it prints first.
class LocalServer {
 public:
  // The server prints "port N " once it listens. The first number after "port " is taken as the
  // port. A Port() of 0 means the server did not start or never printed it, and the tests then
  // skip.
  explicit LocalServer(const QStringList& arguments, const std::string& folder = {}) {
    if (!folder.empty()) FProcess.setWorkingDirectory(QString::fromStdString(folder));
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(QStringLiteral("python3"), arguments);
    if (!FProcess.waitForStarted(5000)) return;
    QElapsedTimer timer;
    timer.start();
    QByteArray output;
    while (timer.elapsed() < 10000) {
      FProcess.waitForReadyRead(200);
      output += FProcess.readAll();
      const int at = output.indexOf("port ");
      if (at >= 0) {
        // If the space after the number has not arrived yet, indexOf gives -1, and the loop keeps
        // reading.
        const int end = output.indexOf(' ', at + 5);
        if (end > at) {
          FPort = output.mid(at + 5, end - at - 5).toInt();
          return;
        }
      }
    }
  }
  ~LocalServer() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  int Port() const { return FPort; }
  std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + "/" + path;
  }

 private:
  QProcess FProcess;
  int FPort = 0;
};

// Records what would be opened in the browser.
struct RecordingOpener {
  RecordingOpener() {
    previous = SetShellOpener([this](const QUrl& url) {
      opened.push_back(url.toString().toStdString());
      return true;
    });
  }
  ~RecordingOpener() { SetShellOpener(previous); }
  std::vector<std::string> opened;
  TShellOpener previous;
};

// Runs one check against the address and waits for it to finish.
bool RunCheck(const std::string& address, bool explicitCheck) {
  SetUpdateAddress(address);
  bool finished = false;
  CheckForUpdate(explicitCheck, [&finished] { finished = true; });
  QElapsedTimer timer;
  timer.start();
  while (!finished && timer.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  SetUpdateAddress({});
  return finished;
}

class WebUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Folder = std::make_unique<test::TempDir>();
    Folder->write("newer.txt", "9.0.0.0\n");
    Folder->write("older.txt", "1.0.47.31\r\n");
    Folder->write("equal.txt", PARLOVEX_PROJECT_VERSION);
    Folder->write("moved/index.html", "1.0.48.0");
    Folder->write("empty.txt", "");
    Folder->write("garbage.txt", "<html><body>Parked domain</body></html>");
    Folder->write("binary.bin", std::string("\x7F"
                                            "ELF\x02\x01\x01\0\0\0",
                                            10));
    Folder->write("huge.txt", std::string(1 << 20, '9'));
    Server = std::make_unique<LocalServer>(
        QStringList{QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                    QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")},
        Folder->dir());
  }
  static void TearDownTestSuite() {
    Server.reset();
    Folder.reset();
  }
  void SetUp() override {
    // Without python3 there is no server to ask, so every test in this fixture is skipped.
    if (Server->Port() == 0) GTEST_SKIP() << "python3 http.server did not start";
  }

  static std::unique_ptr<test::TempDir> Folder;
  static std::unique_ptr<LocalServer> Server;
};
std::unique_ptr<test::TempDir> WebUpdateTest::Folder;
std::unique_ptr<LocalServer> WebUpdateTest::Server;

const std::string kLocal = PARLOVEX_PROJECT_VERSION;

TEST_F(WebUpdateTest, NewerVersionOffersTheDownloadPage) {
  const std::string question = "New version 9.0.0.0 is available. Your version is " + kLocal +
                               ". Do you want to download it?";
  {
    RecordingOpener opener;
    test::ScriptedDialog dialog({"&Yes"});
    // Even the automatic check asks when the web version is newer. Yes opens the piWeb address
    // followed by the internal name and ".zip".
    ASSERT_TRUE(RunCheck(Server->Address("newer.txt"), false));
    EXPECT_EQ(dialog.Shown(), std::vector<std::string>{question});
    EXPECT_EQ(opener.opened,
              std::vector<std::string>{ProjectInfo(piWeb) + ProjectInfo(piInternalName) + ".zip"});
  }
  // No, or no answer at all (the countdown ran out), opens nothing.
  for (const char* answer : {"&No", ""}) {
    RecordingOpener opener;
    test::ScriptedDialog dialog({answer});
    ASSERT_TRUE(RunCheck(Server->Address("newer.txt"), true));
    EXPECT_EQ(dialog.Shown(), std::vector<std::string>{question});
    EXPECT_TRUE(opener.opened.empty());
  }
}

TEST_F(WebUpdateTest, OlderAndEqualVersions) {
  struct Case {
    const char* file;
    bool explicitCheck;
    std::vector<std::string> shown;
  };
  const std::string older =
      "You are using newer version " + kLocal + " that version 1.0.47.31 on the web!";
  const std::string latest = "You are using the latest version " + kLocal + ".";
  // An older web version is reported by both kinds of check. An equal version is reported only
  // when the user asked.
  const Case cases[] = {
      {"older.txt", false, {older}},
      {"older.txt", true, {older}},
      {"equal.txt", true, {latest}},
      {"equal.txt", false, {}},  // the automatic check says nothing when all is well
  };
  for (const Case& c : cases) {
    RecordingOpener opener;
    test::ScriptedDialog dialog({}, "OK");
    ASSERT_TRUE(RunCheck(Server->Address(c.file), c.explicitCheck)) << c.file;
    EXPECT_EQ(dialog.Shown(), c.shown) << c.file;
    EXPECT_TRUE(opener.opened.empty());
  }
}

TEST_F(WebUpdateTest, RedirectsAreFollowed) {
  test::ScriptedDialog dialog({"&No"});
  // The server answers "moved" with a redirect to "moved/".
  ASSERT_TRUE(RunCheck(Server->Address("moved"), true));
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_TRUE(dialog.Shown()[0].starts_with("New version 1.0.48.0 is available."))
      << dialog.Shown()[0];
}

TEST_F(WebUpdateTest, BadAnswersAreRejectedWithTheWarning) {
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"empty.txt", "Version text is empty"},
      {"garbage.txt", "Version text is not a version number"},
      {"binary.bin", "Version text is not plain text"},
      {"huge.txt", "Version text is longer than 64 bytes"},
      {"missing.txt", nullptr},  // 404: the network layer's text
  };
  for (const Case& c : cases) {
    RecordingOpener opener;
    test::ScriptedDialog dialog({}, "OK");
    const std::string address = Server->Address(c.file);
    ASSERT_TRUE(RunCheck(address, true)) << c.file;
    ASSERT_EQ(dialog.Shown().size(), 1u) << c.file;
    // Every rejection is shown as "'<reason>', can not receive project version from '<address>'!".
    // For the 404 case only this tail is checked, because the reason comes from the network layer.
    const std::string tail = "', can not receive project version from '" + address + "'!";
    const std::string shown = dialog.Shown()[0];
    EXPECT_TRUE(shown.ends_with(tail)) << shown;
    if (c.reason != nullptr) {
      EXPECT_EQ(shown, "'" + std::string(c.reason) + tail);
    }
    EXPECT_EQ(dialog.ShownMessages()[0].MsgType, mlWarning);
    EXPECT_TRUE(opener.opened.empty());
  }
}

TEST(WebUpdate, UnreachableServerWarnsOnlyWhenTheUserAsked) {
  // A port that was free a moment ago: nothing listens there.
  QTcpServer probe;
  // Listening on port 0 picks a free port. Closing it at once leaves nothing listening, so the
  // check gets a refused connection.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const int port = probe.serverPort();
  probe.close();
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/version.txt";
  {
    test::ScriptedDialog dialog({}, "OK");
    ASSERT_TRUE(RunCheck(address, true));
    ASSERT_EQ(dialog.Shown().size(), 1u);
    EXPECT_NE(dialog.Shown()[0].find("refused"), std::string::npos) << dialog.Shown()[0];
    EXPECT_TRUE(
        dialog.Shown()[0].ends_with(", can not receive project version from '" + address + "'!"));
  }
  // The automatic check keeps its failure to the log.
  test::ScriptedDialog dialog({}, "OK");
  ASSERT_TRUE(RunCheck(address, false));
  EXPECT_TRUE(dialog.Shown().empty());
}

TEST(WebUpdate, AddressesOtherThanTheWebAreRefused) {
  test::ScriptedDialog dialog({}, "OK");
  // A file address is refused with its own reason instead of being fetched.
  ASSERT_TRUE(RunCheck("file:///etc/hostname", true));
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_EQ(dialog.Shown()[0],
            "'Not a web address', can not receive project version from 'file:///etc/hostname'!");
}

// A build names no address unless it is given one: nothing is contacted on its own, and the
// user who asks is told so.
TEST(WebUpdate, WithoutAnAddressNothingIsChecked) {
  SetUpdateAddress({});
  // Clearing the address brings back PARLOVEX_UPDATE_ADDRESS, and the rest of the test only
  // applies when that is empty.
  EXPECT_EQ(UpdateAddress(), PARLOVEX_UPDATE_ADDRESS);
  if (!UpdateAddress().empty()) GTEST_SKIP() << "this build names an update address";
  EXPECT_EQ(UpdateAddress().find("tarvok.example"), std::string::npos);
  GlobalOptions().SetOn(goAutomaticallyCheckForUpdate, true);
  GlobalOptions().LastUpdate = 0;
  EXPECT_TRUE(GlobalOptions().UpdateCheckDue(NowDateTime()));
  // The options alone would call for a check now. Without an address, AutomaticUpdateCheckDue
  // still says no.
  EXPECT_FALSE(AutomaticUpdateCheckDue(NowDateTime()));
  {
    test::ScriptedDialog dialog({}, "OK");
    ASSERT_TRUE(RunCheck({}, false));
    EXPECT_TRUE(dialog.Shown().empty());
  }
  test::ScriptedDialog dialog({}, "OK");
  ASSERT_TRUE(RunCheck({}, true));
  EXPECT_EQ(
      dialog.Shown(),
      std::vector<std::string>{"This build of the program names no address to check for updates."});
}

// A server that accepts the connection and never answers: the check returns at once and gives
// up after its timeout.
TEST(WebUpdate, SilentServerTimesOutWithoutBlocking) {
  // The script accepts connections and keeps them open without ever answering. It prints "port N "
  // in the form LocalServer reads.
  const QString script = QStringLiteral(
      "import socket, time\n"
      "s = socket.socket()\n"
      "s.bind(('127.0.0.1', 0))\n"
      "s.listen(5)\n"
      "print('port %d ' % s.getsockname()[1], flush=True)\n"
      "held = []\n"
      "while True:\n"
      "    c, _ = s.accept()\n"
      "    held.append(c)\n");
  LocalServer server({QStringLiteral("-u"), QStringLiteral("-c"), script});
  if (server.Port() == 0) GTEST_SKIP() << "python3 did not start";
  // With a 1000 ms timeout the check must return within 500 ms, finish no earlier than 900 ms, and
  // word the limit as "1 second". The default is restored before the asserts, so a failure cannot
  // leave the short timeout in place.
  SetUpdateTimeout(1000ms);
  test::ScriptedDialog dialog({}, "OK");
  const std::string address = server.Address("version.txt");
  SetUpdateAddress(address);
  bool finished = false;
  QElapsedTimer timer;
  timer.start();
  CheckForUpdate(true, [&finished] { finished = true; });
  EXPECT_LT(timer.elapsed(), 500);  // returned at once
  EXPECT_FALSE(finished);
  while (!finished && timer.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  SetUpdateTimeout(kUpdateTimeout);
  SetUpdateAddress({});
  ASSERT_TRUE(finished);
  EXPECT_GE(timer.elapsed(), 900);
  EXPECT_EQ(dialog.Shown(),
            std::vector<std::string>{"'No answer within 1 second', can not receive project "
                                     "version from '" +
                                     address + "'!"});
}

}  // namespace
}  // namespace parlovex
