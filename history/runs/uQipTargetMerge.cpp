// The target half of the QIP runs: merge the target files in, then write.
#include "history/runs/uQipTargetMerge.h"

#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/writers/uQIPFiles.h"

namespace parlovex {

TRunResult MergeIntoQipTarget(TRunFrame& Frame, TTargetBounds& Bounds, TUsers& Users,
                              const TQipTargetMerge& Merge, TBlockedFolders& Blocked) {
  const std::string& target = Merge.Target;
  TRunResult& result = Frame.Result();
  // Model: the target files are merged in before writing, so that the run can tell what it
  // added; the files written are the same as merging each on its own.
  TQIPCounters counters;
  ReadTargetQIPFiles(Users, target, counters, Merge.Text, &Frame.Meter());
  if (Frame.Meter().Stopped()) return Frame.Stopped();
  const std::uint32_t duplicates = counters.DuplicateCount + Merge.SourceDuplicates;
  if (Merge.SayFilesRead)
    AddRunMessage(kMsgFilesReaded, {CountText(counters.ReadFileCount), target}, mlInformation);
  ReportMergedCounts(duplicates, counters.AddedCount, counters.RepairedCount);

  // Write: every contact's file that gained messages.
  if (Bounds.Holds(target)) Frame.RemoveStaleTemporaries(target);
  const TWriteTally tally = WriteQIPFiles(Users, target, true, Frame.Preview(),
                                          counters.AddedByUser, {}, &Frame.Meter(), &Blocked);
  Blocked.Report();
  ReportFailedWrites(tally.Failed);
  result.ReadFileCount = counters.ReadFileCount;
  // What reached the disk; a preview counts what it would add.
  result.AddedCount = Frame.IsPreview() ? counters.AddedCount : tally.Added;
  result.DuplicateCount = duplicates;
  result.RepairedCount = counters.RepairedCount;
  result.FailedWriteCount = tally.Failed;
  return Frame.Done(tally, 0);
}

}  // namespace parlovex
