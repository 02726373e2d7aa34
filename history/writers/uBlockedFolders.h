// Tells before a file is written whether its folder can take it, so that a folder a run cannot
// write in gives one error line with the number of files it kept out, instead of one question
// per file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace parlovex {

class TRunReport;

// The folders of one run's writes below Root (a folder ending with "/"); not shared between
// threads. The rights are those of the process as the system applies them (its file-system
// identity included): a folder root may write in is not blocked, one on a read-only file system
// is.
class TBlockedFolders {
 public:
  // The folders are reported to Report.
  TBlockedFolders(std::string Root, TRunReport& Report);
  // Reports what was not reported yet (Report), also when an error leaves the run.
  ~TBlockedFolders();
  TBlockedFolders(const TBlockedFolders&) = delete;
  TBlockedFolders& operator=(const TBlockedFolders&) = delete;

  // True when the file cannot be written because its folder, or the nearest folder above it
  // that exists when it does not, admits no new files (no right to, a read-only file system).
  // The file is then counted against the highest such folder below Root that all the folders
  // between it and the file share, and is not to be written. A folder is asked once.
  bool Blocks(const std::string& FilePath);
  // One run message per folder that blocked files ("%1 cannot be written (%2): %3 files in it
  // were not written.", mlError), in the order they were found; each once.
  void Report();

 private:
  // 0: files can be added; kMissing: no such folder; else the system's error.
  int ErrorOf(const std::string& Folder);

  struct TBlocked {
    std::string Folder;
    int Error = 0;
    std::uint64_t Files = 0;
    bool Reported = false;
  };
  std::string FRoot;
  TRunReport& FReport;
  std::unordered_map<std::string, int> FErrors;
  std::vector<TBlocked> FBlocked;
};

}  // namespace parlovex
