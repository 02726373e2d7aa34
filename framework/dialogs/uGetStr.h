// The input dialog for one text: the edit with the caller's current value ("&Cur") and the
// default ("&Def") as one-click buttons.
#pragma once

#include <string>

#include "framework/widgets/uDForm.h"

class QLineEdit;
class QPushButton;

namespace parlovex {

class TfGetStr : public TDForm {
  Q_OBJECT
 public:
  explicit TfGetStr(QWidget* parent = nullptr);
  // Prepares the dialog for one question (caption, value, default, password, length limit).
  void Prepare(const QString& caption, const QString& value, const QString& defaultValue,
               bool password, int maxLength);
  QLineEdit* EditInput = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;
  QPushButton* ButtonCur = nullptr;
  QPushButton* ButtonDef = nullptr;

 private:
  void UpdateButtons();
  QString FCurS, FDefS;
};

// True and value replaced when the user confirms; false and value unchanged on Cancel or close.
// maxLength 0 = no limit. Must be called on the window thread.
bool GetStr(std::string_view caption, std::string& value, std::string_view defaultValue,
            bool password = false, int maxLength = 0);

// The dialog GetStr shows (created on first use, kept for later calls); tests drive it.
TfGetStr* GetStrDialog();

}  // namespace parlovex
