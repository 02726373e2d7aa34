/*
 * Gives a file's modification stamp; a missing path or a non-regular file yields the default,
 * Exists false.
 */
#include "framework/settings/uWatch.h"

#include "framework/platform/uFileSystem.h"

namespace parlovex {

TWatchStamp WatchStampOf(const std::string& fileName) {
  const TFileStatus status = FileStatus(fileName);
  if (status.Kind != fkFile) return {};
  return {true, status.ModifiedSeconds, status.ModifiedNanoseconds};
}

}  // namespace parlovex
