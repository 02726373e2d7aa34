// "Merge Source XML to Target XML": the month files of one XML history tree into another,
// read → sections → written.
#include <cstdint>
#include <optional>

#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/readers/uHistoryFinder.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRuns.h"
#include "history/runs/uXmlTreeMerge.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uSectionWriter.h"

namespace parlovex {

namespace {

TRunResult Run(const TRunContext& Context) {
  const TRunPaths& Paths = Context.Paths;
  const std::string& target = Paths.TargetDir;
  TRunFrame frame(Context, "");
  TRunResult& result = frame.Result();
  TRunReport& report = frame.Report();
  result.OwnerNumber = FileNameNumber(Paths.DBFSource);
  // A tree of owner folders merged into one owner's folder (or the other way round) would be
  // copied a level too deep or too high; an empty or new target takes either.
  const TXmlTreeLevel sourceLevel = XmlTreeLevel(Paths.XMLSource);
  const TXmlTreeLevel targetLevel = XmlTreeLevel(target);
  if (sourceLevel != xlNone && targetLevel != xlNone && sourceLevel != targetLevel) {
    report.Add(sourceLevel == xlOwnerFolders ? TRunText::rtXmlOwnersIntoContacts
                                             : TRunText::rtXmlContactsIntoOwners,
               {Paths.XMLSource, target});
    return frame.Rejected();
  }
  if (std::optional<TRunResult> ending = frame.LockTarget(target)) return *ending;
  TTargetBounds bounds(target, report);

  // Read and model: every source month file merged with the target's file of the same name;
  // the files the target lacks are copied as they are.
  TRunState state;
  std::uint32_t failed = 0;
  // Folders that admit no new files, each reported once with the files it kept out.
  TBlockedFolders blocked(target, report);
  frame.RemoveStaleTemporaries(target);
  std::uint32_t leftOut = 0;
  MergeXmlTree(Paths, Context.Charset, state, frame.Preview(), failed, frame.Meter(), blocked,
               report, Context.DateRange, &leftOut);
  result.LeftOutByRangeCount = leftOut;
  // Stopped before anything was written but the files copied (those are whole).
  if (frame.Meter().Stopped()) {
    result.CopiedFileCount = state.CopiedFileCount;
    return frame.Stopped();
  }
  report.Add(TRunText::rtFilesReaded, {CountText(state.ReadFileCount), target});
  ReportLeftOutByRange(report, leftOut);
  ReportMergedCounts(report, state.DuplicateCount, state.AddedCount, 0);

  // Write: the merged sections.
  TWriteTally tally;
  WriteChangedSections(state, target, true, report, &tally, frame.Preview(), &frame.Meter(),
                       &blocked);
  failed += tally.Failed;
  blocked.Report();
  ReportFailedWrites(report, failed);
  result.ReadFileCount = state.ReadFileCount;
  // What reached the disk; a preview counts what it would add.
  result.AddedCount = frame.IsPreview() ? state.AddedCount : tally.Added;
  result.DuplicateCount = state.DuplicateCount;
  result.CopiedFileCount = state.CopiedFileCount;
  result.FailedWriteCount = failed;
  return frame.Done(tally, state.CopiedFileCount);
}

}  // namespace

TRunResult MergeXml(const TRunContext& Context) {
  return RunJournaled(Context, Context.Paths.TargetDir, [&Context] { return Run(Context); });
}

}  // namespace parlovex
