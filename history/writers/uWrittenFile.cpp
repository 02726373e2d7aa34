// File identity by device and inode.
#include "history/writers/uWrittenFile.h"

#include <sys/stat.h>

namespace parlovex {

// Because stat follows links, the identity is the link target's, and any stat failure (not only a
// missing file) gives nullopt.
std::optional<TFileIdentity> FileIdentityOf(const std::string& Path) {
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0) return std::nullopt;
  return TFileIdentity{info.st_dev, info.st_ino};
}

bool FileWasRewritten(const std::optional<TFileIdentity>& Before, const std::string& Path) {
  const std::optional<TFileIdentity> after = FileIdentityOf(Path);
  // A missing file afterwards gives false, and an empty Before never equals a present identity, so
  // a newly made file counts as rewritten.
  return after && after != Before;
}

}  // namespace parlovex
