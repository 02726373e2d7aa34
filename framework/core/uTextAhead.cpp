// Texts built ahead on a second thread: the bounded hand-over between builder and caller.
#include "framework/core/uTextAhead.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace parlovex {

TTextAhead::TTextAhead(std::vector<std::size_t> indexes, TBuild build, TLimits limits)
    : FIndexes(std::move(indexes)), FBuild(std::move(build)), FLimits(limits) {
  if (!FIndexes.empty())
    FBuilder = std::jthread([this](const std::stop_token& stop) { BuildAll(stop); });
}

TTextAhead::~TTextAhead() {
  Stop();
}

void TTextAhead::Stop() {
  FStopped = true;
  if (!FBuilder.joinable()) return;
  FBuilder.request_stop();
  FBuilder.join();
}

void TTextAhead::DropPassed() {
  while (!FReady.empty() && FReady.front().Position < FWanted) {
    FReadyBytes -= FReady.front().Text.size();
    FReady.pop_front();
  }
}

void TTextAhead::BuildAll(const std::stop_token& stop) {
  const std::size_t maxTexts = std::max<std::size_t>(FLimits.Texts, 1);
  for (std::size_t position = 0;; ++position) {
    {
      std::unique_lock lock(FMutex);
      // A text is started only while the caller has room for it.
      FChanged.wait(lock, stop, [&] {
        return FReady.empty() || (FReady.size() < maxTexts && FReadyBytes < FLimits.Bytes);
      });
      if (stop.stop_requested()) return;
      position = std::max(position, FWanted);
      if (position >= FIndexes.size()) return;
    }
    TReady ready{position, {}, {}};
    try {
      ready.Text = FBuild(FIndexes[position]);
    } catch (...) {
      ready.Failure = std::current_exception();
    }
    const std::lock_guard lock(FMutex);
    // The caller may have passed this position while it was being built.
    if (position < FWanted) continue;
    FReadyBytes += ready.Text.size();
    FReady.push_back(std::move(ready));
    FChanged.notify_all();
  }
}

std::string TTextAhead::Take(std::size_t index) {
  if (FStopped) throw std::logic_error("TTextAhead::Take after Stop");
  while (FTakeFrom < FIndexes.size() && FIndexes[FTakeFrom] < index) ++FTakeFrom;
  if (FTakeFrom >= FIndexes.size() || FIndexes[FTakeFrom] != index)
    throw std::logic_error("TTextAhead::Take of an index not on the list");
  const std::size_t position = FTakeFrom++;
  std::unique_lock lock(FMutex);
  FWanted = position;
  DropPassed();
  // The room made by the drop lets the builder go on.
  FChanged.notify_all();
  // The builder builds every position from FWanted on in order, so this one comes.
  FChanged.wait(lock, [&] { return !FReady.empty() && FReady.front().Position == position; });
  TReady ready = std::move(FReady.front());
  FReady.pop_front();
  FReadyBytes -= ready.Text.size();
  FWanted = position + 1;
  FChanged.notify_all();
  lock.unlock();
  if (ready.Failure) std::rethrow_exception(ready.Failure);
  return std::move(ready.Text);
}

}  // namespace parlovex
