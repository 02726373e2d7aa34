// The frame every run executes in: its messages and questions routed to its context, its
// progress meter, the preview's plan, the lock of its target folder, and the ways it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/core/uMsg.h"
#include "framework/platform/uTargetLock.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/runs/uRuns.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

// Routes the run messages and questions of the calling thread to the run's context while the
// run lasts, and keeps the worst level among them.
class TRunScope {
 public:
  explicit TRunScope(const TRunContext& Context);
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

  TMessageLevel WorstLevel() const;
  // The run's report, also the report of its thread while the run lasts.
  TRunReport& Report() { return FMessages.Report(); }

 private:
  void Note(TMessageLevel Level);

  TRunMessageScope FMessages;
  TMessageLevel FWorstQuestion = mlNone;
  TThreadDialogHandler FQuestions;
};

// The preview side of a run: hands the planned writes on to the context, named relative to the
// target folder the caller gave, and counts them for the result.
class TPlanCounter {
 public:
  TPlanCounter(const TRunContext& Context, std::string Prefix);
  // The sink refers to this object.
  TPlanCounter(const TPlanCounter&) = delete;
  TPlanCounter& operator=(const TPlanCounter&) = delete;

  // The sink for the writers: nullptr unless the run is a preview.
  const TWritePlanSink* Sink() const { return FContext.DryRun ? &FSink : nullptr; }
  // Fills the file counts of the result from what was written, or planned in a preview.
  void Finish(TRunResult& Result, const TWriteTally& Tally, std::uint32_t Copied) const;

 private:
  const TRunContext& FContext;
  std::string FPrefix;
  std::uint32_t FPlanned = 0;
  std::uint32_t FPlannedNew = 0;
  TWritePlanSink FSink;
};

// One run from its first step to its ending, on the run's thread. A run builds its frame first,
// takes the target with LockTarget before it reads a target file, and leaves through one of the
// endings, which give the result with the worst level of the run's messages. Result() holds
// what the run filled in so far; an ending returns it as it is then.
class TRunFrame {
 public:
  // PlanPrefix: what names the planned writes relative to the target folder the caller gave.
  TRunFrame(const TRunContext& Context, std::string PlanPrefix);
  TRunFrame(const TRunFrame&) = delete;
  TRunFrame& operator=(const TRunFrame&) = delete;

  const TRunContext& Context() const { return FContext; }
  TRunResult& Result() { return FResult; }
  // Where the run and the readers and writers it calls report.
  TRunReport& Report() { return FScope.Report(); }
  TRunMeter& Meter() { return FMeter; }
  // The sink of the writers' planned writes: nullptr unless the run is a preview.
  const TWritePlanSink* Preview() const { return FPlan.Sink(); }
  bool IsPreview() const { return FPlan.Sink() != nullptr; }

  // Locks Target, creating it when missing (LockRunTarget); a preview writes nothing, not even
  // the lock file. Gives the run's ending when it must not go on (busy, stopped while waiting,
  // not lockable), nothing when it holds the target.
  std::optional<TRunResult> LockTarget(const std::string& Target);
  // Removes in Folder the temporary files that runs killed before this one started left behind;
  // not in a preview.
  void RemoveStaleTemporaries(const std::string& Folder) const;

  // The end of a run that was asked to stop: what was written stays, the rest was left as it
  // was ("Run stopped by the user.").
  TRunResult Stopped();
  // The end of a run whose input was reported as none it can convert.
  TRunResult Rejected();
  // The end of a run that has written (or planned) Tally and copied Copied files: the file
  // counts go into the result, and "Done." closes it unless a stop came while writing.
  TRunResult Done(const TWriteTally& Tally, std::uint32_t Copied);

 private:
  TRunResult Ended();

  const TRunContext& FContext;
  std::chrono::system_clock::time_point FStart;
  TRunScope FScope;
  TRunResult FResult;
  TPlanCounter FPlan;
  TRunMeter FMeter;
  TTargetLock FLock;
};

// Runs Run with the run journal of Target watching what it places (when the context keeps one),
// and ends the journal with the run's figures.
TRunResult RunJournaled(const TRunContext& Context, const std::string& Target,
                        const std::function<TRunResult()>& Run);

// A count as the run messages show it.
std::string CountText(std::uint64_t Value);

// The figures every merge reports: the duplicates skipped, the messages added and the QIP
// messages repaired (the first and the last only when there are any).
void ReportMergedCounts(TRunReport& Report, std::uint32_t Duplicates, std::uint32_t Added,
                        std::uint32_t Repaired);

// Reports the files a run could not write, so that its last lines do not read as success.
void ReportFailedWrites(TRunReport& Report, std::uint32_t Failed);

// Reports the messages the date range left out, when there are any.
void ReportLeftOutByRange(TRunReport& Report, std::uint32_t LeftOut);

}  // namespace parlovex
