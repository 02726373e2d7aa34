// The run statistics of the settings file (section "Statistics"): starts, total running time
// and the file layer's block transfer counters, carried from run to run.
//
// Threading: called from the settings object's read/write procedures on the window thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace parlovex {

class TDIniFile;

inline constexpr std::string_view kStatisticsSection = "Statistics";

// The statistics of one process run. The process has one (RWStatistics); tests make their own
// to play several runs.
class TRunStatistics {
 public:
  // Milliseconds of a monotonic clock; the run starts at the clock's value at construction.
  using TClock = std::function<std::uint64_t()>;
  explicit TRunStatistics(TClock clock = {});

  // Load: "Version" emptied, the seven keys read (an absent key keeps the value held; the four
  // I/O counters are held by the file layer), the run counted and the stored running time
  // remembered; the file layer's counters go on from the stored values plus what this run
  // transferred before. Only the first load of a run does this: a later one (the settings file
  // was read again after an outside change) keeps this run's values, so that a reload neither
  // counts the run twice nor loses the transfers counted so far.
  // Save: "RunTime" = stored time + this run's milliseconds, "Version" = the product version,
  // all seven keys written.
  void RW(TDIniFile& ini, bool save);

  const std::string& Version() const { return FVersion; }
  std::uint32_t RunCount() const { return FRunCount; }
  std::uint64_t RunTime() const { return FRunTime; }

 private:
  std::uint64_t Now() const;

  TClock FClock;
  std::uint64_t FStartTick = 0;
  bool FLoaded = false;
  std::string FVersion;
  std::uint32_t FRunCount = 0;
  std::uint64_t FRunTime = 0;        // as last read or written
  std::uint64_t FRunTimeAtLoad = 0;  // the total of the earlier runs
};

// The process's statistics (created when the program starts, so its clock counts from there).
void RWStatistics(TDIniFile& ini, bool save);

}  // namespace parlovex
