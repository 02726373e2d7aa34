#include "history/models/uRunProgress.h"

#include <array>

#include "framework/platform/uSystem.h"

namespace parlovex {

namespace {

constexpr std::array<std::string_view, 4> kPhaseNames{"Reading table", "Reading history files",
                                                      "Merging", "Writing files"};

// Reports per phase at most about this many times: often enough for a smooth display, rare
// enough that a million rows do not notice.
constexpr std::uint64_t kReportsPerPhase = 1000;

}  // namespace

std::string_view RunPhaseName(TRunPhase Phase) {
  return kPhaseNames[static_cast<std::size_t>(Phase)];
}

TRunMeter::TRunMeter(const std::atomic<bool>* StopRequested, const TRunProgress* Progress)
    : FStopRequested(StopRequested), FProgress(Progress && *Progress ? Progress : nullptr) {}

void TRunMeter::Begin(TRunPhase Phase, std::uint64_t Total) {
  FPhase = Phase;
  FTotal = Total;
  FStep = Total / kReportsPerPhase + 1;
  FNextReport = FStep;
  if (FProgress == nullptr) return;
  (*FProgress)(FPhase, 0, FTotal);
}

void TRunMeter::End() {
  if (FStopped || FProgress == nullptr) return;
  (*FProgress)(FPhase, FTotal, FTotal);
  FNextReport = UINT64_MAX;
}

bool TRunMeter::StopNow() {
  if (FStopRequested != nullptr && FStopRequested->load(std::memory_order_relaxed)) FStopped = true;
  return FStopped;
}

void TRunMeter::Report(std::uint64_t Done) {
  // The steps of a run's loops are where its memory grows.
  AdviseHugePagesForHeap();
  if (FProgress != nullptr) (*FProgress)(FPhase, Done, FTotal);
  FNextReport = Done + FStep;
}

}  // namespace parlovex
