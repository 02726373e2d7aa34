// One sync for many replaced files: all temporary files first, then syncfs, then the renames.
#include "framework/core/uPlacementBatch.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "framework/core/uFileReport.h"
#include "framework/core/uWriteObserver.h"
#include "framework/platform/uFd.h"
#include "framework/platform/uFileSystem.h"

namespace parlovex {

namespace {

thread_local TPlacementBatch* tBatch = nullptr;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Bounds of one batch: the temporary files take disk space beside the old files until placed.
constexpr std::size_t kMaxFiles = 1024;
constexpr std::uint64_t kMaxBytes = std::uint64_t{64} << 20;

// fdatasync of one file by name, with Retry and Ignore on failure; a file that is gone is left
// to its rename to report.
bool SyncOne(const std::string& temp, const std::string& shown) {
  const TFd handle(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
  if (!handle.Valid()) return true;
  for (;;) {
    if (RetryOnInterrupt([&] { return ::fdatasync(handle.Get()); }) == 0) return true;
    const int code = errno;
    if (code == 0 || code == EINVAL) return true;
    if (!FileReport().AskIORetry(shown, code)) return false;
  }
}

bool RenameOne(const std::string& temp, const std::string& target, const std::string& shown) {
  for (;;) {
    if (RetryOnInterrupt([&] { return ::rename(temp.c_str(), target.c_str()); }) == 0) return true;
    const int code = errno;
    if (code == 0) return true;
    if (code == ENOENT && !FolderExists(FolderOf(target))) {
      FileReport().ReportIOError(shown, ENOENT);
      return false;
    }
    if (!FileReport().AskIORetry(target, code)) return false;
  }
}

}  // namespace

TPlacementBatch::~TPlacementBatch() {
  for (const TPending& pending : FPending) ::unlink(pending.Temp.c_str());
}

void TPlacementBatch::Add(std::string temp, std::string target, std::string shown,
                          std::uint64_t bytes, std::optional<std::uint64_t> hash) {
  FPending.push_back({std::move(temp), std::move(target), std::move(shown), hash, {}});
  FBytes += bytes;
}

void TPlacementBatch::OnLastPlaced(std::function<void(bool placed)> done) {
  if (!FPending.empty()) FPending.back().Done = std::move(done);
}

bool TPlacementBatch::Full() const {
  return FPending.size() >= kMaxFiles || FBytes >= kMaxBytes;
}

void TPlacementBatch::Place() {
  if (FPending.empty()) return;
  std::vector<TPending> pending = std::move(FPending);
  FPending.clear();
  FBytes = 0;
  // One sync of the file system writes every temporary file through (it reports write-back
  // errors since Linux 5.8); where it cannot be had, each file is synced by itself, which also
  // tells which one failed.
  std::vector<bool> synced(pending.size(), true);
  const TFd folder(
      ::open(FolderOf(pending.front().Temp).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid() || ::syncfs(folder.Get()) != 0) {
    for (std::size_t i = 0; i < pending.size(); ++i)
      synced[i] = SyncOne(pending[i].Temp, pending[i].Shown);
  }
  TWriteObserver* observer = ThreadWriteObserver();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    TPending& file = pending[i];
    bool placed = false;
    if (synced[i]) {
      if (observer) observer->BeforePlace(file.Target);
      placed = RenameOne(file.Temp, file.Target, file.Shown);
      if (observer) observer->AfterPlace(file.Target, placed, file.Hash);
    }
    if (!placed) ::unlink(file.Temp.c_str());
    if (file.Done) file.Done(placed);
  }
}

TPlacementBatch* ThreadPlacementBatch() {
  return tBatch;
}

TPlacementBatchScope::TPlacementBatchScope(TPlacementBatch* batch)
    : FPrevious(std::exchange(tBatch, batch)) {}

TPlacementBatchScope::~TPlacementBatchScope() {
  tBatch = FPrevious;
}

}  // namespace parlovex
