// The framework's window base: placement through the settings object's registered procedures,
// and the shared look that one call switches for every open framework window.
#include "framework/widgets/uDForm.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <vector>

#include "framework/widgets/uQtText.h"
#include "framework/widgets/uWindowPlacement.h"

namespace parlovex {

namespace {

// The look the global options give the framework's windows.
struct TFormLook {
  bool Texture = true;
  QColor Color;  // invalid: the palette's button colour
};

TFormLook& Look() {
  static TFormLook look;
  return look;
}

// The framework windows alive now, repainted when the look changes.
std::vector<QWidget*>& Forms() {
  static std::vector<QWidget*> forms;
  return forms;
}

}  // namespace

void SetFormLook(bool texture, QColor color) {
  Look() = TFormLook{texture, color};
  for (QWidget* form : Forms()) form->update();
}

bool FormLookTexture() {
  return Look().Texture;
}

QColor FormLookColor() {
  return Look().Color;
}

QColor FormBackgroundColor(const QWidget* form) {
  const QColor& color = Look().Color;
  if (color.isValid()) return color;
  return form != nullptr ? form->palette().color(QPalette::Button)
                         : QPalette().color(QPalette::Button);
}

void PaintFormBackground(QWidget* form, QPainter& painter) {
  const QColor base = FormBackgroundColor(form);
  const QRect area = form->rect();
  if (!FormLookTexture()) {
    painter.fillRect(area, base);
    return;
  }
  // A soft vertical gradient around the colour: lighter at the top, a little darker below.
  QLinearGradient gradient(0, 0, 0, std::max(area.height(), 1));
  gradient.setColorAt(0, base.lighter(112));
  gradient.setColorAt(1, base.darker(108));
  painter.fillRect(area, gradient);
}

void SetGreyedLook(QWidget* editor, bool greyed) {
  QPalette palette = QApplication::palette(editor);
  if (greyed) {
    const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    const bool light = 2 * grey.red() + 4 * grey.green() + grey.blue() > 1020;
    palette.setColor(QPalette::Text, grey);
    palette.setColor(QPalette::Base, light ? Qt::black : Qt::white);
  }
  editor->setPalette(palette);
}

// ---- TDFormState ----------------------------------------------------------------------------

TDFormState::TDFormState(QWidget* form) : FForm(form) {
  Forms().push_back(form);
}

TDFormState::~TDFormState() {
  // Written one last time, unless the settings object it was registered with is gone.
  if (FHandle != 0 && MainIni && MainIni.get() == FIni) MainIni->UnregisterRW(FHandle);
  std::erase(Forms(), FForm);
}

void TDFormState::StorePlacement() {
  if (FHandle != 0 || !MainIni) return;
  FIni = MainIni.get();
  FHandle = FIni->RegisterRW("RWFormPos " + FForm->objectName().toStdString(),
                             [this](bool save) { RWFormPos(*FIni, FForm, save); });
}

void TDFormState::RWPlacement(bool save) {
  if (!MainIni) return;
  RWFormPos(*MainIni, FForm, save);
}

// ---- TDFormOf -------------------------------------------------------------------------------

template <class TBase>
TDFormOf<TBase>::TDFormOf(QWidget* parent, Qt::WindowFlags flags)
    : TBase(parent, flags), FState(this) {}

template <class TBase>
TDFormOf<TBase>::~TDFormOf() = default;

template <class TBase>
std::string TDFormOf<TBase>::Caption() const {
  return this->windowTitle().toStdString();
}

template <class TBase>
void TDFormOf<TBase>::SetCaption(std::string_view caption) {
  this->setWindowTitle(ToQString(caption));
}

template <class TBase>
void TDFormOf<TBase>::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    PaintFormBackground(this, painter);
  }
  TBase::paintEvent(event);
}

template class TDFormOf<QDialog>;
template class TDFormOf<QMainWindow>;

}  // namespace parlovex
