/*
 * Reads or writes the state of windows and controls in a TDIniFile, choosing the direction with
 * the save flag. Sections come from object names, or are passed in, and keys come from
 * ControlKeyName or MenuItemKeyName. On reading, each control's current value is the default. The
 * value read is applied back, for most controls with their signals blocked so no change handler
 * fires. Window placement is checked against the screens afterwards.
 */
#include "framework/controls/uRWControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace parlovex {

namespace {

std::string Name(const QObject* object) {
  return object->objectName().toStdString();
}

std::string Numbered(std::string_view key, int n) {
  return std::string(key) + std::to_string(n);
}

// A window whose minimum and maximum sizes are equal has a fixed size, and then no size or state
// is stored.
bool Sizeable(const QWidget* form) {
  return form->minimumSize() != form->maximumSize();
}

// Without a primary screen, an 800×600 area at the origin stands in.
QRect PrimaryArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// Enough of the window's top edge to grab it with the mouse.
bool Reachable(const QRect& frame) {
  // The grab strip is at most 30 pixels tall. On some screen, at least min(width, 50) of it must
  // be visible: a 400-wide window showing only 20 pixels of its top fails on that screen.
  const QRect top(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 30));
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect visible = top.intersected(screen->availableGeometry());
    if (visible.width() >= std::min(frame.width(), 50) && visible.height() >= 1) return true;
  }
  return false;
}

// A missing submenu or an out-of-range index leaves every check mark as it is.
void CheckSubItem(QAction* item, int index) {
  if (item == nullptr || item->menu() == nullptr) return;
  const QList<QAction*> actions = item->menu()->actions();
  if (index < 0 || index >= actions.size()) return;
  actions[index]->setChecked(true);
}

}  // namespace

// The prefix test uses an ASCII upper-case copy, but the key keeps the original case. Trailing
// digits are stripped only when no prefix matched: "EditName" gives "Name", "Label12" gives
// "Label", "Edit2" gives "2".
std::string ControlKeyName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  for (const std::string_view prefix : {"DBUTTON", "BUTTON", "COMBOBOX", "EDIT", "MEMO"}) {
    if (std::string_view(upper).starts_with(prefix)) return std::string(name.substr(prefix.size()));
  }
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
  return std::string(name);
}

// The "_" goes only when digits were removed: "View_3" gives "View", while "View_" stays "View_".
std::string MenuItemKeyName(std::string_view name) {
  const std::size_t length = name.size();
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
  if (name.size() < length && name.ends_with('_')) name.remove_suffix(1);
  return std::string(name);
}

void RWFormPos(TDIniFile& ini, QWidget* form, bool save) {
  const std::string section = Name(form);
  const bool sizeable = Sizeable(form);
  // 2 is the index of "wsMaximized". A full-screen window counts as maximised, and a minimised one
  // is stored as normal (0).
  int state = form->isMaximized() || form->isFullScreen() ? 2 : 0;
  if (sizeable) ini.RWEnumOrdinal(section, "WindowState", kWindowStateIdentifiers, state, save);
  if (save) {
    if (state == 2) return;  // the normal placement stored before stays
    if (sizeable) {
      ini.WriteNum(section, "Width", form->width());
      ini.WriteNum(section, "Height", form->height());
    }
    ini.WriteNum(section, "Left", form->x());
    ini.WriteNum(section, "Top", form->y());
    return;
  }
  int width = form->width();
  int height = form->height();
  if (sizeable) {
    width = ini.ReadNum(section, "Width", width);
    height = ini.ReadNum(section, "Height", height);
  }
  const QRect area = PrimaryArea();
  // By default the window is centred: with an area 1920 wide at x 0 and a width of 800, the left
  // edge is 560.
  const int left = ini.ReadNum(section, "Left", area.x() + (area.width() - width) / 2);
  const int top = ini.ReadNum(section, "Top", area.y() + (area.height() - height) / 2);
  form->resize(width, height);
  form->move(left, top);
  KeepOnScreen(form);
  if (sizeable) {
    form->setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
  }
}

void RWFormPosV(TDIniFile& ini, QWidget* form, bool save) {
  RWFormPos(ini, form, save);
  bool visible = save ? form->isVisible() : true;
  ini.RWBool(Name(form), "Visible", visible, save);
  if (!save) form->setVisible(visible);
}

void KeepOnScreen(QWidget* form) {
  const QRect frame(form->pos(), form->size());
  if (Reachable(frame)) return;
  const QRect area = PrimaryArea();
  // The size is clamped to the available area first, and the centring then uses the clamped size.
  const int width = std::min(form->width(), area.width());
  const int height = std::min(form->height(), area.height());
  form->resize(width, height);
  form->move(area.x() + (area.width() - form->width()) / 2,
             area.y() + (area.height() - form->height()) / 2);
}

void RWListView(TDIniFile& ini, QTreeView* view, bool save) {
  const std::string section = Name(view);
  QHeaderView* header = view->header();
  const int count = header->count();
  for (int i = 0; i < count; ++i) {
    int width = header->sectionSize(i);
    ini.RWNum(section, Numbered("Width", i), width, save);
    // Stored widths of zero or less are not applied.
    if (!save && width > 0) header->resizeSection(i, width);
  }
  if (!header->sectionsMovable()) return;
  std::vector<int> wanted(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // wanted[logical] holds the visual position; it starts as the current one and is overwritten
    // when reading.
    wanted[static_cast<std::size_t>(i)] = header->visualIndex(i);
    ini.RWNum(section, Numbered("Index", i), wanted[static_cast<std::size_t>(i)], save);
  }
  if (save) return;
  // Only a complete order is applied; a hand-edited partial one leaves the columns alone.
  std::vector<int> sorted = wanted;
  // The stored positions must be a permutation of 0..count−1: {2,0,1} passes, {0,0,2} leaves the
  // columns alone.
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < count; ++i) {
    if (sorted[static_cast<std::size_t>(i)] != i) return;
  }
  // Each pass brings the column wanted at position visual there. Positions already filled are not
  // moved again, since the columns still to place all sit further right.
  for (int visual = 0; visual < count; ++visual) {
    const auto logical = std::find(wanted.begin(), wanted.end(), visual) - wanted.begin();
    header->moveSection(header->visualIndex(static_cast<int>(logical)), visual);
  }
}

void RWListBox(TDIniFile& ini, QListWidget* list, bool save) {
  const std::string section = Name(list);
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    bool selected = item->isSelected();
    ini.RWBool(section, Numbered("Index", i), selected, save);
    if (!save) item->setSelected(selected);
  }
}

void RWBoolM(TDIniFile& ini, std::string_view section, QAction* item, bool save) {
  // The current check mark is the default when reading.
  bool checked = item->isChecked();
  RWBoolM(ini, section, item, checked, save);
}

void RWBoolM(TDIniFile& ini, std::string_view section, QAction* item, bool& value, bool save) {
  ini.RWBool(section, MenuItemKeyName(Name(item)), value, save);
  if (!save) {
    const QSignalBlocker blocker(item);
    item->setChecked(value);
  }
}

void RWMenuItem(TDIniFile& ini, std::string_view section, QAction* item, bool save) {
  RWBoolM(ini, section, item, save);
}

void RWNumM(TDIniFile& ini, std::string_view section, QAction* item, int& value, bool save,
            bool subMenu) {
  ini.RWNum(section, MenuItemKeyName(Name(item)), value, save);
  if (!save && subMenu) CheckSubItem(item, value);
}

void RWEnumM(TDIniFile& ini, std::string_view section, QAction* item, const TEnumType& type,
             int& value, bool save) {
  // The value is stored as its identifier from type.Identifiers and read back as an ordinal, which
  // then checks that sub-item.
  ini.RWEnumOrdinal(section, MenuItemKeyName(Name(item)), type.Identifiers, value, save);
  if (!save) CheckSubItem(item, value);
}

void RWComboBox(TDIniFile& ini, std::string_view section, QComboBox* combo, bool save) {
  const std::string key = ControlKeyName(Name(combo));
  const QSignalBlocker blocker(combo);
  // An editable combo box stores its text; a drop-down list stores its item index.
  if (combo->isEditable()) {
    std::string text = combo->currentText().toStdString();
    ini.RWString(section, key, text, save);
    if (!save) combo->setEditText(QString::fromStdString(text));
    return;
  }
  int index = combo->currentIndex();
  ini.RWNum(section, key, index, save);
  // A stored index out of range is clamped: 7 with three items gives 2, and anything below −1
  // gives −1, no selection.
  if (!save) combo->setCurrentIndex(std::clamp(index, -1, combo->count() - 1));
}

void RWEdit(TDIniFile& ini, std::string_view section, QLineEdit* edit, bool save) {
  std::string text = edit->text().toStdString();
  ini.RWString(section, ControlKeyName(Name(edit)), text, save);
  if (!save) {
    const QSignalBlocker blocker(edit);
    edit->setText(QString::fromStdString(text));
  }
}

void RWButton(TDIniFile& ini, std::string_view section, QAbstractButton* button, bool save) {
  // The checked state is stored under the button's control key.
  bool down = button->isChecked();
  ini.RWBool(section, ControlKeyName(Name(button)), down, save);
  if (!save) {
    const QSignalBlocker blocker(button);
    button->setChecked(down);
  }
}

void RWCheckBox(TDIniFile& ini, std::string_view section, QCheckBox* box, bool save) {
  RWButton(ini, section, box, save);
}

}  // namespace parlovex
