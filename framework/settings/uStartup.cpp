/*
 * Writes and removes freedesktop launcher files for the program. The paths come from the XDG base
 * folders and user-dirs.dirs, and ProgramEntry fills a TDesktopEntry from the project info.
 * DesktopEntryText turns that entry into text whose Exec line is quoted per argument and then
 * escaped as a string value. ManageShortcut and the run-at-logon functions only choose the file
 * name and then write, test or remove it. A quoting failure in any argument stops the write before
 * any folder is created.
 */
#include "framework/settings/uStartup.h"

#include <filesystem>
#include <system_error>

#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uProjectInfo.h"
#include "framework/platform/uSystem.h"

namespace parlovex {

namespace {

// An XDG base folder from its variable (only an absolute value counts), else home + fallback.
std::string BaseFolder(const char* variable, std::string_view fallback) {
  std::string dir = EnvironmentValue(variable);
  // A relative value is ignored as the base-directory rules require; with XDG_DATA_HOME unset the
  // result is home + "/.local/share" plus a trailing separator.
  if (dir.empty() || dir.front() != '/') dir = HomeFolder() + "/" + std::string(fallback);
  AddTrailingBackslash(dir);
  return dir;
}

std::string DataHome() {
  return BaseFolder("XDG_DATA_HOME", ".local/share");
}
std::string ConfigHome() {
  return BaseFolder("XDG_CONFIG_HOME", ".config");
}

// The desktop folder as user-dirs.dirs names it: "$HOME/rest" or "/absolute"; empty otherwise.
std::string DesktopFolderFromUserDirs() {
  std::string text;
  const std::string fileName = ConfigHome() + "user-dirs.dirs";
  std::error_code ec;
  // A missing file is not an error: the caller falls back to the environment and then ~/Desktop.
  if (!std::filesystem::is_regular_file(fileName, ec)) return {};
  if (!ReadTextFile(fileName, text)) return {};
  std::string found;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    // Only a double-quoted value is read; an unquoted or single-quoted one is skipped.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    if (line == "$HOME" || line.starts_with("$HOME/")) {
      // substr(5) drops "$HOME" and keeps the "/": "$HOME/Desktop" gives home + "/Desktop", and
      // "$HOME" alone gives the home folder.
      found = HomeFolder() + std::string(line.substr(5));
    } else if (line.starts_with('/')) {
      found = std::string(line);
    }
    // The last assignment wins, as when the shell reads the file.
  }
  return found;
}

// Escaping of a string value: the backslash and the characters it stands for.
std::string EscapeDesktopString(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        result += "\\\\";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\r':
        result += "\\r";
        break;
      case '\t':
        result += "\\t";
        break;
      default:
        result += c;
    }
  }
  return result;
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string ShortcutFileName(TShortcutPlace place) {
  const std::string name = ProjectInfo(piProductName) + ".desktop";
  switch (place) {
    case spStartMenu:
      return DataHome() + "applications/" + name;
    case spDesktop:
      return DesktopFolder() + name;
    case spQuickLaunch:
      return {};
  }
  return {};
}

std::string RunAtLogonFileName() {
  return ConfigHome() + "autostart/" + ProjectInfo(piInternalName) + ".desktop";
}

std::string DesktopFolder() {
  std::string dir = DesktopFolderFromUserDirs();
  if (dir.empty()) {
    dir = EnvironmentValue("XDG_DESKTOP_DIR");
    // A relative or empty environment value counts as unset.
    if (!dir.starts_with('/')) dir.clear();
  }
  if (dir.empty()) dir = HomeFolder() + "/Desktop";
  AddTrailingBackslash(dir);
  return dir;
}

bool QuoteExecArgument(std::string_view argument, bool alwaysQuote, std::string& quoted) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  quoted.clear();
  // An empty argument must be quoted, or it would vanish when the launcher splits the line.
  bool needsQuotes = alwaysQuote || argument.empty();
  for (char c : argument) {
    // Checked over the whole argument before anything is written, so a rejected argument leaves
    // quoted empty.
    if (IsControl(c)) return false;
    if (kReserved.find(c) != std::string_view::npos) needsQuotes = true;
  }
  if (needsQuotes) quoted += '"';
  for (char c : argument) {
    // Inside double quotes only these four characters keep a special meaning, so only they take a
    // backslash; for example a"b becomes "a\"b".
    if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
    // A "%" would start a field code ("%f", "%u") that the launcher replaces.
    if (c == '%') quoted += '%';
  }
  if (needsQuotes) quoted += '"';
  return true;
}

bool DesktopExecValue(std::string_view program, std::string_view parameters, std::string& value) {
  std::string line;
  std::string quoted;
  if (!QuoteExecArgument(program, true, quoted)) return false;
  line = quoted;
  std::size_t pos = 0;
  // Runs of spaces separate parameters without giving empty arguments; a parameter cannot itself
  // hold a space, since this split ignores quotes.
  while (pos < parameters.size()) {
    if (parameters[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = parameters.find(' ', pos);
    if (end == std::string_view::npos) end = parameters.size();
    if (!QuoteExecArgument(parameters.substr(pos, end - pos), false, quoted)) return false;
    line += ' ';
    line += quoted;
    pos = end;
  }
  // The Exec key is a string value first: its own escaping doubles every backslash that the
  // quoting above wrote, so that the launcher sees them after unescaping the value.
  value = EscapeDesktopString(line);
  return true;
}

bool DesktopEntryText(const TDesktopEntry& entry, std::string& text) {
  std::string exec;
  if (!DesktopExecValue(entry.Program, entry.Parameters, exec)) return false;
  text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  // Name is always written; the other text keys appear only when they are not empty.
  text += "Name=" + EscapeDesktopString(entry.Name) + "\n";
  if (!entry.Comment.empty()) text += "Comment=" + EscapeDesktopString(entry.Comment) + "\n";
  text += "Exec=" + exec + "\n";
  if (!entry.WorkingDir.empty()) text += "Path=" + EscapeDesktopString(entry.WorkingDir) + "\n";
  if (!entry.Icon.empty()) text += "Icon=" + EscapeDesktopString(entry.Icon) + "\n";
  text += "Terminal=false\nCategories=Utility;\n";
  return true;
}

bool WriteDesktopEntry(const std::string& fileName, const TDesktopEntry& entry) {
  std::string text;
  if (!DesktopEntryText(entry, text)) return false;
  if (!CreateFolderPath(ParentFolder(fileName))) return false;
  TFile file;
  if (!file.Open(fileName, fmRewrite, kFileFlagSequentialScan | kFileFlagNoBom)) return false;
  if (!file.WriteNoConversion(text)) {
    file.Close(true, true);
    return false;
  }
  return file.Close();
}

namespace {

TDesktopEntry ProgramEntry(std::string_view parameters) {
  TDesktopEntry entry;
  entry.Name = ProjectInfo(piProductName);
  entry.Comment = ProjectInfo(piFileDescription);
  entry.Program = ExeFileName();
  entry.Parameters = std::string(parameters);
  entry.WorkingDir = ExeDir();
  const std::string icon = GraphicsDir() + "Icon.png";
  std::error_code ec;
  // The Icon key is left out when the picture file is absent, so the launcher never names a
  // missing file.
  if (std::filesystem::is_regular_file(icon, ec)) entry.Icon = icon;
  return entry;
}

bool ShortcutExists(const std::string& fileName) {
  std::error_code ec;
  return !fileName.empty() && std::filesystem::exists(fileName, ec);
}

bool RemoveQuietly(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::remove(fileName, ec);
  // Success is judged by the file being gone, not by the result of remove, so deleting an absent
  // shortcut also returns true.
  return !ShortcutExists(fileName);
}

}  // namespace

bool ManageShortcut(TShortcutPlace place, TShortcutAction action) {
  const std::string fileName = ShortcutFileName(place);
  // spQuickLaunch has no file name, so every action on it returns false here.
  if (fileName.empty()) return false;
  switch (action) {
    case saTest:
      return ShortcutExists(fileName);
    case saCreate: {
      // A shortcut is written without parameters, while the logon entry gets them.
      if (!WriteDesktopEntry(fileName, ProgramEntry({}))) return false;
      if (place == spDesktop) {
        // Desktops start a launcher on the desktop only when it is executable.
        std::error_code ec;
        // A failure to add the execute bits is swallowed through ec; the call still returns true,
        // since the file was written.
        std::filesystem::permissions(fileName,
                                     std::filesystem::perms::owner_exec |
                                         std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add, ec);
      }
      return true;
    }
    case saDelete:
      return RemoveQuietly(fileName);
  }
  return false;
}

bool SetRunAtLogon(std::string_view parameters) {
  // An empty string passed explicitly still starts the program minimized.
  if (parameters.empty()) parameters = "-Minimized";
  return WriteDesktopEntry(RunAtLogonFileName(), ProgramEntry(parameters));
}

void ClearRunAtLogon() {
  RemoveQuietly(RunAtLogonFileName());
}

bool RunAtLogonExists() {
  return ShortcutExists(RunAtLogonFileName());
}

}  // namespace parlovex
