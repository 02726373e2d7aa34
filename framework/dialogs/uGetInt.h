// The input dialog for a whole number within bounds: edit, track bar, arrows and one-click
// buttons for the minimum, the caller's value, the default and the maximum.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "framework/widgets/uDForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace parlovex {

class TfGetInt : public TDForm {
  Q_OBJECT
 public:
  explicit TfGetInt(QWidget* parent = nullptr);
  void Prepare(std::string_view caption, std::int64_t value, std::int64_t minVal,
               std::int64_t maxVal, std::int64_t defVal);
  std::int64_t NowVal() const { return FNowVal; }
  std::int64_t CurVal() const { return FCurVal; }

  QLineEdit* EditInput = nullptr;
  QLabel *LabelMin = nullptr, *LabelMax = nullptr, *LabelNow = nullptr;
  QSlider* TrackBar = nullptr;
  QToolButton *ButtonUp = nullptr, *ButtonDown = nullptr;
  QPushButton *ButtonMin = nullptr, *ButtonCur = nullptr, *ButtonDef = nullptr,
              *ButtonMax = nullptr, *ButtonOk = nullptr, *ButtonCancel = nullptr;
  QPlainTextEdit* EditError = nullptr;

 private:
  void SetNow(std::int64_t value, bool fromEdit);
  std::int64_t FMinVal = 0, FCurVal = 0, FDefVal = 0, FMaxVal = 0, FNowVal = 0;
  bool FUpdating = false;
};

// True and value replaced when the user confirms; false and value unchanged otherwise. A max
// below min is taken as min. Must be called on the window thread.
bool GetInt(std::string_view caption, std::int64_t& value, std::int64_t minVal, std::int64_t maxVal,
            std::int64_t defVal);
bool GetInt(std::string_view caption, int& value, int minVal, int maxVal, int defVal);

// The dialog GetInt shows (created on first use, kept for later calls); tests drive it.
TfGetInt* GetIntDialog();

}  // namespace parlovex
