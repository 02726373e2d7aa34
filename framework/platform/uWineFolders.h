// Folders that the old Windows messengers used, as they appear on this platform: from the
// Windows environment variables when set, else inside the Wine prefix.
#pragma once

#include <functional>
#include <string>

namespace parlovex {

// Reads an environment variable (empty when unset); an empty function reads the process
// environment.
using TEnvironmentLookup = std::function<std::string(const std::string& name)>;

// WINEPREFIX, else $HOME/.wine (the home folder when HOME is unset); always ends with "/".
std::string WinePrefix(const TEnvironmentLookup& env = {});
// ProgramFiles when set, else <prefix>/drive_c/Program Files/; ends with "/".
std::string ProgramFilesFolder(const TEnvironmentLookup& env = {});
// The shell folder "AppData": APPDATA when set, else
// <prefix>/drive_c/users/<user>/AppData/Roaming/ when that folder exists, else empty.
std::string ShellAppDataFolder(const TEnvironmentLookup& env = {});
// WINDIR when set, else <prefix>/drive_c/windows/; ends with "/".
std::string WindowsFolder(const TEnvironmentLookup& env = {});
// <WindowsFolder>system32/.
std::string WindowsSystemFolder(const TEnvironmentLookup& env = {});

}  // namespace parlovex
