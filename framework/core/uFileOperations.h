// File-system operations with logging and retry, folder listing, path helpers and the
// application folders fixed at start-up. Operations never throw: a failing system call is logged
// and offered to the user through the message functions, and the operation returns false.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/uFileReport.h"      // SystemErrorText, FileReport
#include "framework/platform/uFileSystem.h"  // PathDelim

namespace parlovex {

using TFileNames = std::vector<std::string>;

// ---- Copy, delete, rename ------------------------------------------------------------------

// Copies through a temporary file in Dest's folder that is renamed onto Dest when complete, so
// Dest is either untouched or the whole copy. The copy keeps Source's permissions and last
// write time. With failIfExists an existing Dest is an error. Failures ask Retry/Ignore.
bool CopyOneFile(std::string_view source, std::string_view dest, bool failIfExists);
// Copies a file to a backup beside it: fileName + ".bak", or ".bak.1", ".bak.2", ... when that
// exists (an existing backup is never replaced). Returns the backup's name; empty when the copy
// failed (reported).
std::string BackupFile(std::string_view fileName);
// True for a name of the hidden temporary files that protected writes and copies make beside
// their target: ".~" + target name + "." + six letters or digits.
bool IsOwnTemporaryName(std::string_view name);
// Removes the files of folder and its subfolders (hidden folders and links are not entered)
// whose names IsOwnTemporaryName and that were last written before runStart: what a killed run
// left behind. Must run while no other run writes into folder. Returns how many were removed.
std::uint32_t RemoveStaleTemporaries(std::string_view folder,
                                     std::chrono::system_clock::time_point runStart);
// Deletes a file; failures are reported with "OK".
bool DeleteOneFile(std::string_view fileName);
// Moves Source onto Dest, replacing an existing Dest; failures ask Retry/Ignore.
bool RenameOneFile(std::string_view source, std::string_view dest);

// ---- Folders -------------------------------------------------------------------------------

// False for an empty name; true when the folder exists; else creates one level.
bool CreateFolder(std::string_view dir);
// Creates every missing level.
bool CreateFolderPath(std::string_view dir);

// What ListFolderFiles lists.
struct TListOptions {
  bool Sorted = false;       // each folder's entries in the user's locale order
  bool Recursive = false;    // the subfolders' contents too, names relative to path
  bool WithFolders = false;  // the folders themselves
  bool WithFiles = true;
  std::span<const std::string> Extensions{};  // without the dot, ignoring case; empty: every file
};

// Appends the names of a folder to names through TFolder, under its rules; returns false when
// a folder could not be listed (reported). Hidden entries (names beginning with ".") are not
// listed. Names are relative to path: "1.xml", "b/2.xml"; folders end with "/". A recursive
// listing gives a folder's own entries first, then each subfolder's, depth first; sorted
// listings sort each folder's entries by the user's locale, unsorted ones keep the file
// system's order. Symbolic links to folders are listed but not entered.
bool ListFolderFiles(TFileNames& names, std::string_view path, const TListOptions& options = {});

// ---- Path helpers --------------------------------------------------------------------------

// The edge rule for a path the user typed or a setting holds; the file functions above take
// names as they are, so that a file found on disk is never opened as another path.
// Empty -> ExeDir(); "%NAME%" references with a non-empty environment value are expanded; then
// a leading "~/" means the home folder, a path starting with "/" is kept, anything else is
// appended to ExeDir().
std::string ResolvePath(std::string_view path);
// Appends "/" to a non-empty dir that does not end with one.
void AddTrailingBackslash(std::string& dir);
// Removes the extension (from the last "." behind the last "/"), if any.
std::string RemoveFileExt(std::string_view fileName);
// The folder above: "/a/b/" -> "/a/", "/a/b.txt" -> "/a/"; a folder directly below the root
// ("/a/") and the root itself stay as they are.
std::string ParentFolder(std::string_view dir);

// ---- Application folders -------------------------------------------------------------------

// Every folder ends with "/".
struct TAppFolders {
  std::string WorkDir;                          // the current folder at start-up
  std::string ExeFileName;                      // the real path of the running program
  std::string ExeDir;                           // its folder; the base of every relative path
  std::string GraphicsDir, SoundsDir, DataDir;  // ExeDir + "Graphics/", "Sounds/", "Data/"
  std::string SysDir, WinDir;   // Windows folders (environment or Wine prefix); fallbacks only
  std::string ProgramFilesDir;  // ProgramFiles, else <wine prefix>/drive_c/Program Files/
  std::string TempDir;          // TEMP, else TMPDIR, else /tmp/
  std::string AppTempDir;       // TempDir + "_" + internal name + "/", private to the user (0700)
  std::string UserAppDataDir;   // APPDATA, else XDG_CONFIG_HOME, else ~/.config/
  std::string AppDataDir;       // UserAppDataDir + company + "/" + internal name + "/"
  bool AppDataDirExisted = false;
  std::string MainIniFileName;  // ExeDir + name + ".ini" when present, else AppDataDir + ...
  std::string MainLogFileName;  // the matching "Log/" + name + ".log"
  std::vector<std::pair<std::string, std::string>> EnvironmentVars;
};

// What the application folders are computed from.
struct TAppFolderSource {
  std::string WorkDir;       // the current folder (with or without "/")
  std::string ExeFileName;   // the program's real path
  std::string HomeDir;       // the user's home folder
  std::string InternalName;  // empty: the program file's name without its extension
  std::string CompanyName;
  std::vector<std::pair<std::string, std::string>> Environment;
};

// Computes the folder names from a source; no folder is created and nothing is reported.
// AppDataDirExisted is false here.
TAppFolders ComputeAppFolders(const TAppFolderSource& source);

// Makes sure the folder exists as a private folder of this user: created with mode 0700 when
// missing; an existing folder of this user is narrowed to 0700; when the name is a symbolic
// link, not a folder, or belongs to another user, a fresh folder from mkdtemp (name + "-XXXXXX")
// is used instead. Returns the folder used (with "/"), empty on failure (errorCode set).
std::string EnsurePrivateFolder(const std::string& dir, int& errorCode);

// The application folders of this process, computed once on first use (AppTempDir is made
// private then, and AppDataDirExisted recorded); nothing is reported here.
const TAppFolders& AppFolders();
// Start-up step of the program: fixes the folders (AppFolders), creates AppDataDir with every
// missing level and reports a failure to create it or AppTempDir. Does its work once.
void InitAppFolders();

const std::string& ExeFileName();
const std::string& ExeDir();
const std::string& GraphicsDir();
const std::string& ProgramFilesDir();
const std::string& AppTempDir();
// Removes AppTempDir when it is empty; called when the program ends.
void RemoveAppTempDirIfEmpty();
bool AppDataDirExisted();
const std::string& MainIniFileName();
const std::string& MainLogFileName();
const std::vector<std::pair<std::string, std::string>>& EnvironmentVars();

}  // namespace parlovex
