#include "cli/uStopSignals.h"

#include <unistd.h>

#include <csignal>

namespace parlovex {

namespace {

// What a signal handler may touch: a lock-free atomic and sig_atomic_t values.
std::atomic<bool> gStopRequested{false};
volatile std::sig_atomic_t gStopSignal = 0;
volatile std::sig_atomic_t gEraseHandle = -1;

static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int Signal) {
  if (gStopSignal != 0) {
    // The second signal: the user wants out now. The default action ends the process by the
    // signal, which the shell reports as 128 + its number.
    if (gEraseHandle >= 0) {
      static constexpr char kErase[] = "\r\x1b[K";
      [[maybe_unused]] const ssize_t ignored = ::write(gEraseHandle, kErase, sizeof kErase - 1);
    }
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
    return;
  }
  gStopSignal = Signal;
  gStopRequested.store(true);
}

}  // namespace

void InstallStopSignals(int EraseHandle) {
  gEraseHandle = EraseHandle;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Both signals are blocked while the handler runs, so a quick second one waits for the first.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopSignalFlag() {
  return gStopRequested;
}

int StopSignalNumber() {
  return gStopSignal;
}

}  // namespace parlovex
