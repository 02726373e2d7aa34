// Whether a write reached the disk: every history file is replaced by a new file (a protected
// rewrite), and one that already held its content is left alone, so the file's identity before
// and after tells a written file from an untouched one.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace parlovex {

struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The file at path (links followed); nullopt when there is none.
std::optional<TFileIdentity> FileIdentityOf(const std::string& Path);
// After a write that succeeded: true when path is now another file than Before (or a new one).
bool FileWasRewritten(const std::optional<TFileIdentity>& Before, const std::string& Path);

}  // namespace parlovex
