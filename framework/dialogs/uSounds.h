// The sounds dialog: every event sound the program plays, each switched on or off, with "Play"
// to hear one. OK keeps the switches (and writes them to the settings file); Cancel drops them.
#pragma once

#include "framework/widgets/uDForm.h"

class QPushButton;
class QTreeWidget;

namespace parlovex {

class TfSounds : public TDForm {
  Q_OBJECT
 public:
  explicit TfSounds(QWidget* parent = nullptr);
  // Applies the switches shown to the event sounds and, when there is one, to MainIni.
  void Apply();

  QTreeWidget* ListSounds = nullptr;
  QPushButton* ButtonPlay = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;

 private:
  void PlaySelected();
};

// Shows the sounds dialog modally. Window thread only.
void ShowSoundsDialog(QWidget* parent);

// The sounds dialog while it is shown, or nullptr (tests drive it).
TfSounds* VisibleSoundsDialog();

}  // namespace parlovex
