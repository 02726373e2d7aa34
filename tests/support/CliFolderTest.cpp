// The command-line test fixture's folder snapshots.
#include "support/CliFolderTest.h"

#include <sys/stat.h>

namespace parlovex::test {

// Walks the folder recursively and keys each entry by its path relative to the folder. The inode
// and the nanosecond modification time reveal a replaced or rewritten file even when its bytes are
// equal.
std::map<std::string, TFileState> CliFolderTest::Snapshot(const std::string& rel,
                                                          TSnapshotScope scope) const {
  namespace fs = std::filesystem;
  std::map<std::string, TFileState> out;
  const fs::path root = dir.path() / rel;
  if (!fs::exists(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::directory_entry& e = *it;
    // The run journal is no history; its own tests read it.
    if (e.path().filename() == ".parlovex" && e.is_directory()) {
      // Skipping this folder without descending keeps its files out of the snapshot as well.
      it.disable_recursion_pending();
      continue;
    }
    const bool file = e.is_regular_file();
    if (!file && scope == ssFiles) continue;
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    // MTimeNs joins seconds and nanoseconds, so 2 s and 5 ns give 2000000005; a folder stores
    // empty bytes.
    out[fs::relative(e.path(), root).string()] = {
        file ? ReadAll(e.path()) : std::string(), st.st_ino,
        std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }
  return out;
}

}  // namespace parlovex::test
