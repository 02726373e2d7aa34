// Who watches the files one thread writes: the file layer tells an observer the calling thread
// installed (a run's journal) each file it is about to place by rename and each folder it made.
// The observer belongs to the thread, so runs on several threads keep their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace parlovex {

class TWriteObserver {
 public:
  virtual ~TWriteObserver() = default;
  // A complete new file is about to be renamed onto target (a full path, links resolved);
  // whatever target holds now is still there.
  virtual void BeforePlace(const std::string& target) = 0;
  // The rename of the last BeforePlace ended: placed tells whether target now holds the new
  // file; hash is the checksum (Hash64) of its bytes when the writer knew it.
  virtual void AfterPlace(const std::string& target, bool placed,
                          std::optional<std::uint64_t> hash) = 0;
  // A folder (full path ending with "/") was created.
  virtual void FolderCreated(const std::string& folder) = 0;
};

// The observer of the calling thread; nullptr when none is installed.
TWriteObserver* ThreadWriteObserver();

// Installs an observer for the constructing thread while the object lives (the previous one
// comes back afterwards). Must be destroyed on that thread.
class TWriteObserverScope {
 public:
  explicit TWriteObserverScope(TWriteObserver* observer);
  ~TWriteObserverScope();
  TWriteObserverScope(const TWriteObserverScope&) = delete;
  TWriteObserverScope& operator=(const TWriteObserverScope&) = delete;

 private:
  TWriteObserver* FPrevious;
};

}  // namespace parlovex
