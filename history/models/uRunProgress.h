// Progress and stopping of a run: the phases a run goes through, the progress seam that reports
// them, and the meter the run's loops step through so that a stop request is noticed between
// rows and between files.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

namespace parlovex {

// The phases of a run, in the order a run goes through them (a run skips those it lacks).
enum TRunPhase : std::uint8_t {
  rpReadingTable,         // rows of the ICQ 2003b table
  rpReadingHistoryFiles,  // source or target history files
  rpMerging,              // file by file: the source merged into the target
  rpWritingFiles          // the changed files written
};

// "Reading table", "Reading history files", "Merging", "Writing files".
std::string_view RunPhaseName(TRunPhase Phase);

// Receives the progress of a run on the run's thread: Done of Total units (rows or files) of the
// phase. Within a phase Done never decreases, and every phase ends with Done == Total.
using TRunProgress = std::function<void(TRunPhase Phase, std::uint64_t Done, std::uint64_t Total)>;

// What the loops of a run step through. It reports at most about a thousand times a phase (and
// not at all without a listener), asks for huge pages for the heap as often, and polls the stop
// flag at every step, which costs one relaxed load of an atomic flag per row.
class TRunMeter {
 public:
  // A meter that reports nothing and never stops.
  TRunMeter() = default;
  // StopRequested and Progress may be null or empty; both must outlive the meter.
  TRunMeter(const std::atomic<bool>* StopRequested, const TRunProgress* Progress);

  // Starts a phase of Total units and reports 0 of Total.
  void Begin(TRunPhase Phase, std::uint64_t Total);
  // Called before unit Done (counted from 0) of the phase; false when a stop was requested, and
  // from then on Stopped() is true.
  bool Next(std::uint64_t Done) {
    if (Done >= FNextReport) Report(Done);
    if (FStopRequested != nullptr && FStopRequested->load(std::memory_order_relaxed)) {
      FStopped = true;
      return false;
    }
    return true;
  }
  // Reports Total of Total: the phase is complete. Does nothing after a stop.
  void End();
  // Polls the stop flag outside a loop (e.g. while waiting for a lock).
  bool StopNow();
  // True once Next or StopNow saw a stop request.
  bool Stopped() const { return FStopped; }

 private:
  void Report(std::uint64_t Done);

  const std::atomic<bool>* FStopRequested = nullptr;
  const TRunProgress* FProgress = nullptr;
  TRunPhase FPhase = rpReadingTable;
  std::uint64_t FTotal = 0;
  std::uint64_t FStep = 1;
  // The unit at which the next report (and heap advice) is due.
  std::uint64_t FNextReport = UINT64_MAX;
  bool FStopped = false;
};

}  // namespace parlovex
