// The frame of a run: scope, plan counter, meter, target lock and the endings.
#include "history/runs/uRunFrame.h"

#include <algorithm>
#include <utility>

#include "framework/core/uFileOperations.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uWriteObserver.h"
#include "history/models/uRunTexts.h"
#include "history/runs/uRunJournal.h"
#include "history/runs/uRunLock.h"

namespace parlovex {

// Each question the run asks notes its message's level, unless it is a confirmation, in the run's
// worst level; without a Questions handler the answer is Index itself.
TRunScope::TRunScope(const TRunContext& Context)
    : FMessages(Context.Messages), FQuestions([this, &Context](std::size_t Index) {
        const TMessageLevel Level = MessageAt(Index).MsgType;
        if (Level != mlConfirmation) Note(Level);
        return Context.Questions ? Context.Questions(Index) : Index;
      }) {}

// mlNone counts as "nothing noted", so the other side is taken as it is; otherwise the higher of
// the two levels wins.
TMessageLevel TRunScope::WorstLevel() const {
  const TMessageLevel Messages = FMessages.WorstLevel();
  if (Messages == mlNone) return FWorstQuestion;
  if (FWorstQuestion == mlNone) return Messages;
  return std::max(Messages, FWorstQuestion);
}

// Only raises the worst question level and never lowers it; mlNone is ignored.
void TRunScope::Note(TMessageLevel Level) {
  if (Level != mlNone && (FWorstQuestion == mlNone || Level > FWorstQuestion))
    FWorstQuestion = Level;
}

// The sink counts every planned write, and those that are not updates as new files. It hands
// Context.Planned a copy whose file name carries the prefix, so the caller's write is left
// unchanged.
TPlanCounter::TPlanCounter(const TRunContext& Context, std::string Prefix)
    : FContext(Context), FPrefix(std::move(Prefix)), FSink([this](const TPlannedWrite& Write) {
        ++FPlanned;
        if (Write.Kind != TWriteKind::wkUpdate) ++FPlannedNew;
        if (!FContext.Planned) return;
        TPlannedWrite named = Write;
        named.FileName = FPrefix + named.FileName;
        FContext.Planned(named);
      }) {}

// A dry run reports what it planned. A real run reports the tally plus the copied files, each copy
// counted both as written and as new. For example, Written 3, Created 1 and Copied 2 give 5
// written and 3 new.
void TPlanCounter::Finish(TRunResult& Result, const TWriteTally& Tally,
                          std::uint32_t Copied) const {
  if (FContext.DryRun) {
    Result.WrittenFileCount = FPlanned;
    Result.NewFileCount = FPlannedNew;
  } else {
    Result.WrittenFileCount = Tally.Written + Copied;
    Result.NewFileCount = Tally.Created + Copied;
  }
}

TRunFrame::TRunFrame(const TRunContext& Context, std::string PlanPrefix)
    : FContext(Context),
      FStart(std::chrono::system_clock::now()),
      FScope(Context),
      FPlan(Context, std::move(PlanPrefix)),
      FMeter(Context.StopRequested, &Context.Progress) {}

// Returns nothing when the run may go on, and otherwise the run's ending. A dry run takes no lock.
std::optional<TRunResult> TRunFrame::LockTarget(const std::string& Target) {
  if (FContext.DryRun) return std::nullopt;
  switch (LockRunTarget(FLock, Target, FContext.WaitForTarget, FMeter, Report())) {
    case rlGoOn:
      return std::nullopt;
    case rlBusy:
      FResult.TargetBusy = true;
      return Ended();
    case rlStopped:
      return Stopped();
    case rlFailed:
      // Reported by the lock: nothing was written.
      return Ended();
  }
  // Reached only for a value outside the cases above; the run then ends.
  return Ended();
}

void TRunFrame::RemoveStaleTemporaries(const std::string& Folder) const {
  // Skipped in a preview; the frame's start time goes to the removal.
  if (!IsPreview()) parlovex::RemoveStaleTemporaries(Folder, FStart);
}

TRunResult TRunFrame::Stopped() {
  Report().Add(TRunText::rtRunStopped);
  FResult.Stopped = true;
  return Ended();
}

TRunResult TRunFrame::Rejected() {
  FResult.InputRejected = true;
  return Ended();
}

// The counts are set before the stop check, so a run stopped late still reports what it wrote.
TRunResult TRunFrame::Done(const TWriteTally& Tally, std::uint32_t Copied) {
  FPlan.Finish(FResult, Tally, Copied);
  if (FMeter.Stopped()) return Stopped();
  Report().Add(TRunText::rtDone);
  return Ended();
}

// The worst level is taken afresh at every ending, after all messages and questions so far.
TRunResult TRunFrame::Ended() {
  FResult.WorstLevel = FScope.WorstLevel();
  return FResult;
}

TRunResult RunJournaled(const TRunContext& Context, const std::string& Target,
                        const std::function<TRunResult()>& Run) {
  // Without a journal, or in a dry run, the run goes unobserved.
  if (!Context.Journal || Context.DryRun) return Run();
  TRunJournal journal(Target, Context.JournalCommand, Context.KeepRuns);
  // Writes made during Run reach the journal while this scope lives.
  TWriteObserverScope observe(&journal);
  TRunResult result = Run();
  journal.Finish(result.Stopped, {result.AddedCount, result.DuplicateCount, result.WrittenFileCount,
                                  result.NewFileCount, result.FailedWriteCount});
  return result;
}

std::string CountText(std::uint64_t Value) {
  return Int64ToText(static_cast<std::int64_t>(Value), 0, nkLocale);
}

// The added count is always reported, even at zero; the other two only when above zero.
void ReportMergedCounts(TRunReport& Report, std::uint32_t Duplicates, std::uint32_t Added,
                        std::uint32_t Repaired) {
  if (Duplicates > 0) Report.Add(TRunText::rtDuplicatesSkipped, {CountText(Duplicates)});
  Report.Add(TRunText::rtAddedMessages, {CountText(Added)});
  if (Repaired > 0) Report.Add(TRunText::rtRepairedMessages, {CountText(Repaired)});
}

void ReportFailedWrites(TRunReport& Report, std::uint32_t Failed) {
  if (Failed > 0) Report.Add(TRunText::rtFilesNotWritten, {CountText(Failed)});
}

void ReportLeftOutByRange(TRunReport& Report, std::uint32_t LeftOut) {
  if (LeftOut > 0) Report.Add(TRunText::rtLeftOutByDateRange, {CountText(LeftOut)});
}

}  // namespace parlovex
