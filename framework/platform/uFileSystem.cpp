/*
 * Answers file-system questions by path through lstat and stat, and turns Unix times into local
 * TDateTime values. FileStatus first reads the path itself with lstat to learn whether it is a
 * link, then follows the link with stat so that every other field describes the target. The
 * existence checks follow links directly. GetFileModified passes the modification time with its
 * nanoseconds to UnixTimeToLocalDateTime, which adds the time zone's offset before dividing into
 * days.
 */
#include "framework/platform/uFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "framework/platform/uCalendar.h"

namespace parlovex {

namespace {

constexpr auto kUnixEpochDays = static_cast<double>(kUnixEpochDay);
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

TFileStatus FileStatus(const std::string& path) {
  TFileStatus status;
  struct stat info {};
  // lstat does not follow links; on failure Kind stays fkNone and Error holds errno.
  if (::lstat(path.c_str(), &info) != 0) {
    status.Error = errno;
    return status;
  }
  if (S_ISLNK(info.st_mode)) {
    status.SymbolicLink = true;
    // This overwrites info with the target's data, so all later fields describe the target.
    if (::stat(path.c_str(), &info) != 0) {
      status.Error = errno;  // a dangling link
      return status;
    }
  }
  status.Kind = S_ISREG(info.st_mode) ? fkFile : S_ISDIR(info.st_mode) ? fkFolder : fkOther;
  // Only the owner's write bit counts; the group and other bits are ignored.
  status.ReadOnly = (info.st_mode & S_IWUSR) == 0;
  status.Size = static_cast<std::uint64_t>(info.st_size);
  status.ModifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  status.ModifiedNanoseconds = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
  status.OwnerId = static_cast<std::uint32_t>(info.st_uid);
  status.Mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  return status;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  // An empty path is rejected before stat is asked.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsHiddenName(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

int GetFileModified(const std::string& path, TDateTime& modified) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  modified = UnixTimeToLocalDateTime(static_cast<double>(info.st_mtim.tv_sec) +
                                     static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
  return 0;
}

TDateTime UnixTimeToLocalDateTime(double unixSeconds) {
  const double whole = std::floor(unixSeconds);
  const time_t seconds = static_cast<time_t>(whole);
  tm local{};
  // When localtime_r fails, the time is converted as UTC, with no offset.
  if (!::localtime_r(&seconds, &local)) return kUnixEpochDays + unixSeconds / kSecondsPerDay;
  // Example: unixSeconds 0 where tm_gmtoff is 3600 gives 25569 + 3600 / 86400 = 25569.0417. The
  // offset is looked up for the whole second, and the fraction is kept.
  return kUnixEpochDays + (unixSeconds + static_cast<double>(local.tm_gmtoff)) / kSecondsPerDay;
}

}  // namespace parlovex
