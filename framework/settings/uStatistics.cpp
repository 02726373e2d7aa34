/*
 * Keeps one run-statistics record for the process and moves it between the settings file and
 * memory. A function-local static is touched during static initialisation, so its start tick is
 * taken when the process starts, and RWStatistics forwards every settings load or save to it. A
 * load reads the stored totals once per run, merges them into the file layer's I/O counters and
 * counts the run. A save adds this run's elapsed milliseconds to the total as it was at load and
 * writes every key.
 */
#include "framework/settings/uStatistics.h"

#include "framework/core/uFile.h"
#include "framework/core/uProjectInfo.h"
#include "framework/platform/uSystem.h"
#include "framework/settings/uDIniFile.h"

namespace parlovex {

namespace {

// Made during static initialisation, so its start tick is the process start.
TRunStatistics& ProcessStatistics() {
  static TRunStatistics statistics;
  return statistics;
}
[[maybe_unused]] const bool kStartTaken = (ProcessStatistics(), true);

}  // namespace

TRunStatistics::TRunStatistics(TClock clock) : FClock(std::move(clock)), FStartTick(Now()) {}

std::uint64_t TRunStatistics::Now() const {
  // An empty std::function falls back to the system tick counter; tests pass their own clock to
  // play several runs.
  return FClock ? FClock() : TickCount();
}

void TRunStatistics::RW(TDIniFile& ini, bool save) {
  const std::string_view s = kStatisticsSection;
  TFileIOCounters io = FileIOCounters();
  if (save) {
    // Built from the total at load, not from the last written value, so repeated saves never count
    // the elapsed time twice: loaded 1000, saved after 300 ms and again after 500 ms, it writes
    // 1300 and then 1500.
    FRunTime = FRunTimeAtLoad + (Now() - FStartTick);
    FVersion = ProjectInfo(piProductVersion);
    ini.WriteString(s, "Version", FVersion);
    ini.WriteNum(s, "RunCount", FRunCount);
    ini.WriteNum(s, "RunTime", FRunTime);
    ini.WriteNum(s, "ReadCount", io.ReadCount);
    ini.WriteNum(s, "ReadBytes", io.ReadBytes);
    ini.WriteNum(s, "WriteCount", io.WriteCount);
    ini.WriteNum(s, "WriteBytes", io.WriteBytes);
    return;
  }
  if (FLoaded) return;
  FLoaded = true;
  // Cleared first so that a missing key leaves the version empty, whatever a save before the load
  // had put there.
  FVersion.clear();
  FVersion = ini.ReadString(s, "Version", FVersion);
  FRunCount = ini.ReadNum(s, "RunCount", FRunCount);
  FRunTime = ini.ReadNum(s, "RunTime", FRunTime);
  const TFileIOCounters stored{ini.ReadNum(s, "ReadCount", std::uint32_t{0}),
                               ini.ReadNum(s, "ReadBytes", std::uint64_t{0}),
                               ini.ReadNum(s, "WriteCount", std::uint32_t{0}),
                               ini.ReadNum(s, "WriteBytes", std::uint64_t{0})};
  // The transfers of this run so far (reading the settings file among them) are added to the
  // stored totals rather than dropped.
  io = FileIOCounters();
  io.ReadCount += stored.ReadCount;
  io.ReadBytes += stored.ReadBytes;
  io.WriteCount += stored.WriteCount;
  io.WriteBytes += stored.WriteBytes;
  SetFileIOCounters(io);
  ++FRunCount;
  FRunTimeAtLoad = FRunTime;
}

void RWStatistics(TDIniFile& ini, bool save) {
  ProcessStatistics().RW(ini, save);
}

}  // namespace parlovex
