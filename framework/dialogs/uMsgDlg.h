// The message dialog: shows the messages of the process-wide message list one at a time, lets
// the user browse them, answer, answer once for all ("Use Answer for All", with Shift "Never
// Show") and, after a countdown that mouse activity restarts, answers by itself with the
// focused answer.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/widgets/uDForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace parlovex {

class TfMsgDlg : public TDForm {
  Q_OBJECT
 public:
  explicit TfMsgDlg(QWidget* parent = nullptr);
  // Shows message index (normally the last) modally; returns the index of the message shown
  // last when the dialog closed.
  std::size_t Run(std::size_t index);
  void ShowItem(std::size_t index);
  std::size_t ActItem() const { return FActItem; }
  // The answer buttons of the message shown (visible ones first).
  const std::vector<QPushButton*>& AnswerButtons() const { return FButtons; }

  QToolButton* ButtonPrev = nullptr;
  QToolButton* ButtonNext = nullptr;
  QLineEdit* EditIndex = nullptr;
  QLabel* PanelCount = nullptr;
  QLabel* Image = nullptr;
  QLabel* LabelTimeLeft = nullptr;
  QLabel* PanelTimeLeft = nullptr;
  QLabel* LabelCreated = nullptr;
  QLabel* PanelCreated = nullptr;
  QTextEdit* MemoMsg = nullptr;
  QPushButton* ButtonExit = nullptr;
  QPushButton* ButtonAll = nullptr;
  QTimer Timer1;

  // Sets the activity time to now (mouse movement over the dialog).
  void RestartCountdown() { FActivity.restart(); }
  // Shows "Never Show" / "Terminate" while shift is true.
  void SetShiftDown(bool shift);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Answer(int res);
  void Tick();
  void UpdateTimeLeft();
  void ExitClick();
  // The answer button that has the focus, else the default one; -1 when there is none.
  int FocusedAnswer() const;
  void WatchChildren();

  std::size_t FActItem = 0;
  bool FShiftDown = false;
  std::vector<QPushButton*> FButtons;
  QElapsedTimer FActivity;
};

// The answer a question starts focused on and the countdown gives unless the user moves the
// focus: the first button, but Ignore where the first is Retry, so that nobody at the screen
// never means a failing operation repeated every few seconds.
int AutomaticAnswer(const std::vector<std::string>& buttons);

// Installs the dialog as the handler of the message functions. Messages raised on another
// thread are shown on the window thread while that thread waits.
void InstallMessageDialog();

// What the program was doing when the message at Index was raised ("Merge Source XML to Target
// XML, writing"): shown below the text of that message when it offers Retry and Ignore, with
// what each of the two does.
void SetQuestionContext(std::size_t Index, const QString& Context);

// The dialog being shown, or nullptr (tests drive it).
TfMsgDlg* VisibleMessageDialog();

}  // namespace parlovex
