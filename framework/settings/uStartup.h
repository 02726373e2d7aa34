// Shortcuts to the program (freedesktop .desktop files in the applications menu and on the
// desktop) and the entry that starts it at logon (an XDG autostart file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace parlovex {

enum TShortcutPlace : std::uint8_t { spStartMenu, spDesktop, spQuickLaunch };
enum TShortcutAction : std::uint8_t { saTest, saCreate, saDelete };

// The shortcut named with the product name: the applications menu
// ($XDG_DATA_HOME or ~/.local/share, + "applications/Parlovex.desktop") or the desktop folder
// (DesktopFolder). saTest: whether the file exists; saCreate: writes it (creating its folder),
// true when written; saDelete: removes it when it exists, true when it is gone. A file that
// cannot be removed is passed over without a message. The quick-launch bar has no counterpart
// here: its test answers false and creating or deleting does nothing (false).
bool ManageShortcut(TShortcutPlace place, TShortcutAction action);

// Writes the autostart entry ($XDG_CONFIG_HOME or ~/.config, + "autostart/" + internal name +
// ".desktop") that starts the program with these parameters ("-Minimized" when empty). False
// when it could not be written or the program's path cannot be written in an Exec line.
bool SetRunAtLogon(std::string_view parameters = "-Minimized");
// Removes the autostart entry when it exists; nothing is reported.
void ClearRunAtLogon();
bool RunAtLogonExists();

// ---- The pieces, for tests and for callers that need the names ----

// The shortcut's file name; empty for spQuickLaunch.
std::string ShortcutFileName(TShortcutPlace place);
std::string RunAtLogonFileName();
// The desktop folder (with "/"): XDG_DESKTOP_DIR from user-dirs.dirs in the configuration folder
// ("$HOME/..." or an absolute path, as xdg-user-dir reads it), else the environment variable
// XDG_DESKTOP_DIR, else ~/Desktop/.
std::string DesktopFolder();

// One argument of an Exec line: quoted in double quotes when it holds a reserved character (the
// program path always is), with '"', '`', '$' and '\' escaped by a backslash inside the quotes
// and '%' doubled. False when the argument holds a control character, which an Exec
// line cannot carry.
bool QuoteExecArgument(std::string_view argument, bool alwaysQuote, std::string& quoted);
// The value of the Exec key: the quoted program and the blank-separated parameters, each quoted
// when needed, then escaped as a string value (every '\' doubled). False as above.
bool DesktopExecValue(std::string_view program, std::string_view parameters, std::string& value);

// What a .desktop file of the program holds.
struct TDesktopEntry {
  std::string Name;
  std::string Comment;
  std::string Program;     // full path of the program file
  std::string Parameters;  // blank-separated arguments
  std::string WorkingDir;  // empty: none
  std::string Icon;        // full path of a picture; empty: none
};
// The file's text; false when the program path or parameters cannot be written.
bool DesktopEntryText(const TDesktopEntry& entry, std::string& text);
// Writes the entry through a temporary file renamed over fileName, creating its folder.
bool WriteDesktopEntry(const std::string& fileName, const TDesktopEntry& entry);

}  // namespace parlovex
