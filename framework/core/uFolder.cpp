#include "framework/core/uFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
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

}  // namespace

void TFolder::Read() {
  TVisited visited;
  struct stat info {};
  if (::stat(Path.c_str(), &info) == 0) {
    visited.Folders.emplace(static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino));
  }
  ReadFolder("", visited);
}

std::string TFolder::FirstFileName() const {
  return Files.empty() ? std::string{} : Path + Files.front().Name;
}

void TFolder::ReadFolder(const std::string& sub, TVisited& visited) {
  const std::string folder = Path + sub;
  std::vector<TEntry> entries;
  entries.reserve(8);
  int error = 0;
  bool matched = false;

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

      const TFileStatus status = FileStatus(folder + name);
      // Only folders and regular files are listed: opening a pipe or a device as a history
      // file could block or read without end.
      if (status.Kind != fkFile && status.Kind != fkFolder) continue;
      const bool isFolder = status.Kind == fkFolder;
      int attributes = isFolder ? kAttrDirectory : kAttrArchive;
      if (status.ReadOnly) attributes |= kAttrReadOnly;
      if (IsHiddenName(name)) attributes |= kAttrHidden;
      if ((attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~AttributeMask) != 0) {
        continue;
      }
      if (!isFolder && (!AcceptFiles || !AcceptExtension(name, Extensions))) continue;

      TEntry entry;
      entry.Name = name;
      entry.Folder = isFolder;
      entry.PackedTime = PackedLocalTime(status.ModifiedSeconds);
      entry.Size = static_cast<std::int64_t>(status.Size);
      entries.push_back(std::move(entry));
    }
    ::closedir(dir);
  } else {
    error = errno;
  }
  if (error == 0 && !matched) error = ENOENT;  // the mask matches nothing here
  if (error != 0) FileReport().ReportIOError(folder, error);

  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (SortBy != fsNone) {
    const auto less = [&](std::size_t a, std::size_t b) {
      const TEntry& x = entries[a];
      const TEntry& y = entries[b];
      switch (SortBy) {
        case fsFileName:
          return std::strcoll(x.Name.c_str(), y.Name.c_str()) < 0;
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
    if (!entry.Folder) continue;
    const std::string child = sub + entry.Name + PathDelim;
    struct stat info {};
    if (::stat((Path + child).c_str(), &info) != 0) continue;
    const bool fresh = visited.Folders
                           .emplace(static_cast<std::uint64_t>(info.st_dev),
                                    static_cast<std::uint64_t>(info.st_ino))
                           .second;
    if (fresh) ReadFolder(child, visited);
  }
}

}  // namespace parlovex
