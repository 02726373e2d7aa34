/*
 * Copies, backs up, deletes and renames files, creates and lists folders, resolves paths, and
 * works out the application's folders. A copy is written to a hidden temporary file in the
 * destination's folder and then moved into place by PlaceFile, so a destination is only ever
 * replaced by a complete copy. The thread's write observer is told of placed files and created
 * folders. The application folders are computed once per process by AppFolderState, which every
 * folder getter reads; InitAppFolders reports any failure to make the private temporary folder and
 * creates the data folder, once.
 */
#include "framework/core/uFileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "framework/core/uFileReport.h"
#include "framework/core/uFolder.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uProjectInfo.h"
#include "framework/core/uWriteObserver.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFd.h"
#include "framework/platform/uSystem.h"
#include "framework/platform/uWineFolders.h"

namespace parlovex {

namespace {

// Size of the buffer for the read/write loop that CopyOnce uses when the kernel copy cannot do the
// work.
constexpr std::size_t kCopyBufferSize = 131072;

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

// Keeps a lone root: "///" becomes "/", and "a/b//" becomes "a/b".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder part of a file path, "." when it has none.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/", and "x/y/z" gives "x/y".
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Text after the last slash: "a/b.txt" gives "b.txt"; a path ending in a slash gives an empty
// name.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Declared here so that PlaceFile, defined first, can call it.
int PlaceFileOnce(const std::string& temp, const std::string& dest, bool failIfExists);

// Places the finished temporary file at dest, telling the thread's write observer; returns 0 or
// errno.
int PlaceFile(const std::string& temp, const std::string& dest, bool failIfExists) {
  // With an observer installed, the attempt is bracketed by BeforePlace and AfterPlace. AfterPlace
  // gets whether it succeeded and no checksum.
  TWriteObserver* observer = ThreadWriteObserver();
  if (!observer) return PlaceFileOnce(temp, dest, failIfExists);
  observer->BeforePlace(dest);
  const int error = PlaceFileOnce(temp, dest, failIfExists);
  observer->AfterPlace(dest, error == 0, std::nullopt);
  return error;
}

int PlaceFileOnce(const std::string& temp, const std::string& dest, bool failIfExists) {
  // A plain rename atomically replaces an existing dest.
  if (!failIfExists) return ::rename(temp.c_str(), dest.c_str()) == 0 ? 0 : errno;
  // RENAME_NOREPLACE makes the rename fail with EEXIST when dest exists.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL and ENOSYS mean the kernel or file system lacks the flag. Any other error, EEXIST
  // included, is returned as it is.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link fails on an existing name.
  if (::link(temp.c_str(), dest.c_str()) == 0) {
    ::unlink(temp.c_str());
    // Once the link succeeds, dest is in place; the temporary name is unlinked and its result is
    // not checked.
    return 0;
  }
  return errno;
}

// One attempt to copy; returns 0 or errno. Dest is replaced only by a complete copy.
int CopyOnce(const std::string& source, const std::string& dest, bool failIfExists) {
  // TFd closes the descriptor on every return path.
  TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return errno;
  struct stat info {};
  if (::fstat(in.Get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  struct stat destInfo {};
  // An existing dest is refused when it is a folder, or when failIfExists is set. When it is the
  // source itself (same device and inode), the copy counts as done and nothing is written.
  if (::stat(dest.c_str(), &destInfo) == 0) {
    if (S_ISDIR(destInfo.st_mode)) return EISDIR;
    if (failIfExists) return EEXIST;
    if (destInfo.st_dev == info.st_dev && destInfo.st_ino == info.st_ino) return 0;  // itself
  }
  // Hidden and in Dest's own folder, so that the final rename never crosses file systems; the
  // name is cut so that it stays within the length limit of one name.
  std::string temp = FolderOf(dest) + "/.~" + NameOf(dest).substr(0, 200) + ".XXXXXX";
  TFd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.Get() < 0) return errno;
  // Removes the temporary file and passes the error on; out is still open at that point and is
  // closed when the function returns.
  auto fail = [&temp](int error) {
    ::unlink(temp.c_str());
    return error;
  };
  ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  // The kernel copies without a trip through user space where it can; a file system that cannot
  // falls back to the buffered loop below, which goes on from where this stopped.
  bool copied = false;
  off_t total = 0;
  // Null offsets make copy_file_range move both file positions, up to 1 GiB per call.
  for (;;) {
    const ssize_t n = RetryOnInterrupt(
        [&] { return ::copy_file_range(in.Get(), nullptr, out.Get(), nullptr, 1 << 30, 0); });
    if (n > 0) {
      total += n;
      continue;
    }
    if (n == 0) {
      // The end of a regular source; files whose size says nothing (some special files) are
      // read on below.
      copied = total >= info.st_size && total > 0;
      break;
    }
    // These errors mean the kernel copy is unsupported for this pair of files. The loop below goes
    // on from the positions already reached.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF)
      break;
    return fail(errno);
  }
  // The buffer is allocated only when the fallback loop will run.
  const auto buffer = copied ? nullptr : std::make_unique_for_overwrite<char[]>(kCopyBufferSize);
  while (!copied) {
    const ssize_t n =
        RetryOnInterrupt([&] { return ::read(in.Get(), buffer.get(), kCopyBufferSize); });
    if (n < 0) return fail(errno);
    if (n == 0) break;
    if (const int error = WriteAll(out.Get(), {buffer.get(), static_cast<std::size_t>(n)}))
      return fail(error);
  }
  // Copies all permission bits, setuid, setgid and sticky included.
  if (::fchmod(out.Get(), info.st_mode & 07777) != 0) return fail(errno);
  // Gives the copy the source's access and modification times.
  const timespec times[2] = {info.st_atim, info.st_mtim};
  if (::futimens(out.Get(), times) != 0) return fail(errno);
  // Closed before placing, so that an error reported at close still discards the copy.
  if (const int error = out.Close()) return fail(error);
  if (const int error = PlaceFile(temp, dest, failIfExists)) return fail(error);
  return 0;
}

// Replaces each %NAME% with its environment value. For "50%%HOME%": the empty name between the
// first two "%" is not a reference, so the output is "50%" and scanning resumes at the second "%".
// That "%" then opens %HOME%, giving "50%/home/u".
std::string ExpandEnvironment(std::string_view path) {
  std::string result;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t open = path.find('%', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = path.find('%', open + 1);
    if (close == std::string_view::npos) break;
    result.append(path, i, open - i);
    const std::string name(path.substr(open + 1, close - open - 1));
    const std::string value = name.empty() ? std::string() : EnvironmentValue(name);
    if (!value.empty()) {
      result += value;
      i = close + 1;
    } else {
      result += '%';  // not a reference: the closing "%" may open the next one
      i = open + 1;
    }
  }
  // Text after the last reference, including an unmatched "%", is kept unchanged.
  result.append(path.substr(std::min(i, path.size())));
  return result;
}

}  // namespace

// ---- Copy, delete, rename ------------------------------------------------------------------

bool CopyOneFile(std::string_view source, std::string_view dest, bool failIfExists) {
  const std::string from(source);
  const std::string to(dest);
  FileReport().Debug("Copy file " + Quoted(from) + " to " + Quoted(to));
  // Loops until the copy succeeds or the user declines to retry.
  for (;;) {
    const int error = CopyOnce(from, to, failIfExists);
    if (error == 0) return true;
    if (!FileReport().AskRetry(SystemErrorText(error) + "\nDuring copying file \n" + from +
                               "\nto\n" + to))
      return false;
  }
}

// Tries "name.bak", then "name.bak.1" up to "name.bak.9999", and returns the first one made; empty
// after a reported failure.
std::string BackupFile(std::string_view fileName) {
  const std::string from(fileName);
  for (int n = 0; n < 10000; ++n) {
    std::string name = from;
    name += ".bak";
    if (n > 0) {
      name += '.';
      name += std::to_string(n);
    }
    struct stat info {};
    // lstat also counts a dangling link as taken.
    if (::lstat(name.c_str(), &info) == 0) continue;
    const int error = CopyOnce(from, name, true);
    if (error == 0) return name;
    if (error == EEXIST) continue;  // made meanwhile by someone else: the next number
    FileReport().ReportIOError(from, error);
    return {};
  }
  // Every candidate name is taken.
  FileReport().ReportIOError(from, EEXIST);
  return {};
}

bool IsOwnTemporaryName(std::string_view name) {
  // ".~" + the name of the file it replaces + "." + six letters or digits.
  if (name.size() < 10 || !name.starts_with(".~") || name[name.size() - 7] != '.') return false;
  for (const char c : name.substr(name.size() - 6))
    if (!IsAsciiAlnum(c)) return false;
  return true;
}

// Walks the folder tree and deletes regular files with temporary-copy names older than runStart;
// returns how many were removed.
std::uint32_t RemoveStaleTemporaries(std::string_view folder,
                                     std::chrono::system_clock::time_point runStart) {
  std::uint32_t removed = 0;
  std::string path(folder);
  if (path.empty()) return 0;
  if (path.back() != '/') path += '/';
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return 0;
  std::vector<std::string> subfolders;
  // runStart in nanoseconds since the epoch, to compare with st_mtim.
  const auto start =
      std::chrono::duration_cast<std::chrono::nanoseconds>(runStart.time_since_epoch()).count();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a link to a folder fail S_ISDIR, so links are never descended.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      // Hidden subfolders are not searched.
      if (!name.starts_with('.')) subfolders.push_back(path + std::string(name) + "/");
      continue;
    }
    if (!S_ISREG(info.st_mode) || !IsOwnTemporaryName(name)) continue;
    // A temporary made since the run began may belong to a write going on right now.
    const std::int64_t modified =
        std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    if (modified >= start) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
      FileReport().Debug("Removed stale temporary file " + Quoted(path + std::string(name)));
      ++removed;
    }
  }
  ::closedir(dir);
  // Subfolders are searched after closedir, so only one directory stream is open at a time.
  for (const std::string& sub : subfolders) removed += RemoveStaleTemporaries(sub, runStart);
  return removed;
}

bool DeleteOneFile(std::string_view fileName) {
  const std::string name(fileName);
  FileReport().Debug("Delete file " + Quoted(name));
  // Failures are reported but, unlike copy and rename, not offered for retry.
  if (::unlink(name.c_str()) == 0) return true;
  FileReport().ReportIOError(name, errno);
  return false;
}

bool RenameOneFile(std::string_view source, std::string_view dest) {
  const std::string from(source);
  const std::string to(dest);
  for (;;) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    const int error = errno;
    if (!FileReport().AskRetry(SystemErrorText(error) + "\n" + from + "\n" + to)) return false;
  }
}

// ---- Folders -------------------------------------------------------------------------------

bool CreateFolder(std::string_view dir) {
  if (dir.empty()) return false;
  const std::string path(dir);
  if (FolderExists(path)) return true;
  // The 0777 mode is narrowed by the process umask.
  if (::mkdir(path.c_str(), 0777) == 0) {
    if (TWriteObserver* observer = ThreadWriteObserver())
      observer->FolderCreated(path.back() == '/' ? path : path + '/');
    return true;
  }
  const int error = errno;
  // EEXIST still succeeds when a folder was made there meanwhile; a file with that name is
  // reported.
  if (error == EEXIST && FolderExists(path)) return true;
  FileReport().ReportIOError(path, error);
  return false;
}

bool CreateFolderPath(std::string_view dir) {
  if (dir.empty()) return false;
  const std::string path(dir);
  // A folder that exists has every level above it.
  if (FolderExists(path)) return true;
  // Makes each prefix up to a delimiter, skipping the root and repeated delimiters. For "/a/b/c"
  // that is "/a/", then "/a/b/", then "/a/b/c" after the loop.
  for (std::size_t i = 1; i + 1 < path.size(); ++i) {
    if (path[i] != PathDelim || path[i - 1] == PathDelim) continue;
    if (!CreateFolder(path.substr(0, i + 1))) return false;
  }
  return CreateFolder(path);
}

// Appends to names without clearing it; returns whether the listing was read completely.
bool ListFolderFiles(TFileNames& names, std::string_view path, const TListOptions& options) {
  TFolder listing;
  listing.Path = std::string(path);
  AddTrailingBackslash(listing.Path);
  // The default mask "*.*" takes every name, also one without a dot.
  listing.Extensions.assign(options.Extensions.begin(), options.Extensions.end());
  listing.AcceptFiles = options.WithFiles;
  listing.AcceptDirs = options.WithFolders;
  listing.SubDirs = options.Recursive;
  listing.SortBy = options.Sorted ? fsFileName : fsNone;
  listing.OnAddFile = [&names](const std::string& fileName) { names.push_back(fileName); };
  const bool complete = listing.Read();
  if (FileReport().DebugEnabled())
    FileReport().Debug(Int64ToText(static_cast<std::int64_t>(names.size()), 0, nkLocale) +
                       " files found in folder " + std::string(path) + ".");
  return complete;
}

// ---- Path helpers --------------------------------------------------------------------------

std::string ResolvePath(std::string_view path) {
  // An empty path means ExeDir. "~/x" becomes the home folder followed by "/x", an absolute path
  // is kept, and anything else is taken relative to ExeDir.
  if (path.empty()) return ExeDir();
  std::string expanded = ExpandEnvironment(path);
  if (expanded.starts_with("~/")) return HomeFolder() + expanded.substr(1);
  if (expanded.starts_with('/')) return expanded;
  return ExeDir() + expanded;
}

void AddTrailingBackslash(std::string& dir) {
  if (!dir.empty() && dir.back() != PathDelim) dir += PathDelim;
}

// A dot before the last delimiter is not an extension: "dir.v2/file" stays whole, while "a/b.txt"
// gives "a/b".
std::string RemoveFileExt(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::string(fileName);
  const std::size_t slash = fileName.rfind(PathDelim);
  if (slash != std::string_view::npos && slash > dot) return std::string(fileName);
  return std::string(fileName.substr(0, dot));
}

std::string ParentFolder(std::string_view dir) {
  // From the second-to-last character down to the second: the root is never cut to.
  if (dir.size() >= 3) {
    // "/a/b/" gives "/a/"; for "/a/" the loop finds no earlier delimiter and returns it unchanged.
    for (std::size_t i = dir.size() - 2; i >= 1; --i)
      if (dir[i] == PathDelim) return std::string(dir.substr(0, i + 1));
  }
  return std::string(dir);
}

// ---- Application folders -------------------------------------------------------------------

TAppFolders ComputeAppFolders(const TAppFolderSource& source) {
  // Looks a name up in the supplied environment; an unset HOME falls back to source.HomeDir.
  const auto env = [&source](const std::string& name) {
    for (const auto& [key, value] : source.Environment)
      if (key == name) return value;
    return name == "HOME" ? source.HomeDir : std::string();
  };
  const auto withSlash = [](std::string dir) {
    AddTrailingBackslash(dir);
    return dir;
  };
  TAppFolders folders;
  folders.WorkDir = withSlash(source.WorkDir);
  folders.ExeFileName = source.ExeFileName;
  const std::size_t slash = source.ExeFileName.rfind(PathDelim);
  // ExeDir ends with the delimiter; an executable name with no folder uses WorkDir.
  folders.ExeDir =
      slash == std::string::npos ? folders.WorkDir : source.ExeFileName.substr(0, slash + 1);
  folders.GraphicsDir = folders.ExeDir + "Graphics/";
  folders.SoundsDir = folders.ExeDir + "Sounds/";
  folders.DataDir = folders.ExeDir + "Data/";
  folders.SysDir = WindowsSystemFolder(env);
  folders.WinDir = WindowsFolder(env);
  folders.ProgramFilesDir = ProgramFilesFolder(env);
  std::string temp = env("TEMP");
  if (temp.empty()) temp = env("TMPDIR");
  if (temp.empty()) temp = "/tmp";
  folders.TempDir = withSlash(temp);
  const std::string internalName =
      source.InternalName.empty() ? RemoveFileExt(NameOf(source.ExeFileName)) : source.InternalName;
  // TempDir "/tmp/" with internal name "app" gives "/tmp/_app/".
  folders.AppTempDir = folders.TempDir + "_" + internalName + "/";
  std::string appData = env("APPDATA");
  if (appData.empty()) appData = env("XDG_CONFIG_HOME");
  // An unset or relative configuration folder gives way to HOME/.config.
  if (appData.empty() || appData.front() != '/') {
    std::string home = source.HomeDir;
    if (home.empty()) home = env("HOME");
    appData = withSlash(home) + ".config";
  }
  folders.UserAppDataDir = withSlash(appData);
  folders.AppDataDir = folders.UserAppDataDir + source.CompanyName + "/" + internalName + "/";
  folders.EnvironmentVars = source.Environment;
  // An ini file beside the executable puts the ini and log files in the executable's folder.
  const std::string portableIni = folders.ExeDir + internalName + ".ini";
  if (FileExists(portableIni)) {
    folders.MainIniFileName = portableIni;
    folders.MainLogFileName = folders.ExeDir + "Log/" + internalName + ".log";
  } else {
    folders.MainIniFileName = folders.AppDataDir + internalName + ".ini";
    folders.MainLogFileName = folders.AppDataDir + "Log/" + internalName + ".log";
  }
  return folders;
}

// Returns a folder, with trailing slash, that only the effective user can use; on failure returns
// empty and sets errorCode.
std::string EnsurePrivateFolder(const std::string& dir, int& errorCode) {
  errorCode = 0;
  const std::string path = WithoutTrailingSlash(dir);
  if (path.empty()) {
    errorCode = ENOENT;
    return {};
  }
  if (::mkdir(path.c_str(), 0700) == 0) return path + "/";
  if (errno != EEXIST) {
    errorCode = errno;
    return {};
  }
  struct stat info {};
  // lstat rejects a link. The existing folder must be owned by the effective user, and any group
  // or other permission bits are removed.
  if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
    if ((info.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0) return path + "/";
  }
  // A link, a file, a folder of another user, or one that cannot be narrowed: use a fresh one.
  std::string fresh = path + "-XXXXXX";
  if (!::mkdtemp(fresh.data())) {
    errorCode = errno;
    return {};
  }
  return fresh + "/";
}

namespace {

// TempError holds the errno of the failed EnsurePrivateFolder, or 0.
struct TAppFolderState {
  TAppFolders Folders;
  int TempError = 0;
};

const TAppFolderState& AppFolderState() {
  // A function-local static: built on the first call, thread-safely, and never refreshed, so later
  // environment changes are not seen.
  static const TAppFolderState state = [] {
    TAppFolderState result;
    TAppFolderSource source;
    source.WorkDir = CurrentFolder();
    source.ExeFileName = ExecutableFileName();
    source.HomeDir = HomeFolder();
    source.InternalName = ProjectInfo(piInternalName);
    source.CompanyName = ProjectInfo(piCompanyName);
    source.Environment = EnvironmentStrings();
    result.Folders = ComputeAppFolders(source);
    const std::string privateTemp =
        EnsurePrivateFolder(result.Folders.AppTempDir, result.TempError);
    // On failure AppTempDir keeps its computed name, and the error waits for InitAppFolders to
    // report it.
    if (!privateTemp.empty()) result.Folders.AppTempDir = privateTemp;
    // Taken before InitAppFolders creates the folder, so it tells whether the folder existed at
    // startup.
    result.Folders.AppDataDirExisted = FolderExists(result.Folders.AppDataDir);
    return result;
  }();
  return state;
}

}  // namespace

const TAppFolders& AppFolders() {
  return AppFolderState().Folders;
}

void InitAppFolders() {
  static std::once_flag once;
  // Reporting and creation happen once, however often this is called.
  std::call_once(once, [] {
    const TAppFolderState& state = AppFolderState();
    if (state.TempError != 0) FileReport().ReportIOError(state.Folders.AppTempDir, state.TempError);
    if (!state.Folders.AppDataDirExisted) CreateFolderPath(state.Folders.AppDataDir);
  });
}

const std::string& ExeFileName() {
  return AppFolders().ExeFileName;
}
const std::string& ExeDir() {
  return AppFolders().ExeDir;
}
const std::string& GraphicsDir() {
  return AppFolders().GraphicsDir;
}
const std::string& ProgramFilesDir() {
  return AppFolders().ProgramFilesDir;
}

void RemoveAppTempDirIfEmpty() {
  // rmdir removes nothing but an empty folder, so files another process keeps there stay.
  const std::string path = WithoutTrailingSlash(AppFolders().AppTempDir);
  if (!path.empty()) ::rmdir(path.c_str());
}
const std::string& AppTempDir() {
  return AppFolders().AppTempDir;
}
bool AppDataDirExisted() {
  return AppFolders().AppDataDirExisted;
}
const std::string& MainIniFileName() {
  return AppFolders().MainIniFileName;
}
const std::string& MainLogFileName() {
  return AppFolders().MainLogFileName;
}
const std::vector<std::pair<std::string, std::string>>& EnvironmentVars() {
  return AppFolders().EnvironmentVars;
}

}  // namespace parlovex
