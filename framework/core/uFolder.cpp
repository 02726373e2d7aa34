#include "framework/core/uFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <locale>
#include <optional>
#include <set>
#include <utility>

#include "framework/core/uFileReport.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFileSystem.h"
#include "framework/platform/uMask.h"

namespace parlovex {

// Folders already listed (device and inode), so that links back to a parent end the descent.
struct TFolder::TVisited {
  std::set<std::pair<std::uint64_t, std::uint64_t>> Folders;
};

namespace {

struct TEntry {
  std::string Name;
  bool Folder = false;
  bool Link = false;            // a symbolic link to a folder: listed, never entered
  std::int64_t PackedTime = 0;  // local time in units of two seconds
  std::int64_t Size = 0;
};

// The extension including its dot ("" without one), as a file-name extension is taken.
std::string_view FileExt(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool AcceptExtension(std::string_view name, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  const std::string ext = AsciiLower(FileExt(name));
  if (ext.empty() || ext.front() != '.') return false;
  const std::string_view bare = std::string_view(ext).substr(1);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& e) { return bare == AsciiLower(e); });
}

// Local last-write time at two-second resolution, as the listing keeps it.
std::int64_t PackedLocalTime(std::int64_t unixSeconds) {
  const TDateTime local = UnixTimeToLocalDateTime(static_cast<double>(unixSeconds));
  const double seconds = std::floor(local * 86400.0 + 0.5);
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return 0;
  const auto whole = static_cast<std::int64_t>(seconds);
  return whole >= 0 ? whole / 2 : -((-whole + 1) / 2);
}

TDateTime PackedToDateTime(std::int64_t packed) {
  return static_cast<double>(packed * 2) / 86400.0;
}

// The string sort of the user's locale (from the environment), without changing the process's
// own locale; the classic order when the environment names no usable locale.
const std::collate<char>& UserCollate() {
  static const std::locale locale = [] {
    try {
      return std::locale("");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  return std::use_facet<std::collate<char>>(locale);
}

// What the listing knows of an entry without asking the file system again: the kind from the
// directory itself when it tells (regular file or folder, never a link), else from stat.
struct TEntryKind {
  bool Known = false;  // false: not a regular file or folder (a pipe, a device, a dangling link)
  bool Folder = false;
  bool Link = false;
};

TEntryKind KindOf(const dirent& item, const TFileStatus* status) {
  TEntryKind kind;
  if (status == nullptr) {
    if (item.d_type == DT_REG || item.d_type == DT_DIR) {
      kind.Known = true;
      kind.Folder = item.d_type == DT_DIR;
    }
    return kind;
  }
  // Only folders and regular files are listed: opening a pipe or a device as a history file
  // could block or read without end.
  kind.Known = status->Kind == fkFile || status->Kind == fkFolder;
  kind.Folder = status->Kind == fkFolder;
  kind.Link = kind.Folder && status->SymbolicLink;
  return kind;
}

}  // namespace

bool TFolder::Read() {
  TVisited visited;
  struct stat info {};
  if (::stat(Path.c_str(), &info) == 0) {
    visited.Folders.emplace(static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino));
  }
  bool complete = true;
  ReadFolder("", visited, complete);
  return complete;
}

std::string TFolder::FirstFileName() const {
  return Files.empty() ? std::string{} : Path + Files.front().Name;
}

void TFolder::ReadFolder(const std::string& sub, TVisited& visited, bool& complete) {
  const std::string folder = Path + sub;
  std::vector<TEntry> entries;
  entries.reserve(8);
  int error = 0;
  bool matched = false;

  // Times and sizes are needed for collected items and for sorting by them.
  const bool needStatus = !OnAddFile || SortBy == fsDateTime || SortBy == fsFileSize;
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    for (;;) {
      errno = 0;
      const dirent* item = ::readdir(dir);
      if (item == nullptr) {
        error = errno;
        break;
      }
      const std::string name = item->d_name;
      if (!MatchesMask(name, Mask)) continue;
      matched = true;
      if (name == "." || name == "..") continue;

      // The directory's own entry type spares a stat per file where nothing else is needed
      // (a long merge lists thousands of files); links and unknown types are always looked up.
      std::optional<TFileStatus> status;
      const bool plain = item->d_type == DT_REG || item->d_type == DT_DIR;
      if (needStatus || !plain) status = FileStatus(folder + name);
      const TEntryKind kind = KindOf(*item, status ? &*status : nullptr);
      if (!kind.Known) continue;
      const bool isFolder = kind.Folder;
      int attributes = isFolder ? kAttrDirectory : kAttrArchive;
      if (status && status->ReadOnly) attributes |= kAttrReadOnly;
      if (IsHiddenName(name)) attributes |= kAttrHidden;
      if ((attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~AttributeMask) != 0) {
        continue;
      }
      if (!isFolder && (!AcceptFiles || !AcceptExtension(name, Extensions))) continue;

      TEntry entry;
      entry.Name = name;
      entry.Folder = isFolder;
      entry.Link = kind.Link;
      if (status) {
        entry.PackedTime = PackedLocalTime(status->ModifiedSeconds);
        entry.Size = static_cast<std::int64_t>(status->Size);
      }
      entries.push_back(std::move(entry));
    }
    ::closedir(dir);
  } else {
    error = errno;
  }
  if (error == 0 && !matched && ReportNoMatch) error = ENOENT;  // the mask matches nothing here
  if (error != 0) {
    FileReport().ReportIOError(folder, error);
    complete = false;
  }

  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (SortBy != fsNone) {
    const std::collate<char>& collate = UserCollate();
    const auto less = [&](std::size_t a, std::size_t b) {
      const TEntry& x = entries[a];
      const TEntry& y = entries[b];
      switch (SortBy) {
        case fsFileName:
          return collate.compare(x.Name.data(), x.Name.data() + x.Name.size(), y.Name.data(),
                                 y.Name.data() + y.Name.size()) < 0;
        case fsDateTime:
          return x.PackedTime < y.PackedTime;
        case fsFileSize:
          return x.Size < y.Size;
        case fsNone:
          break;
      }
      return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
    if (SortOrder == soDescending) std::reverse(order.begin(), order.end());
  }

  for (const std::size_t index : order) {
    const TEntry& entry = entries[index];
    if (entry.Folder && !AcceptDirs) continue;
    const std::string name = entry.Folder ? entry.Name + PathDelim : entry.Name;
    if (OnAddFile) {
      OnAddFile(sub + name);
    } else {
      Files.push_back({name, PackedToDateTime(entry.PackedTime), entry.Size});
    }
  }

  if (!SubDirs) return;
  for (const std::size_t index : order) {
    const TEntry& entry = entries[index];
    if (!entry.Folder || entry.Link) continue;
    const std::string child = sub + entry.Name + PathDelim;
    struct stat info {};
    if (::stat((Path + child).c_str(), &info) != 0) continue;
    const bool fresh = visited.Folders
                           .emplace(static_cast<std::uint64_t>(info.st_dev),
                                    static_cast<std::uint64_t>(info.st_ino))
                           .second;
    if (fresh) ReadFolder(child, visited, complete);
  }
}

}  // namespace parlovex
