// Translation of windows, their controls and menus, and the "Language" submenu. A translated
// text keeps its English, so a window is translated again into another language, or back to
// English, when the language changes; a window never translated keeps its texts untouched.
#pragma once

class QMenu;
class QWidget;

namespace parlovex {

// A QObject property: set to true, the translations leave the label's text as the program set it.
inline constexpr const char* kUntranslatedProperty = "parlovexUntranslated";

class TDictionary;

// Translates the window's title (unless the window is the main window "fMain", whose title is
// the program's name) and every control, menu and action it owns. Each control: its tool tip,
// then by kind: label text, menu tree (each item followed by its own sub-items), check box,
// nested window, button text, combo box items (keeping the selection), group box title, tab
// texts, column captions of a tree or table, an action's text.
void TranslateForm(TDictionary& dictionary, QWidget* form);

// The same through the global dictionary; nothing when there is none.
void TranslateForm(QWidget* form);

// Translates every open window into the dictionary's language at once and sends each a
// QEvent::LanguageChange, so that texts a window builds itself are built again.
void ApplyLanguage(TDictionary& dictionary);

// Adds the "Language" submenu to menu when at least one language file exists: "English" and
// each language as radio items (a file named English is the "English" item), the system's
// language marked " (Default)", the current one checked. Choosing an item sets the
// dictionary's language and applies it to every open window (ApplyLanguage). Returns the submenu or
// nullptr.
QMenu* CreateLanguageMenu(TDictionary& dictionary, QMenu* menu);

}  // namespace parlovex
