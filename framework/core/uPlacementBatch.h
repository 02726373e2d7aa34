// Replacements of existing files gathered while a run writes, so that many new files reach the
// disk with one sync instead of one each before their renames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace parlovex {

// Complete new files (temporary files beside their targets) waiting to replace their targets.
// Place() makes all of them durable with one file-system sync, then renames each over its
// target, telling the thread's write observer about each as a direct replacement does. Until
// then every target holds its old content; a crash leaves only temporary files, which the next
// run removes. A file whose sync or rename fails is removed and its target stays as it was.
class TPlacementBatch {
 public:
  TPlacementBatch() = default;
  // Pending files are removed: their targets keep their old content.
  ~TPlacementBatch();
  TPlacementBatch(const TPlacementBatch&) = delete;
  TPlacementBatch& operator=(const TPlacementBatch&) = delete;

  // A closed temporary file that is to replace target (shown: the name for error messages);
  // hash is its checksum when the writer knew it.
  void Add(std::string temp, std::string target, std::string shown, std::uint64_t bytes,
           std::optional<std::uint64_t> hash);
  // Called with the outcome of the file added last when it is placed (or fails).
  void OnLastPlaced(std::function<void(bool placed)> done);
  std::size_t Size() const { return FPending.size(); }
  // True when the pending files should be placed before more are written: they hold many
  // files or much data.
  bool Full() const;
  // Syncs and renames every pending file (see above); the batch is empty afterwards.
  void Place();

 private:
  struct TPending {
    std::string Temp;
    std::string Target;
    std::string Shown;
    std::optional<std::uint64_t> Hash;
    std::function<void(bool)> Done;
  };
  std::vector<TPending> FPending;
  std::uint64_t FBytes = 0;
};

// The batch that whole-file writes of the calling thread (WriteTextFile) hand their
// replacements of existing files to; nullptr when none is installed.
TPlacementBatch* ThreadPlacementBatch();

// Installs a batch for the constructing thread while the object lives (the previous one comes
// back afterwards). Must be destroyed on that thread.
class TPlacementBatchScope {
 public:
  explicit TPlacementBatchScope(TPlacementBatch* batch);
  ~TPlacementBatchScope();
  TPlacementBatchScope(const TPlacementBatchScope&) = delete;
  TPlacementBatchScope& operator=(const TPlacementBatchScope&) = delete;

 private:
  TPlacementBatch* FPrevious;
};

}  // namespace parlovex
