// Texts built ahead on a second thread: the bounded hand-over between builder and caller.
#include "framework/core/uTextAhead.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace parlovex {

TTextAhead::TTextAhead(std::vector<std::size_t> indexes, TBuild build, TLimits limits)
    : FIndexes(std::move(indexes)),
      FBuild(std::move(build)),
      FLimits{std::max<std::size_t>(limits.Texts, 1), limits.Bytes} {
  // With an empty list no thread starts, and Stop then finds nothing to join.
  if (!FIndexes.empty()) FBuilder = std::jthread([this] { BuildAll(); });
}

TTextAhead::~TTextAhead() {
  Stop();
}

void TTextAhead::Stop() {
  // This is set even without a thread, so Take refuses after any Stop.
  FStopped = true;
  if (!FBuilder.joinable()) return;
  {
    const std::lock_guard lock(FMutex);
    // FStopping is set under the mutex, so the builder cannot test its wait condition and then
    // miss the notification.
    FStopping = true;
  }
  FRoomMade.notify_one();
  // The join waits for the Build call that is running to return.
  FBuilder.join();
}

void TTextAhead::DropPassed() {
  while (!FReady.empty() && FReady.front().Position < FWanted) {
    FReadyBytes -= FReady.front().Text.size();
    FReady.pop_front();
  }
}

bool TTextAhead::HasRoom() const {
  // An empty queue always has room, so a single text larger than Bytes still goes through.
  return FReady.empty() || (FReady.size() < FLimits.Texts && FReadyBytes < FLimits.Bytes);
}

bool TTextAhead::HasRoomAfterRest() const {
  // With the default 16 texts, a resting builder resumes once at most 8 are waiting.
  return FReady.empty() || (FReady.size() <= FLimits.Texts / 2 && FReadyBytes <= FLimits.Bytes / 2);
}

void TTextAhead::BuildAll() {
  for (std::size_t position = 0;; ++position) {
    {
      std::unique_lock lock(FMutex);
      if (!FStopping && !HasRoom()) {
        FBuilderWaits = true;
        FRoomMade.wait(lock, [this] { return FStopping || HasRoomAfterRest(); });
        FBuilderWaits = false;
      }
      if (FStopping) return;
      // The builder jumps over positions the caller has already passed.
      position = std::max(position, FWanted);
      if (position >= FIndexes.size()) return;
    }
    TReady ready{position, {}, {}};
    try {
      ready.Text = FBuild(FIndexes[position]);
    } catch (...) {
      ready.Failure = std::current_exception();
    }
    std::unique_lock lock(FMutex);
    // The caller may have passed this position while it was being built.
    if (position < FWanted) continue;
    FReadyBytes += ready.Text.size();
    FReady.push_back(std::move(ready));
    if (FCallerWaits) {
      lock.unlock();
      FTextMade.notify_one();
    }
  }
}

std::string TTextAhead::Take(std::size_t index) {
  if (FStopped) throw std::logic_error("TTextAhead::Take after Stop");
  while (FTakeFrom < FIndexes.size() && FIndexes[FTakeFrom] < index) ++FTakeFrom;
  if (FTakeFrom >= FIndexes.size() || FIndexes[FTakeFrom] != index)
    throw std::logic_error("TTextAhead::Take of an index not on the list");
  const std::size_t position = FTakeFrom++;
  std::unique_lock lock(FMutex);
  // This makes the builder skip everything before this position, and makes DropPassed discard
  // texts that were built for it.
  FWanted = position;
  DropPassed();
  // The builder builds every position from FWanted on in order, so this one comes.
  const auto arrived = [&] { return !FReady.empty() && FReady.front().Position == position; };
  if (!arrived()) {
    // The drop may have made room for the builder.
    if (FBuilderWaits && HasRoomAfterRest()) FRoomMade.notify_one();
    FCallerWaits = true;
    FTextMade.wait(lock, arrived);
    FCallerWaits = false;
  }
  TReady ready = std::move(FReady.front());
  FReady.pop_front();
  FReadyBytes -= ready.Text.size();
  FWanted = position + 1;
  const bool wake = FBuilderWaits && HasRoomAfterRest();
  lock.unlock();
  if (wake) FRoomMade.notify_one();
  // A Build failure for this index reaches the caller here, after the entry is removed and the
  // builder woken.
  if (ready.Failure) std::rethrow_exception(ready.Failure);
  return std::move(ready.Text);
}

}  // namespace parlovex
