// The one folder lister: a Windows-style mask, attribute and extension filters, sub-folders
// and sorting by name, date or size (ListFolderFiles is a front end of it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uTypes.h"

namespace parlovex {

enum TSortBy : std::uint8_t { fsNone, fsFileName, fsDateTime, fsFileSize };
enum TSortOrder : std::uint8_t { soAscending, soDescending };

// Attribute bits of the listing's AttributeMask. On this platform hidden means a name that
// begins with "." and read-only means no write permission for the owner; there are no system
// files, and every regular file counts as archive.
inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;

// Receives each listed entry: its name relative to TFolder::Path ("sub/name.txt"); a folder's
// name ends with "/".
using TOnAddFile = std::function<void(const std::string& fileName)>;

struct TFileItem {
  std::string Name;        // the entry's own name; a folder's name ends with "/"
  TDateTime DateTime = 0;  // last write time, local time, two-second resolution
  std::int64_t Size = 0;   // bytes
};

class TFolder {
 public:
  TOnAddFile OnAddFile;                 // when set, entries go here instead of into Files
  std::string Path;                     // the folder, ending with "/"
  std::string Mask = "*.*";             // applies to file and folder names alike
  std::vector<std::string> Extensions;  // without the dot; empty accepts every file
  bool AcceptFiles = true;
  bool AcceptDirs = true;
  bool SubDirs = true;
  TSortBy SortBy = fsNone;
  TSortOrder SortOrder = soAscending;
  int AttributeMask = kAttrReadOnly | kAttrDirectory | kAttrArchive;  // 49
  // false: a folder where the mask matches nothing is no failed search (not reported).
  bool ReportNoMatch = true;
  std::vector<TFileItem> Files;  // the collected entries

  std::size_t Count() const { return Files.size(); }
  // Lists Path (and with SubDirs its sub-folders, depth first) into Files or through
  // OnAddFile. Does not clear Files. A failed search is reported and the listing goes on;
  // the result is false then. Only regular files and folders are listed; hidden means a name
  // that begins with "."; names sort by the user's locale; a symbolic link to a folder is
  // listed but never entered, so the listing stays inside Path and cannot loop.
  bool Read();
  // Path + the name of the first item; empty when Files is empty.
  std::string FirstFileName() const;

 private:
  struct TVisited;
  void ReadFolder(const std::string& sub, TVisited& visited, bool& complete);
};

}  // namespace parlovex
