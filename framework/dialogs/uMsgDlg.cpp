// The message dialog over the process-wide message list.
#include "framework/dialogs/uMsgDlg.h"

#include <unistd.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "framework/core/uInputFormat.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uSound.h"
#include "framework/settings/uDictionary.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// Non-null only while Run is inside exec; being a QPointer, it also turns null if that dialog is
// destroyed.
QPointer<TfMsgDlg> gVisible;

// Debug and Information share one icon; a level not listed gives nullptr, and ShowItem then clears
// the image.
const char* LevelIconName(TMessageLevel level) {
  switch (level) {
    case mlConfirmation:
      return "dialog-question";
    case mlDebug:
      return "dialog-information";
    case mlInformation:
      return "dialog-information";
    case mlWarning:
      return "dialog-warning";
    case mlError:
      return "dialog-error";
    case mlFatalError:
      return "dialog-error";
    default:
      return nullptr;
  }
}

// Used only when the icon theme has no icon of the name LevelIconName gives.
QStyle::StandardPixmap LevelFallbackIcon(TMessageLevel level) {
  switch (level) {
    case mlConfirmation:
      return QStyle::SP_MessageBoxQuestion;
    case mlWarning:
      return QStyle::SP_MessageBoxWarning;
    case mlError:
    case mlFatalError:
      return QStyle::SP_MessageBoxCritical;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

// A nullptr result means no sound is played for that level.
const char* LevelSound(TMessageLevel level) {
  switch (level) {
    case mlConfirmation:
      return "SystemQuestion";
    case mlDebug:
    case mlInformation:
    case mlWarning:
      return "SystemExclamation";
    case mlError:
    case mlFatalError:
      return "SystemHand";
    default:
      return nullptr;
  }
}

// The fully saturated colour at step of a hue circle of 1530 steps.
QColor HueColor(int step) {
  // Six runs of 255 steps each, one channel rising or falling per run. For example, step 300 gives
  // run 1 and v 45, so (210, 255, 0); step 1530 wraps to 0, which is pure red.
  step %= 1530;
  const int run = step / 255, v = step % 255;
  switch (run) {
    case 0:
      return {255, v, 0};
    case 1:
      return {255 - v, 255, 0};
    case 2:
      return {0, 255, v};
    case 3:
      return {0, 255 - v, 255};
    case 4:
      return {v, 0, 255};
    default:
      return {255, 0, 255 - v};
  }
}

}  // namespace

// Only the fixed parts are built here; the answer buttons are created later by ShowItem, in the
// row named AnswerRow.
TfMsgDlg::TfMsgDlg(QWidget* parent) : TDForm(parent) {
  setObjectName(QStringLiteral("fMsgDlg"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* labelMessage = new QLabel(QStringLiteral("Message"), this);
  labelMessage->setObjectName(QStringLiteral("LabelMessage"));
  ButtonPrev = new QToolButton(this);
  ButtonPrev->setObjectName(QStringLiteral("ButtonPrev"));
  ButtonPrev->setArrowType(Qt::LeftArrow);
  ButtonNext = new QToolButton(this);
  ButtonNext->setObjectName(QStringLiteral("ButtonNext"));
  ButtonNext->setArrowType(Qt::RightArrow);
  EditIndex = new QLineEdit(this);
  EditIndex->setObjectName(QStringLiteral("EditIndex"));
  EditIndex->setMaximumWidth(56);
  auto* slash = new QLabel(QStringLiteral("/"), this);
  PanelCount = new QLabel(this);
  PanelCount->setObjectName(QStringLiteral("PanelCount"));
  PanelCount->setFrameShape(QFrame::StyledPanel);
  PanelCount->setMinimumWidth(40);
  top->addWidget(labelMessage);
  top->addWidget(ButtonPrev);
  top->addWidget(EditIndex);
  top->addWidget(slash);
  top->addWidget(PanelCount);
  top->addWidget(ButtonNext);
  top->addStretch();
  layout->addLayout(top);

  auto* info = new QGridLayout;
  Image = new QLabel(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setFixedSize(48, 48);
  LabelTimeLeft = new QLabel(QStringLiteral("Time to Close:"), this);
  LabelTimeLeft->setObjectName(QStringLiteral("LabelTimeLeft"));
  PanelTimeLeft = new QLabel(this);
  PanelTimeLeft->setObjectName(QStringLiteral("PanelTimeLeft"));
  PanelTimeLeft->setMinimumWidth(60);
  LabelCreated = new QLabel(QStringLiteral("Created:"), this);
  LabelCreated->setObjectName(QStringLiteral("LabelCreated"));
  PanelCreated = new QLabel(this);
  PanelCreated->setObjectName(QStringLiteral("PanelCreated"));
  info->addWidget(Image, 0, 0, 2, 1);
  info->addWidget(LabelTimeLeft, 0, 1);
  info->addWidget(PanelTimeLeft, 0, 2);
  info->addWidget(LabelCreated, 1, 1);
  info->addWidget(PanelCreated, 1, 2);
  info->setColumnStretch(3, 1);
  layout->addLayout(info);

  MemoMsg = new QTextEdit(this);
  MemoMsg->setObjectName(QStringLiteral("MemoMsg"));
  MemoMsg->setReadOnly(true);
  MemoMsg->setLineWrapMode(QTextEdit::NoWrap);
  MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MemoMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(MemoMsg, 1);

  auto* bottom = new QHBoxLayout;
  ButtonAll = new QPushButton(QStringLiteral("&Use Answer for All"), this);
  ButtonAll->setObjectName(QStringLiteral("ButtonAll"));
  ButtonAll->setCheckable(true);
  ButtonAll->setAutoDefault(false);
  ButtonExit = new QPushButton(QStringLiteral("&Close Program"), this);
  ButtonExit->setObjectName(QStringLiteral("ButtonExit"));
  ButtonExit->setAutoDefault(false);
  bottom->addWidget(ButtonAll);
  bottom->addWidget(ButtonExit);
  bottom->addStretch();
  layout->addLayout(bottom);
  auto* answers = new QHBoxLayout;
  answers->setObjectName(QStringLiteral("AnswerRow"));
  answers->addStretch();
  answers->setSpacing(8);
  // The name lets ShowItem find this row with findChild; the leading stretch pushes the answer
  // buttons to the right.
  layout->addLayout(answers);

  connect(ButtonPrev, &QToolButton::clicked, this, [this] {
    if (FActItem > 0) ShowItem(FActItem - 1);
  });
  connect(ButtonNext, &QToolButton::clicked, this, [this] {
    if (FActItem + 1 < MessageCount()) ShowItem(FActItem + 1);
  });
  connect(EditIndex, &QLineEdit::editingFinished, this, [this] {
    const auto count = static_cast<std::int32_t>(MessageCount());
    if (count == 0) return;
    // A number out of range is bounded; text that is no number keeps the current position.
    TParserMessages messages;
    const std::int32_t n =
        TextToInteger(EditIndex->text().toStdString(), true, 1,
                      static_cast<std::int32_t>(FActItem) + 1, count, 1, &messages);
    // The edit shows positions counted from 1, so n - 1 turns the number back into an index.
    ShowItem(static_cast<std::size_t>(n - 1));
  });
  connect(ButtonExit, &QPushButton::clicked, this, &TfMsgDlg::ExitClick);
  // The one-second tick both redraws the countdown and, once it has run out, answers.
  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, &TfMsgDlg::Tick);
  FActivity.start();
  TranslateForm(this);
}

// ShowItem calls this after each message, so answer buttons created for that message also report
// mouse movement and Shift to eventFilter.
void TfMsgDlg::WatchChildren() {
  setMouseTracking(true);
  for (QWidget* w : findChildren<QWidget*>()) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
}

// FActItem ends as the message last shown, whether the user browsed to it or Answer moved to it.
std::size_t TfMsgDlg::Run(std::size_t index) {
  PanelCount->setText(QString::number(MessageCount()));
  FActivity.restart();
  ShowItem(index);
  UpdateTimeLeft();
  Timer1.start();
  gVisible = this;
  exec();
  gVisible = nullptr;
  Timer1.stop();
  return FActItem;
}

namespace {

// The context of a message with the time it was raised: the message list may be emptied and
// its places taken by other messages.
std::map<std::size_t, std::pair<TDateTime, QString>>& QuestionContexts() {
  // Keyed by list index; the stored time lets ShowItem tell the message the context was set for
  // from a later one in the same place.
  static std::map<std::size_t, std::pair<TDateTime, QString>> contexts;
  return contexts;
}

bool OffersRetryAndIgnore(const TMessageRecord& m) {
  return std::find(m.Buttons.begin(), m.Buttons.end(), "&Retry") != m.Buttons.end() &&
         std::find(m.Buttons.begin(), m.Buttons.end(), "&Ignore") != m.Buttons.end();
}

}  // namespace

void SetQuestionContext(std::size_t Index, const QString& Context) {
  // Index must name an existing message; a second call for the same index replaces the first.
  QuestionContexts()[Index] = {MessageAt(Index).DateTime, Context};
}

// The index is clamped to the list: with 5 messages, index 9 shows message 4. An empty list
// changes nothing.
void TfMsgDlg::ShowItem(std::size_t index) {
  const std::size_t count = MessageCount();
  if (count == 0) return;
  FActItem = std::min(index, count - 1);
  const TMessageRecord m = MessageAt(FActItem);
  PanelCount->setText(QString::number(count));
  EditIndex->setText(QString::number(FActItem + 1));
  PanelCreated->setText(ToQString(DateTimeToText(m.DateTime, 3, nkFixed)));
  setWindowTitle(Translated(MessageLevelNames[static_cast<std::size_t>(m.MsgType)]));
  if (const char* icon = LevelIconName(m.MsgType)) {
    const QIcon i = QIcon::fromTheme(QString::fromLatin1(icon),
                                     style()->standardIcon(LevelFallbackIcon(m.MsgType)));
    Image->setPixmap(i.pixmap(32, 32));
  } else {
    Image->clear();
  }

  // The text, translated unless it is a system error text, with the parameters highlighted.
  const std::string text = m.Text.rfind("Error Code", 0) == 0 ? m.Text : TranslateMessage(m.Text);
  const TFilledMessage filled = FillMessageParams(text, m.Param);
  // Below the text (the highlighted ranges count from its start): what was being done, and what
  // the two answers do.
  QString shown = ToQString(filled.Text);
  const bool retryIgnore = OffersRetryAndIgnore(m);
  if (retryIgnore) {
    // The context is shown only while the message at that index still has the time recorded with
    // it.
    const auto context = QuestionContexts().find(FActItem);
    if (context != QuestionContexts().end() && context->second.first == m.DateTime &&
        !context->second.second.isEmpty())
      shown += QStringLiteral("\n\n") +
               Translated("This happened during: %1").arg(context->second.second);
    shown += QStringLiteral("\n\n") +
             Translated(
                 "Retry tries the same step again, for example after you closed the "
                 "program that holds the file, freed disk space or changed its "
                 "permissions. Ignore leaves this file as it is and goes on with the "
                 "next one; the closing line counts it.");
  }
  MemoMsg->setPlainText(shown);
  const QColor textColour = palette().color(QPalette::Text);
  for (const auto& range : filled.Ranges) {
    // Offsets are in bytes of UTF-8; the editor counts UTF-16 units.
    const int start =
        static_cast<int>(ToQString(std::string_view(filled.Text).substr(0, range.Offset)).size());
    const int length = static_cast<int>(
        ToQString(std::string_view(filled.Text).substr(range.Offset, range.Length)).size());
    // Parameter 0 gets step 0, red; parameter 1 gets step 128, (255, 128, 0). Averaging with the
    // text colour keeps the result near the theme: on black text, parameter 1 becomes (127, 64,
    // 0).
    const QColor hue = HueColor(static_cast<int>(range.ParamIndex * 128 % 1530));
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor((hue.red() + textColour.red()) / 2,
                                (hue.green() + textColour.green()) / 2,
                                (hue.blue() + textColour.blue()) / 2));
    QTextCursor cursor(MemoMsg->document());
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
  }

  // Answer buttons: reused between messages, surplus ones hidden.
  auto* answers = findChild<QHBoxLayout*>(QStringLiteral("AnswerRow"));
  // The button list only grows. Each button keeps the index it was made with, so button i always
  // answers i.
  while (FButtons.size() < m.Buttons.size()) {
    auto* b = new QPushButton(this);
    const int i = static_cast<int>(FButtons.size());
    b->setObjectName(QStringLiteral("Button") + QString::number(i));
    b->setCheckable(true);
    connect(b, &QPushButton::clicked, this, [this, i] { Answer(i); });
    answers->addWidget(b);
    FButtons.push_back(b);
  }
  const QFontMetrics metrics(font());
  int buttonsWidth = 0;
  for (std::size_t i = 0; i < FButtons.size(); ++i) {
    QPushButton* b = FButtons[i];
    if (i >= m.Buttons.size()) {
      b->hide();
      continue;
    }
    const QString caption = Translated(m.Buttons[i]);
    b->setText(caption);
    // For example, a caption 40 pixels wide gives w = 50, which is not above 70, so the width
    // becomes 81. Wider captions keep their own width, and never less than the style's size hint.
    const int w = metrics.horizontalAdvance(caption) + 10;
    b->setFixedSize(std::max(w > 70 ? w : 81, b->sizeHint().width()),
                    std::max(23, b->sizeHint().height()));
    // A Res of -1 means unanswered. An answered message shows its chosen button checked, with all
    // buttons disabled.
    b->setChecked(static_cast<int>(i) == m.Res);
    b->setEnabled(m.Res == -1);
    b->setDefault(i == 0);
    b->setToolTip(!retryIgnore                ? QString()
                  : m.Buttons[i] == "&Retry"  ? Translated("Tries the same step again")
                  : m.Buttons[i] == "&Ignore" ? Translated("Leaves this file out and goes on")
                                              : QString());
    b->show();
    // The 8 matches the row's spacing; the total sets the minimum dialog width further down.
    buttonsWidth += b->width() + 8;
  }
  ButtonAll->setChecked(m.Ignore != iaNone);
  ButtonAll->setEnabled(m.Res == -1);

  // Size: one row per line plus one, at least three; limited to the screen less 128 pixels.
  // Measured unwrapped: a previous message may have left the memo wrapping.
  MemoMsg->setLineWrapMode(QTextEdit::NoWrap);
  const QStringList lines = MemoMsg->toPlainText().split(QLatin1Char('\n'));
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // Bold parameters are wider than the plain metrics say: the laid-out text decides.
  widest = std::max(
      widest, static_cast<int>(MemoMsg->document()->idealWidth()) + 2 * MemoMsg->frameWidth());
  const QRect work =
      (screen() != nullptr ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
  const int margin = layout()->contentsMargins().left();
  // A line wider than two thirds of the screen (a long explanation) wraps, rather than
  // stretching the dialog across the screen.
  const int widestAllowed = std::max({work.width() * 2 / 3, buttonsWidth + 2 * margin, 320});
  // On a 1920-pixel-wide screen, widestAllowed is 1280 unless the buttons need more, so lines of
  // about 1250 pixels or more cause wrapping.
  const bool wrap = widest + 2 * margin + 12 > widestAllowed;
  if (wrap) MemoMsg->setLineWrapMode(QTextEdit::WidgetWidth);
  // One line gives 3 rows; five lines give 6.
  const int rows = std::max(3, static_cast<int>(lines.size()) + 1);
  int memoHeight = rows * metrics.height() + 6;
  if (wrap) {
    // When wrapping, the height is read from the document laid out at the final width, plus one
    // line of room.
    MemoMsg->document()->setTextWidth(widestAllowed - 2 * margin - 2 * MemoMsg->frameWidth());
    memoHeight = std::max(memoHeight, static_cast<int>(MemoMsg->document()->size().height()) +
                                          2 * MemoMsg->frameWidth() + metrics.height());
  }
  // Everything in the dialog except the memo; subtracting it leaves the height the memo may take
  // on the screen.
  const int chrome = sizeHint().height() - MemoMsg->sizeHint().height();
  const int maxMemo = std::max(3 * metrics.height(), work.height() - 128 - chrome);
  int extraWidth = 0;
  // When the text is cut to the screen, 20 extra pixels of width leave room for the vertical
  // scroll bar that then appears.
  if (memoHeight > maxMemo) {
    memoHeight = maxMemo;
    extraWidth = 20;
  }
  MemoMsg->setFixedHeight(memoHeight);
  const int width =
      wrap ? widestAllowed
           : std::min(work.width(),
                      std::max({widest + 2 * margin + 12 + extraWidth, buttonsWidth + 2 * margin,
                                PanelCreated->sizeHint().width() + 160, 320}));
  MemoMsg->setFixedWidth(width - 2 * margin);
  adjustSize();
  // Fixed to the computed size, so a message shown later recomputes the size instead of inheriting
  // this one.
  setFixedSize(sizeHint());
  WatchChildren();
  // Reapplies the Shift captions after the size is set.
  SetShiftDown(FShiftDown);
  UpdateTimeLeft();
  // AutomaticAnswer returns a valid index for a non-empty list, and the loop above made at least
  // as many buttons.
  if (!m.Buttons.empty() && m.Res == -1) {
    const int automatic = AutomaticAnswer(m.Buttons);
    for (std::size_t i = 0; i < m.Buttons.size(); ++i)
      FButtons[i]->setDefault(static_cast<int>(i) == automatic);
    FButtons[static_cast<std::size_t>(automatic)]->setFocus();
  }
}

// Only buttons of the current message are searched; hidden surplus buttons never count.
int TfMsgDlg::FocusedAnswer() const {
  const std::size_t shown = MessageAt(FActItem).Buttons.size();
  for (std::size_t i = 0; i < shown && i < FButtons.size(); ++i)
    if (FButtons[i]->hasFocus()) return static_cast<int>(i);
  for (std::size_t i = 0; i < shown && i < FButtons.size(); ++i)
    if (FButtons[i]->isDefault()) return static_cast<int>(i);
  return -1;
}

// Use Answer for All gives iaSame, or iaAll with Shift held. Afterwards the dialog moves to the
// first question still unanswered and closes only when none is left.
void TfMsgDlg::Answer(int res) {
  const bool shift = FShiftDown || (QApplication::keyboardModifiers() & Qt::ShiftModifier);
  const TIgnoreAll ignore = ButtonAll->isChecked() ? (shift ? iaAll : iaSame) : iaNone;
  AnswerMessage(FActItem, res, ignore);
  const std::size_t count = MessageCount();
  for (std::size_t i = 0; i < count; ++i) {
    if (MessageAt(i).Res == -1 && !MessageAt(i).Buttons.empty()) {
      FActivity.restart();
      ShowItem(i);
      return;
    }
  }
  accept();
}

void TfMsgDlg::UpdateTimeLeft() {
  if (MessageCount() == 0) return;
  const TMessageRecord m = MessageAt(FActItem);
  // A TimeLeft of 0 means the message has no countdown; an answered message shows none either.
  if (m.TimeLeft == 0 || m.Res != -1) {
    PanelTimeLeft->clear();
    return;
  }
  // With TimeLeft 10 and 2500 ms since the last activity, 7499 ms is shown.
  const std::int64_t left = std::int64_t{m.TimeLeft} * 1000 - FActivity.elapsed() - 1;
  PanelTimeLeft->setText(
      ToQString(MillisecondsToText(std::max<std::int64_t>(left, 0), 0, 1, nkFixed)));
}

void TfMsgDlg::Tick() {
  if (MessageCount() == 0) return;
  const TMessageRecord m = MessageAt(FActItem);
  // Any activity restarts FActivity, so the countdown measures the time since the user last moved
  // the mouse over the dialog.
  if (m.TimeLeft != 0 && m.Res == -1 && FActivity.elapsed() >= std::int64_t{m.TimeLeft} * 1000) {
    // The countdown gives the answer the dialog shows as the one Enter would choose.
    const int answer = FocusedAnswer();
    // A message without answer buttons simply closes when its time runs out.
    if (answer < 0) {
      reject();
    } else {
      // The timer pauses while answering, and restarts only if Answer left the dialog open, that
      // is, if another question is now shown.
      Timer1.stop();
      FButtons[static_cast<std::size_t>(answer)]->setChecked(true);
      Answer(answer);
      if (isVisible()) Timer1.start();
    }
    return;
  }
  UpdateTimeLeft();
}

void TfMsgDlg::SetShiftDown(bool shift) {
  FShiftDown = shift;
  ButtonAll->setText(Translated(shift ? "Never Show" : "&Use Answer for All"));
  ButtonExit->setText(Translated(shift ? "Terminate" : "&Close Program"));
}

// The main window is recognised by the object name fMain.
void TfMsgDlg::ExitClick() {
  QMainWindow* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w);
        m != nullptr && w->objectName() == QStringLiteral("fMain"))
      main = m;
  const bool shift = FShiftDown || (QApplication::keyboardModifiers() & Qt::ShiftModifier);
  // Without a main window, or with Shift held, the process ends at once through _exit, without
  // running exit handlers or destructors.
  if (main == nullptr || shift) ::_exit(1);
  reject();
  // The close is queued, so it runs from the event loop after this dialog's exec has returned.
  QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
}

// Events are only observed, never consumed. Clicking the time-left label or panel stops the timer
// and with it the countdown.
bool TfMsgDlg::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
      FActivity.restart();
      break;
    case QEvent::MouseButtonPress:
      if (watched == LabelTimeLeft || watched == PanelTimeLeft) Timer1.stop();
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
        SetShiftDown(event->type() == QEvent::KeyPress);
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

// A click on the dialog itself clears the countdown of the current message; UpdateTimeLeft then
// redraws the panel.
void TfMsgDlg::mousePressEvent(QMouseEvent* event) {
  ClearMessageTimeLeft(FActItem);
  UpdateTimeLeft();
  QDialog::mousePressEvent(event);
}

void TfMsgDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) SetShiftDown(true);
  QDialog::keyPressEvent(event);
}

void TfMsgDlg::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) SetShiftDown(false);
  QDialog::keyReleaseEvent(event);
}

// No Tick can answer while the dialog is hidden.
void TfMsgDlg::hideEvent(QHideEvent* event) {
  Timer1.stop();
  QDialog::hideEvent(event);
}

// For {"&Retry", "&Cancel", "&Ignore"} this gives 2; for {"&Ignore", "&Retry"} it gives 0; for an
// empty list, -1.
int AutomaticAnswer(const std::vector<std::string>& buttons) {
  if (buttons.empty()) return -1;
  if (buttons.front() == "&Retry") {
    for (std::size_t i = 1; i < buttons.size(); ++i)
      if (buttons[i] == "&Ignore") return static_cast<int>(i);
  }
  return 0;
}

TfMsgDlg* VisibleMessageDialog() {
  return gVisible.data();
}

void InstallMessageDialog() {
  // Each message gets a new dialog on the stack; its sound plays before it opens.
  SetMessageDialogHandler([](std::size_t index) -> std::size_t {
    auto show = [index] {
      if (const char* sound = LevelSound(MessageAt(index).MsgType)) PlayWindowsSound(sound);
      TfMsgDlg dialog(QApplication::activeWindow());
      return dialog.Run(index);
    };
    // On the window thread the dialog runs directly; a blocking queued call from there would wait
    // on itself.
    if (QThread::currentThread() == qApp->thread()) return show();
    std::size_t shown = index;
    // The calling thread blocks until show has finished, so the captures by reference stay valid.
    QMetaObject::invokeMethod(
        qApp, [&shown, &show] { shown = show(); }, Qt::BlockingQueuedConnection);
    return shown;
  });
}

}  // namespace parlovex
