/*
 * Tests the command-line parameter table. RegisterParam adds a name, a description and a handler.
 * ReadCommandLine skips the program word, matches the remaining words against the names, calls
 * handlers and warns through a dialog about some unmatched words. ParamsHelpText and
 * ShowParamsHelp list the table. The table is global, so the fixture clears it before and after
 * each test. StartMainLog adds "Log" as row 0, which puts Help, Minimized and Exit at rows 1 to 3.
 * Each handler receives the value text and its row's index.
 */
#include "framework/settings/uParams.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/uLog.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

// The program's table: "Log" from the log, then three recording handlers.
class ParamsTest : public ::testing::Test {
 protected:
  // The table is cleared before StartMainLog, so "Log" lands at row 0.
  void SetUp() override {
    ClearParams();
    StartMainLog(FDir.dir() + "main.log", "");
    // Each recorded call reads "name#index=value", for example "Exit#3=" for -Exit with no value.
    auto record = [this](std::string name) {
      return [this, name](std::string_view value, std::size_t index) {
        FCalls.push_back(name + "#" + std::to_string(index) + "=" + std::string(value));
      };
    };
    RegisterParam("Help", "Displays this help dialog", record("Help"));
    RegisterParam("Minimized", "Minimizes application", record("Minimized"));
    RegisterParam("Exit", "Exits program", record("Exit"));
  }
  void TearDown() override {
    StopMainLog();
    ClearParams();
  }

  test::TempDir FDir;
  std::vector<std::string> FCalls;
};

struct LineCase {
  const char* Line;
  std::vector<std::string> Calls;
  std::vector<std::string> Warnings;
  // The log level after the line is read. Each case resets it to Error first.
  TMessageLevel Level;  // the log's level afterwards; it starts at Error
};

// Names match without regard to case after "-" or "/", and the text after a name is its value,
// with one "=" dropped: "==x" gives "=x". A bare -Log, or a Log value it does not know, sets
// Information. Unquoted, "Fatal Error" splits in two, and "Error" is warned about. A word such as
// "Helpme" matches "Help" with the value "me".
TEST_F(ParamsTest, CommandLines) {
  const std::vector<LineCase> cases = {
      {"prog -log=debug", {}, {}, mlDebug},
      {"prog -Log=0", {}, {}, mlNone},
      {"prog -Log=0xyz", {}, {}, mlNone},
      {"prog -Log", {}, {}, mlInformation},
      {"prog /LOG=WARNING", {}, {}, mlWarning},
      {"prog -Log=w", {}, {}, mlInformation},
      {"prog \"-Log=Fatal Error\"", {}, {}, mlFatalError},
      {"prog -Log=fatalerror", {}, {}, mlFatalError},
      {"prog -Log=Fatal Error", {}, {"Illegal 'Error' command line parameter."}, mlInformation},
      {"prog -LogConfirmation", {}, {}, mlConfirmation},
      {"prog -Log=nonsense", {}, {}, mlInformation},
      {"prog -Minimizedxyz", {"Minimized#2=xyz"}, {}, mlError},
      {"prog /minimized", {"Minimized#2="}, {}, mlError},
      {"prog -Lo", {}, {"Illegal 'Lo' command line parameter."}, mlError},
      {"prog -Lo -Exit", {"Exit#3="}, {"Illegal 'Lo' command line parameter."}, mlError},
      {"prog x", {}, {}, mlError},
      {"prog -", {}, {}, mlError},
      {"prog --", {}, {"Illegal '-' command line parameter."}, mlError},
      {"prog \"\"", {}, {}, mlError},
      {"-Exit", {}, {}, mlError},
      {"", {}, {}, mlError},
      {"prog   -Exit    -Help  ", {"Exit#3=", "Help#1="}, {}, mlError},
      {"\"/opt/my prog/p\" -Exit", {"Exit#3="}, {}, mlError},
      {"prog \"-Minimized=a b\"", {"Minimized#2=a b"}, {}, mlError},
      {"prog -Minimized=\"a b\"", {"Minimized#2=a b"}, {}, mlError},
      {"prog -Minimized==x", {"Minimized#2==x"}, {}, mlError},
      {"prog Helpme", {"Help#1=me"}, {}, mlError},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.Line);
    FCalls.clear();
    // The level is shared by all cases, so each case starts again from Error.
    MainLog->SetLoggingLevel(mlError);
    // The dialog answers "OK" and records each message shown.
    test::ScriptedDialog dialog({}, "OK");
    ReadCommandLine(c.Line);
    EXPECT_EQ(FCalls, c.Calls);
    EXPECT_EQ(dialog.Shown(), c.Warnings);
    for (const TMessageRecord& shown : dialog.ShownMessages()) EXPECT_EQ(shown.MsgType, mlWarning);
    EXPECT_EQ(MainLog->LoggingLevel(), c.Level);
  }
}

// The handler's exception is logged as a fatal error, and the rest of the line is still processed,
// so Exit is called.
TEST_F(ParamsTest, HandlerExceptionIsLoggedAndTheLineGoesOn) {
  RegisterParam("Boom", "Fails",
                [](std::string_view, std::size_t) { throw std::runtime_error("handler failed"); });
  ReadCommandLine("prog -Boom -Exit");
  EXPECT_EQ(FCalls, std::vector<std::string>{"Exit#3="});
  MainLog->Flush();
  const std::string log = FDir.read("main.log");
  EXPECT_NE(log.find("Reading command line: prog -Boom -Exit"), std::string::npos);
  const std::string fatal = FormatLogLine(0, "handler failed", mlFatalError);
  // Only the part of the formatted line from its first tab onwards is searched for, because the
  // field before that tab is built from the 0 passed here.
  const std::string fatalTail = fatal.substr(fatal.find('\t'));
  EXPECT_NE(log.find(fatalTail), std::string::npos) << log;
}

TEST_F(ParamsTest, HelpListsTheRowsInOrder) {
  // Rows appear in registration order, with Log first. Each row is the name, two tabs and the
  // description, below a header and 78 dashes; the text ends in ".".
  const std::string expected =
      "Parameter\tDescription\n" + std::string(78, '-') +
      "\n"
      "Log\t\tLogging level: Log[Confirmation|Debug|Information|Warning|Error|Fatal Error|None]\n"
      "Help\t\tDisplays this help dialog\n"
      "Minimized\t\tMinimizes application\n"
      "Exit\t\tExits program\n.";
  EXPECT_EQ(ParamsHelpText(), expected);
  test::ScriptedDialog dialog({}, "OK");
  ShowParamsHelp();
  ASSERT_EQ(dialog.ShownMessages().size(), 1u);
  EXPECT_EQ(dialog.ShownMessages()[0].MsgType, mlInformation);
  EXPECT_EQ(dialog.Shown()[0], expected);
}

// Starting the log again does not add a second Log row. Only after ClearParams does it register
// Log again, this time as the only row.
TEST_F(ParamsTest, LogIsRegisteredOncePerTable) {
  StopMainLog();
  StartMainLog(FDir.dir() + "main.log", "");
  EXPECT_EQ(ParamCount(), 4u);
  ClearParams();
  StartMainLog(FDir.dir() + "main.log", "");
  ASSERT_EQ(ParamCount(), 1u);
  EXPECT_EQ(ParamRows()[0].Name, "Log");
}

TEST_F(ParamsTest, NamesLoseTheirSpacesAndAHandlerMayChangeTheTable) {
  ClearParams();
  // Spaces are removed from the name, so "-runnow1" matches without regard to case. The handler
  // empties the table, so "-RunNow2" finds no row and nothing more is called.
  RegisterParam("Run Now", "", [this](std::string_view value, std::size_t) {
    FCalls.push_back("RunNow=" + std::string(value));
    ClearParams();
  });
  ReadCommandLine("prog -runnow1 -RunNow2");
  EXPECT_EQ(FCalls, std::vector<std::string>{"RunNow=1"});
}

// No log is started here, so Minimized and Exit sit at rows 0 and 1.
TEST(ProcessCommandLineTest, QuotesArgumentsWithSpacesSoTheyReadBackWhole) {
  std::string a0 = "/opt/my prog/parlovex", a1 = "-Minimized=a b", a2 = "-Exit", a3;
  std::vector<char*> argv = {a0.data(), a1.data(), a2.data(), a3.data()};
  const std::string line = ProcessCommandLine(static_cast<int>(argv.size()), argv.data());
  // Arguments that contain spaces, and the empty one, are put in quotes, so each one reads back as
  // a single word.
  EXPECT_EQ(line, "\"/opt/my prog/parlovex\" \"-Minimized=a b\" -Exit \"\"");

  ClearParams();
  std::vector<std::string> calls;
  auto record = [&calls](std::string_view value, std::size_t index) {
    calls.push_back(std::to_string(index) + ":" + std::string(value));
  };
  RegisterParam("Minimized", "", record);
  RegisterParam("Exit", "", record);
  ReadCommandLine(line);
  EXPECT_EQ(calls, (std::vector<std::string>{"0:a b", "1:"}));
  ClearParams();
}

}  // namespace
}  // namespace parlovex
