/*
 * Resolves the folders that Windows programs expect, adapted to this platform. Each folder comes
 * first from its Windows environment variable; when that is unset, it is built inside the Wine
 * prefix. Every variable is read through the caller's lookup function, or from the process
 * environment when that function is empty, so tests can supply their own values.
 */
#include "framework/platform/uWineFolders.h"

#include "framework/platform/uFileSystem.h"
#include "framework/platform/uSystem.h"

namespace parlovex {

namespace {

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// An empty std::function converts to false, so the default argument falls back to
// EnvironmentValue.
std::string Lookup(const TEnvironmentLookup& env, const std::string& name) {
  return env ? env(name) : EnvironmentValue(name);
}

}  // namespace

std::string WinePrefix(const TEnvironmentLookup& env) {
  const std::string prefix = Lookup(env, "WINEPREFIX");
  if (!prefix.empty()) return WithSlash(prefix);
  std::string home = Lookup(env, "HOME");
  // If the lookup gives no HOME, HomeFolder is used instead; it reads the process environment and
  // the password database, not the lookup.
  if (home.empty()) home = HomeFolder();
  return WithSlash(home) + ".wine/";
}

std::string ProgramFilesFolder(const TEnvironmentLookup& env) {
  const std::string value = Lookup(env, "ProgramFiles");
  if (!value.empty()) return WithSlash(value);
  return WinePrefix(env) + "drive_c/Program Files/";
}

std::string ShellAppDataFolder(const TEnvironmentLookup& env) {
  const std::string value = Lookup(env, "APPDATA");
  if (!value.empty()) return WithSlash(value);
  std::string user = Lookup(env, "USERNAME");
  if (user.empty()) user = Lookup(env, "USER");
  if (user.empty()) user = LoginName();
  const std::string folder = WinePrefix(env) + "drive_c/users/" + user + "/AppData/Roaming/";
  // Unlike the other fallbacks, this one is checked on disk: a prefix without that user folder
  // gives an empty string.
  return FolderExists(folder) ? folder : std::string();
}

std::string WindowsFolder(const TEnvironmentLookup& env) {
  const std::string value = Lookup(env, "WINDIR");
  if (!value.empty()) return WithSlash(value);
  return WinePrefix(env) + "drive_c/windows/";
}

std::string WindowsSystemFolder(const TEnvironmentLookup& env) {
  return WindowsFolder(env) + "system32/";
}

}  // namespace parlovex
