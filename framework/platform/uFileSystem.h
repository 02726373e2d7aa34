// File-system queries and attribute changes of the operating system, by path. Nothing here
// reports to the user: failures come back as errno values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/platform/uBasicTypes.h"

namespace parlovex {

// The separator of every path on this platform.
inline constexpr char PathDelim = '/';

enum TFileKind : std::uint8_t { fkNone, fkFile, fkFolder, fkOther };

struct TFileStatus {
  TFileKind Kind = fkNone;    // fkNone when the path does not exist (Error tells why)
  bool SymbolicLink = false;  // the path itself is a symbolic link (Kind describes its target)
  bool ReadOnly = false;      // the owner has no write permission
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;      // Unix time of the last write
  std::int32_t ModifiedNanoseconds = 0;  // and its fraction
  std::uint32_t OwnerId = 0;
  std::uint32_t Mode = 0;  // permission bits
  int Error = 0;           // errno of the failed query, 0 when it succeeded
};

// Follows symbolic links for Kind, Size, times and permissions; SymbolicLink tells about the
// path itself.
TFileStatus FileStatus(const std::string& path);

bool FileExists(const std::string& path);    // a regular file (through links)
bool FolderExists(const std::string& path);  // a folder (through links); a trailing "/" is fine

// Hidden means the name begins with ".".
bool IsHiddenName(std::string_view name);

// The last write time as a local TDateTime; returns 0 or errno.
int GetFileModified(const std::string& path, TDateTime& modified);

// Unix time (seconds, fraction allowed) to the local TDateTime, by the process's time zone.
TDateTime UnixTimeToLocalDateTime(double unixSeconds);

}  // namespace parlovex
