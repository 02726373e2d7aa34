// The progress line of parlovex-cli: one line on a terminal (standard error), redrawn in place
// at most about ten times a second and erased when the run ends, so that the run messages on
// standard output stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "history/models/uRunProgress.h"

namespace parlovex {

class TProgressLine {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;

  // Draws on the file descriptor Handle; Clock is replaced by tests.
  explicit TProgressLine(int Handle, TClock Clock = std::chrono::steady_clock::now);
  // Erases the line.
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // The progress seam of a run: draws when the phase changes or the last drawing is at least a
  // tenth of a second old.
  void Update(TRunPhase Phase, std::uint64_t Done, std::uint64_t Total);
  // Erases the line when it is shown (before a message is printed, and at the end).
  void Clear();
  bool Shown() const { return FShown; }

  // The text of the line: phase, percentage, count, rate and time left, e.g.
  // "Reading table  42%  420000/1000000 rows  85000/s  0:07 left"; rate and time left once the
  // phase has run for a moment. Columns (> 0) cuts the text to fit the terminal's width.
  static std::string Text(TRunPhase Phase, std::uint64_t Done, std::uint64_t Total,
                          double PhaseSeconds, std::size_t Columns);

 private:
  void Draw(const std::string& Text);
  std::size_t Columns() const;

  int FHandle;
  TClock FClock;
  bool FShown = false;
  bool FStarted = false;
  TRunPhase FPhase = rpReadingTable;
  std::chrono::steady_clock::time_point FPhaseStart{};
  std::chrono::steady_clock::time_point FLastDraw{};
};

}  // namespace parlovex
