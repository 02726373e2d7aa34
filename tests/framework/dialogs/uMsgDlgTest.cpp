// The message dialog driven as a user would: countdown, answer for all, never show, browsing;
// and the two input dialogs' buttons and limits.
#include "framework/dialogs/uMsgDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/dialogs/uGetInt.h"
#include "framework/dialogs/uGetStr.h"

namespace parlovex {
namespace {

// Runs action on the dialog as soon as it is shown.
void OnDialog(std::function<void(TfMsgDlg&)> action) {
  QTimer::singleShot(0, [action] {
    TfMsgDlg* d = VisibleMessageDialog();
    ASSERT_NE(d, nullptr);
    action(*d);
  });
}

QPushButton* ButtonCaptioned(TfMsgDlg& d, const char* caption) {
  for (QPushButton* b : d.AnswerButtons())
    if (b->isVisible() && b->text() == QString::fromUtf8(caption)) return b;
  return nullptr;
}

class MsgDlgTest : public ::testing::Test {
 protected:
  MsgDlgTest() {
    ResetMessageList();
    InstallMessageDialog();
  }
  ~MsgDlgTest() override {
    SetMessageDialogHandler({});
    ResetMessageList();
  }
};

TEST_F(MsgDlgTest, CountdownAnswersWithTheFocusedButtonAndMouseActivityRestartsIt) {
  QElapsedTimer clock;
  clock.start();
  OnDialog([](TfMsgDlg& d) {
    // The focus starts on the first answer, which is also the default one.
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_TRUE(ButtonCaptioned(d, "&Yes")->hasFocus());
    EXPECT_TRUE(ButtonCaptioned(d, "&Yes")->isDefault());
    // Activity half way through restarts the two seconds.
    QTimer::singleShot(1200, &d, [&d] { d.RestartCountdown(); });
  });
  const std::string buttons[] = {"&Yes", "&No"};
  EXPECT_EQ(MessageDialog("Go on?", {}, 2, buttons, mlConfirmation, false), 0);
  EXPECT_GE(clock.elapsed(), 3000);
  EXPECT_EQ(MessageAt(0).Res, 0);
}

TEST_F(MsgDlgTest, TheAutomaticAnswerIsTheOneTheFocusShows) {
  struct Case {
    std::vector<std::string> Buttons;
    const char* MoveFocusTo;  // nullptr: leave the focus where the dialog put it
    const char* Focused;      // the button focused when the dialog opens
    int Answer;
  };
  const Case cases[] = {
      {{"&Yes", "&No"}, nullptr, "&Yes", 0},
      {{"&Yes", "&No"}, "&No", "&Yes", 1},
      {{"OK"}, nullptr, "OK", 0},
      // Nobody at the screen never repeats a failing operation: Ignore is focused and given.
      {{"&Retry", "&Ignore"}, nullptr, "&Ignore", 1},
      {{"&Retry", "&Ignore"}, "&Retry", "&Ignore", 0},
  };
  for (const Case& c : cases) {
    ResetMessageList();
    std::string focused;
    OnDialog([&c, &focused](TfMsgDlg& d) {
      d.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
      for (QPushButton* b : d.AnswerButtons())
        if (b->isVisible() && b->hasFocus()) focused = b->text().toStdString();
      if (c.MoveFocusTo != nullptr) ButtonCaptioned(d, c.MoveFocusTo)->setFocus();
    });
    EXPECT_EQ(MessageDialog("Go on?", {}, 1, c.Buttons, mlConfirmation, false), c.Answer)
        << c.Buttons.front() << " " << (c.MoveFocusTo ? c.MoveFocusTo : "-");
    EXPECT_EQ(focused, c.Focused);
  }
}

TEST_F(MsgDlgTest, UseAnswerForAllAnswersTheSameWarningAndNotAnother) {
  OnDialog([](TfMsgDlg& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Warning"));
    d.ButtonAll->click();
    ButtonCaptioned(d, "OK")->click();
  });
  Warning("Disk %1 is slow.", std::vector<std::string>{"A"});
  EXPECT_EQ(MessageAnswerMode(), iaSame);
  // The same text again: answered at once, nothing shown, nothing recorded.
  const std::size_t before = MessageCount();
  const std::string ok[] = {"OK"};
  EXPECT_EQ(MessageDialog("Disk %1 is slow.", {}, 15, ok, mlWarning, false), 0);
  EXPECT_EQ(MessageCount(), before);
  // Another text is shown.
  bool shown = false;
  OnDialog([&shown](TfMsgDlg& d) {
    shown = true;
    ButtonCaptioned(d, "OK")->click();
  });
  Warning("Another.");
  EXPECT_TRUE(shown);
}

TEST_F(MsgDlgTest, NeverShowWithShiftSilencesTheRest) {
  OnDialog([](TfMsgDlg& d) {
    d.SetShiftDown(true);
    EXPECT_EQ(d.ButtonAll->text(), QStringLiteral("Never Show"));
    EXPECT_EQ(d.ButtonExit->text(), QStringLiteral("Terminate"));
    d.ButtonAll->click();
    ButtonCaptioned(d, "OK")->click();
  });
  ErrorMsg("First.");
  EXPECT_EQ(MessageAnswerMode(), iaAll);
  // No dialog any more: a retry question goes unanswered, which is Ignore.
  EXPECT_FALSE(AskRetry("Try again?"));
  EXPECT_EQ(VisibleMessageDialog(), nullptr);
}

// A file question says what the program was doing and what each answer does.
TEST_F(MsgDlgTest, ARetryQuestionSaysWhatWasBeingDoneAndWhatTheAnswersDo) {
  // The window's run controller names the run as the question is shown.
  SetMessageDialogHandler([previous = SetMessageDialogHandler({})](std::size_t index) {
    SetQuestionContext(index, QStringLiteral("Merge Source XML to Target XML, writing files"));
    return previous(index);
  });
  OnDialog([](TfMsgDlg& d) {
    const QString text = d.MemoMsg->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("No space left on device\n/x/5-0304.xml\n\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("This happened during: Merge Source XML to Target XML, writing files")));
    EXPECT_TRUE(text.contains(QStringLiteral("Retry tries the same step again")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ignore leaves this file as it is and goes on")));
    EXPECT_EQ(ButtonCaptioned(d, "&Retry")->toolTip(), QStringLiteral("Tries the same step again"));
    EXPECT_EQ(ButtonCaptioned(d, "&Ignore")->toolTip(),
              QStringLiteral("Leaves this file out and goes on"));
    ButtonCaptioned(d, "&Ignore")->click();
  });
  EXPECT_FALSE(AskRetry("No space left on device\n/x/5-0304.xml"));
  InstallMessageDialog();
  // Other questions stay as they are, and a context left from an emptied list is not shown.
  ResetMessageList();
  OnDialog([](TfMsgDlg& d) {
    EXPECT_FALSE(d.MemoMsg->toPlainText().contains(QStringLiteral("This happened during")));
    ButtonCaptioned(d, "&Ignore")->click();
  });
  EXPECT_FALSE(AskRetry("Cannot read\n/x/6-0304.xml"));
  OnDialog([](TfMsgDlg& d) {
    EXPECT_EQ(d.MemoMsg->toPlainText(), QStringLiteral("Go on?"));
    ButtonCaptioned(d, "&Yes")->click();
  });
  EXPECT_EQ(Confirmation("Go on?", {mbYes, mbNo}), mbYes);
}

TEST_F(MsgDlgTest, BrowsingShowsEarlierMessagesAnsweredAndDisabled) {
  OnDialog([](TfMsgDlg& d) { ButtonCaptioned(d, "OK")->click(); });
  Information("One.");
  OnDialog([](TfMsgDlg& d) {
    EXPECT_EQ(d.PanelCount->text(), QStringLiteral("2"));
    d.ButtonPrev->click();
    EXPECT_EQ(d.ActItem(), 0u);
    EXPECT_EQ(d.MemoMsg->toPlainText(), QStringLiteral("One."));
    EXPECT_TRUE(d.AnswerButtons()[0]->isChecked());
    EXPECT_FALSE(d.AnswerButtons()[0]->isEnabled());
    d.EditIndex->setText(QStringLiteral("9"));
    emit d.EditIndex->editingFinished();
    EXPECT_EQ(d.ActItem(), 1u);
    d.AnswerButtons()[0]->click();
  });
  Information("Two.");
  EXPECT_EQ(MessageAt(1).Res, 0);
}

TEST_F(MsgDlgTest, ParametersAreQuotedAndAMissingOneShowsAsPercent) {
  OnDialog([](TfMsgDlg& d) {
    EXPECT_EQ(d.MemoMsg->toPlainText(), QStringLiteral("File 'a.txt' and 'b' and %."));
    ButtonCaptioned(d, "OK")->click();
  });
  ErrorMsg("File %1 and %2 and %3.", std::vector<std::string>{"a.txt", "b"});
}

TEST_F(MsgDlgTest, CreatedShowsTheFixedDateAndTimeTheLogUses) {
  QString created;
  OnDialog([&created](TfMsgDlg& d) {
    created = d.PanelCreated->text();
    ButtonCaptioned(d, "OK")->click();
  });
  Information("Timed.");
  // The same text as the log line of the message: YYYY-MM-DD hh:mm:ss.zzz, whatever the locale.
  const QRegularExpression fixed(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));
  EXPECT_TRUE(fixed.match(created).hasMatch()) << created.toStdString();
  EXPECT_EQ(created.toStdString(), DateTimeToText(MessageAt(0).DateTime, 3, nkFixed));
}

TEST(GetStrTest, CurAndDefFollowTheTextAndCancelKeepsTheValue) {
  std::string value = "Me";
  QTimer::singleShot(0, [] {
    TfGetStr* d = GetStrDialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Your User Name"));
    EXPECT_FALSE(d->ButtonCur->isEnabled());
    EXPECT_FALSE(d->ButtonDef->isEnabled());
    d->EditInput->setText(QStringLiteral("Other"));
    EXPECT_TRUE(d->ButtonCur->isEnabled());
    d->ButtonCancel->click();
  });
  EXPECT_FALSE(GetStr("Your &User Name", value, "Me"));
  EXPECT_EQ(value, "Me");
  QTimer::singleShot(0, [] {
    TfGetStr* d = GetStrDialog();
    d->ButtonDef->click();
    EXPECT_EQ(d->EditInput->text(), QStringLiteral("Default"));
    EXPECT_EQ(d->EditInput->maxLength(), 12);
    d->ButtonOK->click();
  });
  EXPECT_TRUE(GetStr("Name", value, "Default", false, 12));
  EXPECT_EQ(value, "Default");
}

TEST(GetIntTest, BoundsTicksButtonsAndBadInput) {
  int value = 400;
  QTimer::singleShot(0, [] {
    TfGetInt* d = GetIntDialog();
    EXPECT_EQ(d->EditInput->text(), QStringLiteral("365"));
    EXPECT_EQ(d->TrackBar->tickInterval(), 19);
    EXPECT_FALSE(d->ButtonMax->isEnabled());
    EXPECT_FALSE(d->ButtonUp->isEnabled());
    d->ButtonMin->click();
    EXPECT_EQ(d->LabelNow->text(), QStringLiteral("0"));
    d->ButtonUp->click();
    EXPECT_EQ(d->NowVal(), 1);
    QTest::keyClicks(d->EditInput, QStringLiteral("x"));
    EXPECT_FALSE(d->EditError->toPlainText().isEmpty());
    EXPECT_EQ(d->NowVal(), 1);
    d->ButtonOk->click();
  });
  EXPECT_TRUE(GetInt("Days", value, 0, 365, 30));
  EXPECT_EQ(value, 1);
  QTimer::singleShot(0, [] {
    TfGetInt* d = GetIntDialog();
    EXPECT_EQ(d->NowVal(), 5);  // Max below Min: both bounds are Min
    d->ButtonCancel->click();
  });
  EXPECT_FALSE(GetInt("Days", value, 5, 2, 3));
  EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace parlovex
