// Settings of windows and controls in the settings file: window placement, list columns and
// selections, menu check marks and the values of edits, combo boxes, buttons and check boxes.
// Reading takes each control's current value as the default.
#pragma once

#include <string>
#include <string_view>

#include "framework/settings/uDIniFile.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeView;
class QWidget;

namespace parlovex {

// The identifiers of the window state as the settings file stores them.
inline constexpr std::string_view kWindowStateIdentifiers[] = {"wsNormal", "wsMinimized",
                                                               "wsMaximized"};
inline constexpr TEnumType kWindowStateType{"TWindowState", kWindowStateIdentifiers};

// The key of a control: its name without a leading "DBUTTON", "BUTTON", "COMBOBOX", "EDIT" or
// "MEMO" (letter case ignored), or else without trailing digits.
std::string ControlKeyName(std::string_view name);
// The key of a menu item: its name without trailing digits and an "_" before them.
std::string MenuItemKeyName(std::string_view name);

// Window placement in the section named after the window: "WindowState" (sizeable windows;
// minimised is stored as normal), "Width" and "Height" (sizeable windows), "Left" and "Top"
// (centred by default). A maximised window keeps the normal placement stored before. A
// placement read that lies off every screen is moved onto the primary screen.
void RWFormPos(TDIniFile& ini, QWidget* form, bool save);
// The same plus "Visible" (default true), which shows or hides the window.
void RWFormPosV(TDIniFile& ini, QWidget* form, bool save);
// Moves a window whose top edge cannot be reached on any screen onto the primary screen
// (centred, no larger than the screen's available area).
void KeepOnScreen(QWidget* form);

// Column widths "Width<n>" and, when columns can be dragged, their order "Index<n>".
void RWListView(TDIniFile& ini, QTreeView* view, bool save);
// The selection state of each item, "Index<n>".
void RWListBox(TDIniFile& ini, QListWidget* list, bool save);

// The check mark of a menu item.
void RWBoolM(TDIniFile& ini, std::string_view section, QAction* item, bool save);
void RWBoolM(TDIniFile& ini, std::string_view section, QAction* item, bool& value, bool save);
void RWMenuItem(TDIniFile& ini, std::string_view section, QAction* item, bool save);
// A number stored under the menu item's key; reading with subMenu checks the sub-item at that
// index when it exists.
void RWNumM(TDIniFile& ini, std::string_view section, QAction* item, int& value, bool save,
            bool subMenu);
void RWEnumM(TDIniFile& ini, std::string_view section, QAction* item, const TEnumType& type,
             int& value, bool save);

// The item index of a drop-down list, or the text of an editable combo box.
void RWComboBox(TDIniFile& ini, std::string_view section, QComboBox* combo, bool save);
void RWEdit(TDIniFile& ini, std::string_view section, QLineEdit* edit, bool save);
// The down (checked) state.
void RWButton(TDIniFile& ini, std::string_view section, QAbstractButton* button, bool save);
void RWCheckBox(TDIniFile& ini, std::string_view section, QCheckBox* box, bool save);

}  // namespace parlovex
