// The whole-number input dialog.
#include "framework/dialogs/uGetInt.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "framework/core/uInputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/core/uStrings.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/settings/uDictionary.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

// Builds the controls in rows: the value edit with up and down arrows, the slider with its bound
// and current-value labels, the Min, Cur, Def and Max buttons, a read-only error box, then OK and
// Cancel. The values themselves come later from Prepare.
TfGetInt::TfGetInt(QWidget* parent) : TDForm(parent) {
  setObjectName(QStringLiteral("fGetInt"));
  auto* layout = new QVBoxLayout(this);
  auto* valueRow = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Value"), this);
  EditInput = new QLineEdit(this);
  EditInput->setObjectName(QStringLiteral("EditInput"));
  EditInput->setMaxLength(15);
  label->setBuddy(EditInput);
  ButtonUp = new QToolButton(this);
  ButtonUp->setObjectName(QStringLiteral("ButtonUp"));
  ButtonUp->setArrowType(Qt::UpArrow);
  ButtonDown = new QToolButton(this);
  ButtonDown->setObjectName(QStringLiteral("ButtonDown"));
  ButtonDown->setArrowType(Qt::DownArrow);
  valueRow->addWidget(label);
  valueRow->addWidget(EditInput, 1);
  valueRow->addWidget(ButtonUp);
  valueRow->addWidget(ButtonDown);
  layout->addLayout(valueRow);

  TrackBar = new QSlider(Qt::Horizontal, this);
  TrackBar->setObjectName(QStringLiteral("TrackBar"));
  TrackBar->setTickPosition(QSlider::TicksBelow);
  TrackBar->setMinimumWidth(300);
  layout->addWidget(TrackBar);
  auto* labels = new QHBoxLayout;
  LabelMin = new QLabel(this);
  LabelMin->setObjectName(QStringLiteral("LabelMin"));
  LabelNow = new QLabel(this);
  LabelNow->setObjectName(QStringLiteral("LabelNow"));
  LabelNow->setAlignment(Qt::AlignCenter);
  LabelMax = new QLabel(this);
  LabelMax->setObjectName(QStringLiteral("LabelMax"));
  LabelMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  labels->addWidget(LabelMin, 1);
  labels->addWidget(LabelNow, 1);
  labels->addWidget(LabelMax, 1);
  layout->addLayout(labels);

  auto make = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromUtf8(name));
    // No button becomes the default on focus, so Enter goes to the OK button that is made default
    // below.
    b->setAutoDefault(false);
    return b;
  };
  auto* values = new QHBoxLayout;
  ButtonMin = make("ButtonMin", "&Min");
  ButtonCur = make("ButtonCur", "C&ur");
  ButtonDef = make("ButtonDef", "&Def");
  ButtonMax = make("ButtonMax", "M&ax");
  ButtonCur->setToolTip(QStringLiteral("Back to the value it had before this dialog"));
  ButtonDef->setToolTip(QStringLiteral("The default value"));
  ButtonMin->setToolTip(QStringLiteral("The smallest value allowed"));
  ButtonMax->setToolTip(QStringLiteral("The largest value allowed"));
  for (QPushButton* b : {ButtonMin, ButtonCur, ButtonDef, ButtonMax}) values->addWidget(b);
  layout->addLayout(values);
  EditError = new QPlainTextEdit(this);
  EditError->setObjectName(QStringLiteral("EditError"));
  EditError->setReadOnly(true);
  // Room for two lines of error text.
  EditError->setFixedHeight(2 * fontMetrics().height() + 10);
  layout->addWidget(EditError);
  auto* ok = new QHBoxLayout;
  ButtonOk = make("ButtonOk", "&OK");
  ButtonOk->setDefault(true);
  ButtonCancel = make("ButtonCancel", "&Cancel");
  ok->addStretch();
  ok->addWidget(ButtonOk);
  ok->addWidget(ButtonCancel);
  layout->addLayout(ok);

  // textEdited fires only on the user's typing; the value goes in with fromEdit true so that
  // SetNow leaves the typed text and the error message in place.
  connect(EditInput, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (FUpdating) return;
    TParserMessages messages;
    const std::int64_t v =
        TextToInt64(text.toStdString(), true, FMinVal, FNowVal, FMaxVal, 1, &messages);
    EditError->setPlainText(
        QString::fromStdString(messages.Empty() ? std::string() : messages.ToString()));
    SetNow(v, true);
  });
  // Setting the slider from SetNow or Prepare also emits valueChanged; FUpdating keeps that from
  // coming back into SetNow.
  connect(TrackBar, &QSlider::valueChanged, this, [this](int v) {
    if (!FUpdating) SetNow(v, false);
  });
  connect(ButtonMin, &QPushButton::clicked, this, [this] { SetNow(FMinVal, false); });
  connect(ButtonCur, &QPushButton::clicked, this, [this] { SetNow(FCurVal, false); });
  connect(ButtonDef, &QPushButton::clicked, this, [this] { SetNow(FDefVal, false); });
  connect(ButtonMax, &QPushButton::clicked, this, [this] { SetNow(FMaxVal, false); });
  // Up and Down step by one and stop at the bounds; SetNow also disables the arrow at each bound.
  connect(ButtonUp, &QToolButton::clicked, this, [this] {
    if (FNowVal < FMaxVal) SetNow(FNowVal + 1, false);
  });
  connect(ButtonDown, &QToolButton::clicked, this, [this] {
    if (FNowVal > FMinVal) SetNow(FNowVal - 1, false);
  });
  connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Translated after every control exists, so all the captions and tool tips above are covered.
  TranslateForm(this);
}

void TfGetInt::Prepare(std::string_view caption, std::int64_t value, std::int64_t minVal,
                       std::int64_t maxVal, std::int64_t defVal) {
  // A maximum below the minimum collapses the range to the single value minVal.
  if (maxVal < minVal) maxVal = minVal;
  FMinVal = minVal;
  FMaxVal = maxVal;
  FDefVal = defVal;
  // Only the starting value is clamped; defVal is stored as given.
  FCurVal = std::clamp(value, minVal, maxVal);
  setWindowTitle(Translated(RemoveAmpersands(caption)));
  LabelMin->setText(QString::number(minVal));
  LabelMax->setText(QString::number(maxVal));
  // Guards the range change below, since setRange can move the slider and emit valueChanged before
  // FNowVal is set.
  FUpdating = true;
  // A slider holds 32-bit positions: the bounds are cut to them.
  const int lo = static_cast<int>(std::clamp<std::int64_t>(minVal, INT_MIN, INT_MAX));
  const int hi = static_cast<int>(std::clamp<std::int64_t>(maxVal, INT_MIN, INT_MAX));
  TrackBar->setRange(lo, hi);
  // About one twentieth of the range, rounded up and capped so it fits an int: range 0..100 gives
  // (100+19)/20 = 5, range 0..10 gives 1, and an empty range gives 0, which is raised to 1 below.
  const std::int64_t step = (std::min<std::int64_t>(maxVal - minVal, 1073741823) + 19) / 20;
  TrackBar->setTickInterval(static_cast<int>(std::max<std::int64_t>(step, 1)));
  TrackBar->setPageStep(static_cast<int>(std::max<std::int64_t>(step, 1)));
  FUpdating = false;
  EditError->clear();
  // Shows the starting value in the edit, slider and label and sets which buttons are enabled.
  SetNow(FCurVal, false);
  EditInput->selectAll();
  EditInput->setFocus();
}

void TfGetInt::SetNow(std::int64_t value, bool fromEdit) {
  FNowVal = value;
  FUpdating = true;
  // Values from the slider and the buttons rewrite the edit and clear the error; a typed value
  // leaves both as the user has them.
  if (!fromEdit) {
    EditInput->setText(QString::number(value));
    EditInput->selectAll();
    EditError->clear();
  }
  // Outside the int range the slider stops at its end, while the edit and label keep the full
  // value.
  TrackBar->setValue(static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)));
  LabelNow->setText(QString::number(value));
  FUpdating = false;
  // Each shortcut button is disabled when pressing it would not change the value.
  ButtonMin->setEnabled(FNowVal != FMinVal);
  ButtonCur->setEnabled(FNowVal != FCurVal);
  ButtonDef->setEnabled(FNowVal != FDefVal);
  ButtonMax->setEnabled(FNowVal != FMaxVal);
  ButtonUp->setEnabled(FNowVal < FMaxVal);
  ButtonDown->setEnabled(FNowVal > FMinVal);
}

// One dialog is created on first use, with the active window as parent, and then reused; the
// QPointer becomes null if the dialog is deleted, and a new one is then made.
TfGetInt* GetIntDialog() {
  static QPointer<TfGetInt> dialog;
  if (dialog.isNull()) dialog = new TfGetInt(QApplication::activeWindow());
  return dialog.data();
}

bool GetInt(std::string_view caption, std::int64_t& value, std::int64_t minVal, std::int64_t maxVal,
            std::int64_t defVal) {
  TfGetInt* dialog = GetIntDialog();
  dialog->Prepare(caption, value, minVal, maxVal, defVal);
  // Runs modally; on Cancel, value is left untouched.
  if (dialog->exec() != QDialog::Accepted) return false;
  value = dialog->NowVal();
  return true;
}

// Widens to 64 bits, runs the same dialog and narrows the answer back to int.
bool GetInt(std::string_view caption, int& value, int minVal, int maxVal, int defVal) {
  std::int64_t v = value;
  if (!GetInt(caption, v, minVal, maxVal, defVal)) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace parlovex
