/*
 * Tests the message layer: filling %n placeholders, level names, system error texts, and the
 * dialog machinery around a global message list. Each message is recorded with its text,
 * parameters, buttons, countdown and answer. A handler set through SetMessageDialogHandler shows
 * the message and answers it through AnswerMessage; ScriptedDialog installs such a handler with
 * prepared answers. An answer given with iaSame or iaAll lets later messages be answered without
 * being shown. Tests that set a handler by hand restore the previous one and clear the list
 * themselves.
 */
#include "framework/core/uMsg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/uLog.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::ScriptedAnswer;
using test::ScriptedDialog;

TEST(ReplaceParams, Table) {
  struct Case {
    std::string text;
    std::vector<std::string> args;
    std::string expected;
  };
  // Each %n becomes the quoted n-th argument, counting from 1. The number is read in full and may
  // have leading zeros, and a lone % is left as it is.
  const std::vector<Case> cases = {
      {"Reading contact list in file %1.",
       {"/x/a.clb"},
       "Reading contact list in file '/x/a.clb'."},
      {"Bad Id (%2) in row %1.", {"7", "x"}, "Bad Id ('x') in row '7'."},
      {"100% of %1 and %3", {}, "100% of %1 and %3"},    // no arguments
      {"%1 and %3", {"a", "b"}, "'a' and %3"},           // missing argument stays
      {"none", {"a"}, "none"},                           // surplus argument ignored
      {"%1%1", {""}, "''''"},                            // empty argument
      {"%1 then %2", {"50%2", "b"}, "'50%2' then 'b'"},  // inserted text not searched
      {"%10", {"a", "b"}, "%10"},                        // the whole number, not "%1" + "0"
      {"%10 %1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "'10' '1'"},
      {"%01", {"a"}, "'a'"},
      {"%", {"a"}, "%"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceParams(c.text, c.args), c.expected) << c.text;
}

// The names themselves reach every log and run message line (the golden test holds them); what
// is left to check is that a level out of range never reads past the table.
TEST(MessageLevelNames, OutOfRangeLevelIsNone) {
  // kMessageLevelCount itself is already out of range.
  EXPECT_EQ(MessageLevelName(static_cast<TMessageLevel>(kMessageLevelCount)), "None");
  EXPECT_EQ(MessageLevelName(static_cast<TMessageLevel>(200)), "None");
}

TEST(FillMessageParams, DialogRules) {
  const std::vector<std::string> params = {"a", "bb"};
  // Unlike ReplaceParams, a blank may stand between % and the number. A missing or negative number
  // leaves only the % sign and drops the number.
  const TFilledMessage filled = FillMessageParams("x %1 y % 2 z %3 w %-1 v %% 5%", params);
  // "% 5" is a placeholder with a blank before its number; number 5 has no parameter.
  EXPECT_EQ(filled.Text, "x 'a' y 'bb' z % w % v %%%");
  ASSERT_EQ(filled.Ranges.size(), 2u);
  // Ranges mark each inserted quoted parameter: "'a'" starts at offset 2 and is 3 characters long.
  EXPECT_EQ(filled.Ranges[0].Offset, 2u);
  EXPECT_EQ(filled.Ranges[0].Length, 3u);
  EXPECT_EQ(filled.Ranges[1].ParamIndex, 1u);
  EXPECT_EQ(filled.Text.substr(filled.Ranges[1].Offset, filled.Ranges[1].Length), "'bb'");
}

TEST(SystemErrorText, FormAndTrim) {
  // The form is "Error Code n - " followed by the system's text, and unknown codes still get the
  // prefix.
  EXPECT_EQ(SystemErrorText(ENOENT), "Error Code 2 - No such file or directory");
  EXPECT_EQ(SystemErrorText(EACCES), "Error Code 13 - Permission denied");
  EXPECT_TRUE(SystemErrorText(99999).starts_with("Error Code 99999 - "));
}

TEST(MessageDialog, WithoutHandlerNothingIsAnswered) {
  ResetMessageList();
  // An empty handler means no dialog is shown, so every call below ends unanswered.
  const TMessageDialogHandler previous = SetMessageDialogHandler({});
  const std::vector<std::string> buttons = {"&Retry", "&Ignore"};
  // An unanswered dialog returns -1. AskRetry and AskIORetry read that as no retry, and
  // Confirmation as mbCancel.
  EXPECT_EQ(MessageDialog("text %1", std::vector<std::string>{"p"}, 15, buttons, mlError, true),
            -1);
  EXPECT_FALSE(AskRetry("disk full"));
  EXPECT_FALSE(AskIORetry("/x/file", ENOSPC));
  EXPECT_EQ(Confirmation("Sure?", {mbYes, mbNo}), mbCancel);
  // All four calls are still recorded.
  ASSERT_EQ(MessageCount(), 4u);
  const TMessageRecord first = MessageAt(0);
  EXPECT_EQ(first.Text, "text %1");
  EXPECT_EQ(first.Param, std::vector<std::string>{"p"});
  EXPECT_EQ(first.Res, -1);
  EXPECT_TRUE(first.Retry);
  EXPECT_EQ(first.TimeLeft, 15);
  EXPECT_GT(first.DateTime, 40000.0);
  const TMessageRecord io = MessageAt(2);
  // AskIORetry builds its text from the error code and passes the path as parameter %1.
  EXPECT_EQ(io.Text, "Error Code 28 - No space left on device\n%1");
  EXPECT_EQ(io.Param, std::vector<std::string>{"/x/file"});
  EXPECT_EQ(MessageAt(3).Buttons, (std::vector<std::string>{"&Yes", "&No"}));
  SetMessageDialogHandler(previous);
  ResetMessageList();
}

TEST(MessageDialog, ButtonsMapToBitsAndNoAnswerToCancel) {
  {
    ScriptedDialog dialog({"&No"});
    // Button bits become labelled buttons in the order Yes, No, Cancel, and the chosen label maps
    // back to its bit.
    EXPECT_EQ(Confirmation("Delete?", {mbYes, mbNo, mbCancel}), mbNo);
    EXPECT_EQ(dialog.ShownMessages().at(0).Buttons,
              (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
    EXPECT_EQ(dialog.ShownMessages().at(0).MsgType, mlConfirmation);
  }
  {
    ScriptedDialog dialog;  // leaves everything unanswered: a countdown that ran out
    EXPECT_EQ(Confirmation("Delete?", {mbYes, mbNo}), mbCancel);
    EXPECT_EQ(MessageDialogButtons("x", {}, {mbYesToAll, mbNoToAll}, mlWarning), mbCancel);
  }
}

TEST(MessageDialog, AskRetryAnswers) {
  ScriptedDialog dialog({"&Retry", "&Ignore"});
  EXPECT_TRUE(AskRetry("first"));
  EXPECT_FALSE(AskRetry("second"));
  EXPECT_FALSE(AskRetry("third"));  // unanswered: Ignore, never Retry
  EXPECT_EQ(dialog.Shown(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(dialog.ShownMessages()[0].MsgType, mlError);
}

TEST(MessageDialog, UseAnswerForAllRepeatsTheAnswerForTheSameText) {
  ScriptedDialog dialog({ScriptedAnswer{"&No", iaSame}, ScriptedAnswer{"&Yes", iaNone}});
  // Answering &No with iaSame makes later messages with the same text and level answer No without
  // being shown.
  EXPECT_EQ(Confirmation("Overwrite %1?", {mbYes, mbNo}), mbNo);
  EXPECT_EQ(MessageAnswerMode(), iaSame);
  // The same text again: not shown, not recorded, same answer.
  EXPECT_EQ(Confirmation("Overwrite %1?", {mbYes, mbNo}), mbNo);
  EXPECT_EQ(MessageCount(), 1u);
  // Another text, or another level, is shown.
  EXPECT_EQ(Confirmation("Delete %1?", {mbYes, mbNo}), mbYes);
  // The same text at warning level is shown; the scripted answers are used up, so it gives
  // mbCancel.
  EXPECT_EQ(MessageDialogButtons("Overwrite %1?", {}, {mbYes, mbNo}, mlWarning), mbCancel);
  EXPECT_EQ(dialog.ShownMessages().size(), 3u);
}

TEST(MessageDialog, RememberedRetryIsAskedAgain) {
  ScriptedDialog dialog({ScriptedAnswer{"&Retry", iaSame}}, "&Ignore");
  // The first question is answered Retry, and that answer is not reused.
  EXPECT_TRUE(AskIORetry("/a", EACCES));
  // A remembered Retry would repeat a failing operation unseen: the question comes again.
  EXPECT_FALSE(AskIORetry("/b", EACCES));
  EXPECT_EQ(dialog.ShownMessages().size(), 2u);
}

TEST(MessageDialog, NeverShowSilencesTheRest) {
  // Answering OK with iaAll silences the dialogs that follow, which still returns Retry for none
  // of them.
  ScriptedDialog dialog({ScriptedAnswer{"OK", iaAll}}, "&Retry");
  Warning("first %1", std::vector<std::string>{"x"});
  EXPECT_EQ(MessageAnswerMode(), iaAll);
  Warning("second");
  EXPECT_FALSE(AskRetry("third"));  // would be Retry if shown; not shown, so Ignore
  EXPECT_EQ(dialog.ShownMessages().size(), 1u);
  ASSERT_EQ(MessageCount(), 3u);  // still recorded
  // The silenced AskRetry is recorded with result -1, which it reads as Ignore.
  EXPECT_EQ(MessageAt(2).Res, -1);
  EXPECT_EQ(MessageAt(0).Ignore, iaAll);
  // The silencing message keeps its answer mode, and its countdown reads 0.
  EXPECT_EQ(MessageAt(0).TimeLeft, 0);
}

TEST(MessageDialog, MessageWhileVisibleIsRecordedNotShown) {
  ResetMessageList();
  int nested = 0;
  // The handler opens a second dialog while the first is visible; the inner one is only recorded,
  // with -1.
  const TMessageDialogHandler previous = SetMessageDialogHandler([&nested](std::size_t index) {
    EXPECT_TRUE(MessageDialogVisible());
    nested = MessageDialog("inner", {}, 15, std::vector<std::string>{"OK"}, mlWarning, false);
    AnswerMessage(index, 0);
    return index;
  });
  EXPECT_EQ(MessageDialog("outer", {}, 15, std::vector<std::string>{"OK"}, mlError, false), 0);
  EXPECT_EQ(nested, -1);
  // Visibility is cleared once the outer dialog returns.
  EXPECT_FALSE(MessageDialogVisible());
  ASSERT_EQ(MessageCount(), 2u);
  EXPECT_EQ(MessageAt(1).Text, "inner");
  EXPECT_EQ(MessageAt(1).Res, -1);
  SetMessageDialogHandler(previous);
  ResetMessageList();
}

TEST(MessageDialog, ResultIsThatOfTheMessageShownLast) {
  ResetMessageList();
  // The handler answers the current message with 1 but returns index 0, so each call's result is
  // read from the message at the returned index.
  const TMessageDialogHandler previous = SetMessageDialogHandler([](std::size_t index) {
    AnswerMessage(index, 1);
    return std::size_t{0};  // browsed back to the first message before closing
  });
  const std::vector<std::string> buttons = {"A", "B"};
  MessageDialog("one", {}, 0, buttons, mlInformation, false);
  EXPECT_EQ(MessageDialog("two", {}, 0, buttons, mlInformation, false), 1);  // first's answer
  SetMessageDialogHandler([](std::size_t) -> std::size_t { throw std::runtime_error("broken"); });
  // A handler that throws leaves the call with -1.
  EXPECT_EQ(MessageDialog("three", {}, 0, buttons, mlInformation, false), -1);
  SetMessageDialogHandler(previous);
  ResetMessageList();
}

TEST(MessageFunctions, LevelsButtonsAndTexts) {
  ScriptedDialog dialog;
  Information("info");
  ErrorMsg("bad %1", std::vector<std::string>{"p"});
  ErrorCodeMsg(0);  // nothing
  ErrorCodeMsg(ENOENT);
  ReportIOError("/x/y.txt", EISDIR);
  ReportFileError("/x/z.txt", "Broken header");
  LogException(std::runtime_error("boom"));  // log only
  ShowMessages();                            // the last message again
  const auto& shown = dialog.ShownMessages();
  // Six dialogs are shown: ErrorCodeMsg(0) and LogException show nothing, and ShowMessages shows
  // the last message again.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].MsgType, mlInformation);
  EXPECT_EQ(shown[0].Buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(shown[1].MsgType, mlError);
  EXPECT_EQ(dialog.Shown()[1], "bad 'p'");
  EXPECT_EQ(shown[2].Text, "Error Code 2 - No such file or directory");
  // IO and file errors put the quoted path on a second line.
  EXPECT_EQ(dialog.Shown()[3], "Error Code 21 - Is a directory\n'/x/y.txt'");
  // ReportIOError offers no Retry.
  EXPECT_FALSE(shown[3].Retry);
  EXPECT_EQ(dialog.Shown()[4], "Broken header\n'/x/z.txt'");
  EXPECT_EQ(shown[5].Text, shown[4].Text);
}

TEST(MessageFunctions, ShowMessagesOnEmptyList) {
  ScriptedDialog dialog;
  ShowMessages();
  ASSERT_EQ(dialog.ShownMessages().size(), 1u);
  // With an empty list, ShowMessages shows a fixed information text.
  EXPECT_EQ(dialog.ShownMessages()[0].Text, "No message found.");
  EXPECT_EQ(dialog.ShownMessages()[0].MsgType, mlInformation);
}

}  // namespace
}  // namespace parlovex

namespace parlovex {
namespace {

TEST(MessageFunctions, LoggedWithFilledTextExceptConfirmation) {
  test::TempDir dir;
  StartMainLog(dir.dir() + "msg.log", "");
  {
    ScriptedDialog dialog;
    Warning("Warned about %1", std::vector<std::string>{"p"});
    Confirmation("Asked for confirmation", {mbYes, mbNo});
    AskRetry("Asked for retry");
    LogException(std::runtime_error("Exception text"));
  }
  StopMainLog();
  const std::string log = dir.read("msg.log");
  EXPECT_NE(log.find("Warned about 'p'"), std::string::npos) << log;
  // Confirmations are not logged, while warnings, retry questions and exceptions are logged with
  // their filled text.
  EXPECT_EQ(log.find("Asked for confirmation"), std::string::npos);
  EXPECT_NE(log.find("Asked for retry"), std::string::npos);
  EXPECT_NE(log.find("Exception text"), std::string::npos);
}

}  // namespace
}  // namespace parlovex
