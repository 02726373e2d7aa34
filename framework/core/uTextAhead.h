// Texts built ahead on a second thread, so that a writer builds the next files' texts while it
// writes the current one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parlovex {

// Builds the texts of a list of items on a thread of its own, in the order of the list and a
// few ahead of the caller, and hands them out in that order.
//
// Threading: Build runs on the builder thread, one item after the other. It may only read data
// that no thread changes while the object lives, and must not report, write files or rely on
// the calling thread's thread-local state (run report, write observer, placement batch, target
// bounds): those stay with the caller, which does all of that itself. Every member function is
// called on the thread that made the object. No builder thread outlives the object: the
// destructor (and Stop) ends it, after the text it is building at that moment.
class TTextAhead {
 public:
  using TBuild = std::function<std::string(std::size_t index)>;

  // How far the builder may run ahead: texts built and not yet taken, and their bytes. A text
  // is only started while both are below their limit (or nothing waits), so at most the text
  // being built comes on top of them; a single text larger than Bytes still goes through. Once
  // at a limit, the builder rests until the caller has taken half of what waits, so that the
  // two threads wake each other once for many texts, not for each.
  struct TLimits {
    std::size_t Texts = 16;
    std::size_t Bytes = std::size_t{4} << 20;
  };

  // Starts building Build(index) for each of indexes (ascending) on the builder thread.
  TTextAhead(std::vector<std::size_t> indexes, TBuild build, TLimits limits);
  TTextAhead(std::vector<std::size_t> indexes, TBuild build)
      : TTextAhead(std::move(indexes), std::move(build), TLimits{}) {}
  ~TTextAhead();
  TTextAhead(const TTextAhead&) = delete;
  TTextAhead& operator=(const TTextAhead&) = delete;

  // The text of index, which must be on the list after the index taken last (std::logic_error
  // otherwise). The texts of the indexes passed over are dropped, and not built when the builder
  // has not reached them yet. Waits for the builder; an exception Build threw for this index is
  // thrown here (one thrown for an index passed over is dropped with it).
  std::string Take(std::size_t index);

  // Ends the builder thread and waits for it; nothing can be taken afterwards.
  void Stop();

 private:
  struct TReady {
    std::size_t Position;  // in FIndexes
    std::string Text;
    std::exception_ptr Failure;  // what Build threw instead of making Text
  };

  void BuildAll();
  // Drops the ready texts before position FWanted; with FMutex held.
  void DropPassed();
  // The builder may start a text / must rest until the caller has taken more; with FMutex held.
  bool HasRoom() const;
  bool HasRoomAfterRest() const;

  const std::vector<std::size_t> FIndexes;
  const TBuild FBuild;
  const TLimits FLimits;

  std::mutex FMutex;
  std::condition_variable FRoomMade;  // the builder waits on it
  std::condition_variable FTextMade;  // the caller waits on it
  // Guarded by FMutex:
  std::deque<TReady> FReady;
  std::size_t FReadyBytes = 0;
  // The position the caller takes next: the builder skips the positions before it.
  std::size_t FWanted = 0;
  bool FBuilderWaits = false;
  bool FCallerWaits = false;
  bool FStopping = false;

  // The next position Take looks at (caller's thread only).
  std::size_t FTakeFrom = 0;
  bool FStopped = false;
  // Last, so that the thread starts after every other member is made and ends first.
  std::jthread FBuilder;
};

}  // namespace parlovex
