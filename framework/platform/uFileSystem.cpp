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
  if (::lstat(path.c_str(), &info) != 0) {
    status.Error = errno;
    return status;
  }
  if (S_ISLNK(info.st_mode)) {
    status.SymbolicLink = true;
    if (::stat(path.c_str(), &info) != 0) {
      status.Error = errno;  // a dangling link
      return status;
    }
  }
  status.Kind = S_ISREG(info.st_mode) ? fkFile : S_ISDIR(info.st_mode) ? fkFolder : fkOther;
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
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsHiddenName(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

int SetArchiveOnly(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  if (info.st_mode & S_IWUSR) return 0;
  return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0 ? 0 : errno;
}

int SetFileMode(const std::string& path, std::uint32_t mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0 ? 0 : errno;
}

int GetFileModified(const std::string& path, TDateTime& modified) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  modified = UnixTimeToLocalDateTime(static_cast<double>(info.st_mtim.tv_sec) +
                                     static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
  return 0;
}

int SetFileModified(const std::string& path, TDateTime modified) {
  const double unixTime = LocalDateTimeToUnixTime(modified);
  double whole = std::floor(unixTime);
  long nanoseconds = std::lround((unixTime - whole) * 1e9);
  if (nanoseconds >= 1000000000L) {
    whole += 1;
    nanoseconds -= 1000000000L;
  }
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(whole);
  times[0].tv_nsec = nanoseconds;
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

TDateTime UnixTimeToLocalDateTime(double unixSeconds) {
  const double whole = std::floor(unixSeconds);
  const time_t seconds = static_cast<time_t>(whole);
  tm local{};
  if (!::localtime_r(&seconds, &local)) return kUnixEpochDays + unixSeconds / kSecondsPerDay;
  return kUnixEpochDays + (unixSeconds + static_cast<double>(local.tm_gmtoff)) / kSecondsPerDay;
}

double LocalDateTimeToUnixTime(TDateTime local) {
  // Local seconds since the epoch as if the clock were UTC; the offset is the one in force then.
  const double localSeconds = (local - kUnixEpochDays) * kSecondsPerDay;
  const double whole = std::floor(localSeconds);
  time_t guess = static_cast<time_t>(whole);
  tm parts{};
  if (!::gmtime_r(&guess, &parts)) return localSeconds;
  parts.tm_isdst = -1;
  const time_t seconds = ::mktime(&parts);
  if (seconds == static_cast<time_t>(-1)) return localSeconds;
  return static_cast<double>(seconds) + (localSeconds - whole);
}

}  // namespace parlovex
