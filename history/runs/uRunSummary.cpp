// The summary and planned-write lines of a run, as the command line prints them.
#include "history/runs/uRunSummary.h"

#include <cstdio>

namespace parlovex {

namespace {

// "1 message", "2 messages".
std::string Counted(std::uint64_t Value, const std::string& Noun) {
  // The count is grouped and gets an "s" unless it is exactly 1. For example, 0 gives "0 messages"
  // and 1234 gives "1,234 messages".
  return GroupedCount(Value) + " " + Noun + (Value == 1 ? "" : "s");
}

}  // namespace

// The default branch covers rkMergeQip, and also any value outside the enumerators.
std::string_view RunCommandName(TRunKind Kind) {
  switch (Kind) {
    case rkConvertTableToXml:
      return "convert-dbf-xml";
    case rkConvertTableToQip:
      return "convert-dbf-qip";
    case rkMergeXml:
      return "merge-xml";
    case rkConvertXmlToQip:
      return "convert-xml-qip";
    case rkConvertQipToXml:
      return "convert-qip-xml";
    default:
      return "merge-qip";
  }
}

std::string GroupedCount(std::uint64_t Value) {
  std::string digits = std::to_string(Value);
  // Commas are inserted from the right, so the positions still to be visited stay valid. Tracing
  // 1234567: at=7 gives "1234,567", at=4 gives "1,234,567", and at=1 ends the loop. Values of
  // three digits or fewer are left unchanged.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// "will" turns "added", "skipped", "written" and "repaired" into "would be ..." in a dry run.
std::string SummaryLine(const TSummary& Summary) {
  const TRunResult& r = Summary.Result;
  const std::string will = Summary.DryRun ? " would be " : " ";
  char seconds[32];
  // Rounded to one decimal, so 4.13 seconds prints as "4.1 s".
  std::snprintf(seconds, sizeof seconds, "%.1f s", Summary.Seconds);
  const std::string failed =
      r.FailedWriteCount > 0 ? Counted(r.FailedWriteCount, "file") + " not written, " : "";
  // The two row counts are added in 64 bits.
  const std::uint64_t unconverted = std::uint64_t{r.BadMemoRowCount} + r.BadTimeRowCount;
  const std::string rows = unconverted > 0 ? Counted(unconverted, "row") + " not converted, " : "";
  // What a run left out or could carry only in part, named only when there is any.
  const std::string leftOut = r.LeftOutByRangeCount > 0 ? GroupedCount(r.LeftOutByRangeCount) +
                                                              " left out by the date range, "
                                                        : "";
  // Each optional part is "" when its count is 0, and otherwise ends with ", " so that the next
  // part follows.
  const std::string unfit = r.UnfitMessageCount > 0 ? Counted(r.UnfitMessageCount, "message") +
                                                          " the target format cannot hold, "
                                                    : "";
  const std::string stripped = r.StrippedMessageCount > 0
                                   ? Counted(r.StrippedMessageCount, "message") +
                                         " without a part the target format cannot hold, "
                                   : "";
  const std::string repaired =
      r.RepairedCount > 0 ? Counted(r.RepairedCount, "message") + will + "repaired, " : "";
  // Parts follow in a fixed order: added, repaired, duplicates, files read, files written, failed,
  // rows, date range, unfit, stripped, warnings, errors, time.
  return Summary.Command + (Summary.DryRun ? " (dry run, nothing written)" : "") +
         (r.Stopped ? " (stopped by the user)" : "") + ": " + Counted(r.AddedCount, "message") +
         will + "added, " + repaired + Counted(r.DuplicateCount, "duplicate") + will + "skipped, " +
         Counted(r.ReadFileCount, "file") + " read, " + Counted(r.WrittenFileCount, "file") + will +
         "written (" + GroupedCount(r.NewFileCount) + " new), " + failed + rows + leftOut + unfit +
         stripped + Counted(Summary.WarningCount, "warning") + ", " +
         Counted(Summary.ErrorCount, "error") + ", " + seconds;
}

// Copies carry no counts. The repaired part appears only when Repaired > 0, for example "update
// 778.txt (+0 messages, 1 repaired)". Any kind other than copy or update prints as "create".
std::string PlannedWriteLine(const TPlannedWrite& Write) {
  const std::string repaired =
      Write.Repaired > 0 ? ", " + GroupedCount(Write.Repaired) + " repaired" : "";
  switch (Write.Kind) {
    case TWriteKind::wkCopy:
      return "copy " + Write.FileName;
    case TWriteKind::wkUpdate:
      return "update " + Write.FileName + " (+" + Counted(Write.Added, "message") + repaired + ")";
    default:
      return "create " + Write.FileName + " (+" + Counted(Write.Added, "message") + repaired + ")";
  }
}

}  // namespace parlovex
