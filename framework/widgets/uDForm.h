// The framework's window base: a stored placement in the settings file, the caption, and a
// background drawn in the look every framework window shares (a gradient or a plain colour).
#pragma once

#include <QColor>
#include <QDialog>
#include <QMainWindow>
#include <string>
#include <string_view>

#include "framework/settings/uDIniFile.h"

class QPainter;

namespace parlovex {

// The look of every framework window: textured (a gradient from the colour) or plain. An
// invalid colour stands for the palette's button colour, which is also the default; the texture
// is on by default. Setting it repaints every framework window. Window thread only.
void SetFormLook(bool texture, QColor color);
bool FormLookTexture();
QColor FormLookColor();
// The colour the window's background is drawn from: the look's colour, or the window's
// palette button colour when the look names none.
QColor FormBackgroundColor(const QWidget* form);
// Draws the background of the window in the current look.
void PaintFormBackground(QWidget* form, QPainter& painter);

// Greys an editor the desktop's way, or gives it back the application's colours: the grey-text
// colour on white, or on black when that grey is light (2 x red + 4 x green + blue above 1020).
void SetGreyedLook(QWidget* editor, bool greyed);

// What every framework window has, whatever Qt window class it is built on. Each window owns
// one; it keeps the window in the list that SetFormLook repaints.
class TDFormState {
 public:
  explicit TDFormState(QWidget* form);
  ~TDFormState();
  TDFormState(const TDFormState&) = delete;
  TDFormState& operator=(const TDFormState&) = delete;

  // Registers the placement (section = the window's object name: "WindowState", "Width",
  // "Height", "Left", "Top") with MainIni: it is read at once and written whenever the settings
  // are saved and when the window is destroyed. Call it once the window has its name and its
  // size limits. Does nothing without MainIni.
  void StorePlacement();
  // Reads (save false) or writes the placement in MainIni now; nothing without MainIni.
  void RWPlacement(bool save);
  bool PlacementStored() const { return FHandle != 0; }

 private:
  QWidget* FForm;
  TDIniFile* FIni = nullptr;  // the settings object the placement is registered with
  TRWHandle FHandle = 0;
};

// A framework window built on a Qt window class (QDialog, QMainWindow).
template <class TBase>
class TDFormOf : public TBase {
 public:
  explicit TDFormOf(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~TDFormOf() override;

  void StorePlacement() { FState.StorePlacement(); }
  void RWPlacement(bool save) { FState.RWPlacement(save); }
  bool PlacementStored() const { return FState.PlacementStored(); }
  // The window's caption as UTF-8.
  std::string Caption() const;
  void SetCaption(std::string_view caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TDFormState FState;
};

extern template class TDFormOf<QDialog>;
extern template class TDFormOf<QMainWindow>;

// The framework's dialog window; main windows use TDFormOf<QMainWindow>.
class TDForm : public TDFormOf<QDialog> {
 public:
  using TDFormOf<QDialog>::TDFormOf;
};

}  // namespace parlovex
