// The lines both front ends add around a run: the closing summary and the planned writes of a
// preview (the command line's --dry-run).
#pragma once

#include <cstdint>
#include <string>

#include "history/runs/uRunRequest.h"
#include "history/runs/uRuns.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

struct TSummary {
  std::string Command;  // "merge-xml"
  bool DryRun = false;
  TRunResult Result;
  std::uint32_t WarningCount = 0;
  std::uint32_t ErrorCount = 0;
  double Seconds = 0;
};

// "merge-xml: 250,411 messages added, 38,120 duplicates skipped, 12 files read, 6,000 files
// written (1,204 new), 2 warnings, 0 errors, 4.1 s"; a dry run says "would be added",
// "would be skipped" and "would be written"; a stopped run says so after the command, QIP
// messages repaired are counted after the ones added ("3 messages repaired") when there are
// any, and files that could not be written and table rows that were not converted (a bad memo,
// no valid time) are counted before the warnings, followed by the messages the date range left
// out ("12 left out by the date range"), those the target format cannot hold ("2 messages the
// target format cannot hold") and those written without a part it cannot hold ("5 messages
// without a part the target format cannot hold"), each only when there are any.
std::string SummaryLine(const TSummary& Summary);

// "create 12345/12345-0310.xml (+14 messages)", "update 777.txt (+2 messages)",
// "update 778.txt (+0 messages, 1 repaired)", "copy 100000/100000-0103.xml".
std::string PlannedWriteLine(const TPlannedWrite& Write);

// The command line's name of a run ("convert-dbf-xml", "merge-qip"), which opens its summary.
std::string_view RunCommandName(TRunKind Kind);

// A count with "," between groups of three digits.
std::string GroupedCount(std::uint64_t Value);

}  // namespace parlovex
