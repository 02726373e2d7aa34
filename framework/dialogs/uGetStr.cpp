// The text input dialog.
#include "framework/dialogs/uGetStr.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/core/uStrings.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/settings/uDictionary.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

// Builds the edit and four buttons once; Prepare fills them for each question, so one dialog can
// serve many calls.
TfGetStr::TfGetStr(QWidget* parent) : TDForm(parent) {
  setObjectName(QStringLiteral("fGetStr"));
  EditInput = new QLineEdit(this);
  EditInput->setObjectName(QStringLiteral("EditInput"));
  EditInput->setMinimumWidth(320);
  auto make = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromUtf8(name));
    // No button takes Enter through focus, so Enter always goes to OK, the only default button.
    b->setAutoDefault(false);
    return b;
  };
  ButtonCur = make("ButtonCur", "&Cur");
  ButtonDef = make("ButtonDef", "&Def");
  ButtonCur->setToolTip(QStringLiteral("Back to the value it had before this dialog"));
  ButtonDef->setToolTip(QStringLiteral("The default value"));
  ButtonOK = make("ButtonOK", "&OK");
  ButtonCancel = make("ButtonCancel", "&Cancel");
  ButtonOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonCur);
  buttons->addWidget(ButtonDef);
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(EditInput);
  layout->addLayout(buttons);
  // Cur and Def are greyed whenever the edit already holds their text, so a click always changes
  // something.
  connect(EditInput, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  // Restores the caller's value and selects it all, so typing replaces it at once.
  connect(ButtonCur, &QPushButton::clicked, this, [this] {
    EditInput->setText(FCurS);
    EditInput->selectAll();
    EditInput->setFocus();
  });
  connect(ButtonDef, &QPushButton::clicked, this, [this] {
    EditInput->setText(FDefS);
    EditInput->selectAll();
    EditInput->setFocus();
  });
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  TranslateForm(this);
}

// Each call resets the title, limit, echo mode and both one-click values, so nothing from an
// earlier question carries over.
void TfGetStr::Prepare(const QString& caption, const QString& value, const QString& defaultValue,
                       bool password, int maxLength) {
  setWindowTitle(Translated(RemoveAmpersands(caption.toStdString())));
  // A maxLength of 0 or below falls back to 32767, the default limit of QLineEdit, which is what
  // the header means by no limit.
  EditInput->setMaxLength(maxLength > 0 ? maxLength : 32767);
  FCurS = value;
  FDefS = defaultValue;
  EditInput->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  EditInput->setText(value);
  EditInput->selectAll();
  EditInput->setFocus();
  UpdateButtons();
}

void TfGetStr::UpdateButtons() {
  ButtonCur->setEnabled(EditInput->text() != FCurS);
  ButtonDef->setEnabled(EditInput->text() != FDefS);
}

// The QPointer turns null if the dialog was destroyed with its parent; the next call then builds a
// new one under whatever window is active at that moment.
TfGetStr* GetStrDialog() {
  // Owned by the main window when there is one, so that it goes with it.
  static QPointer<TfGetStr> dialog;
  if (dialog.isNull()) dialog = new TfGetStr(QApplication::activeWindow());
  return dialog.data();
}

bool GetStr(std::string_view caption, std::string& value, std::string_view defaultValue,
            bool password, int maxLength) {
  TfGetStr* dialog = GetStrDialog();
  dialog->Prepare(ToQString(caption), QString::fromStdString(value), ToQString(defaultValue),
                  password, maxLength);
  // Cancel, Escape and closing the window all end without Accepted, so value is written only on
  // OK.
  if (dialog->exec() != QDialog::Accepted) return false;
  value = dialog->EditInput->text().toStdString();
  return true;
}

}  // namespace parlovex
