// Taking a run back from its journal: the replaced files come back (the kept old file is renamed
// onto its name, so the restored file is the old one itself), the created files and the folders
// the run made that are empty then are removed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/uTypes.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/runs/uRunJournal.h"

namespace parlovex {

enum class TUndoStep { usRestore, usRemove, usRemoveFolder, usCannotRestore };

struct TUndoAction {
  TUndoStep Step = TUndoStep::usRemove;
  std::string Path;  // full path below the target
  std::string Kept;  // full path of the kept old file (usRestore)
  // The file no longer holds what the run wrote (edited, written by a later run, or gone).
  bool Changed = false;
};

// What undoing a run does, in the order it is done (the run's events backwards).
struct TUndoPlan {
  // The run; Run.Id == 0 when there is none to undo (Problem says why).
  TJournalRun Run;
  std::vector<TUndoAction> Actions;
  std::uint32_t ChangedCount = 0;
  // Why there is nothing to undo (an error of the catalogue and its arguments); only meaningful
  // when Run.Id == 0.
  TRunText Problem = TRunText::rtNoRunToUndo;
  std::vector<std::string> ProblemArgs;
};

// Plans the undo of run Id of Target (ending with "/"), or of its last run not undone when Id is
// 0. Reads and compares checksums; changes nothing.
TUndoPlan PlanUndo(const std::string& Target, std::uint32_t Id);

// The question before an undo: which run, then the files to restore, to remove, and those
// changed since the run whose changes the undo would lose (each list cut after a few names,
// given relative to Target).
std::string UndoPlanText(const TUndoPlan& Plan, const std::string& Target);

struct TUndoContext {
  std::string Target;       // the folder the runs were given, ending with "/"
  std::uint32_t RunId = 0;  // 0 = the last run not undone
  // Also files changed since the run are taken back (their later content is lost).
  bool Force = false;
  // Lists what would be done and changes nothing (takes no lock).
  bool DryRun = false;
  // Receives the messages of the undo after they were logged; empty = log only.
  TRunMessageSink Messages;
  // As in TRunContext: wait for another run on the target, or give up at once.
  bool WaitForTarget = true;
  const std::atomic<bool>* StopRequested = nullptr;
};

struct TUndoResult {
  std::uint32_t RunId = 0;  // the run undone (or that would be); 0 = none
  std::uint32_t Restored = 0;
  std::uint32_t Removed = 0;
  std::uint32_t FoldersRemoved = 0;
  std::uint32_t Failed = 0;   // steps that failed (reported)
  std::uint32_t Changed = 0;  // files changed since the run (reported)
  bool Done = false;          // the run is marked undone
  bool TargetBusy = false;
  bool Stopped = false;
  TMessageLevel WorstLevel = mlNone;
};

// Undoes a run under the target's lock. A file changed since the run refuses the whole undo
// (each one reported as an error, nothing touched) unless Force. The run is marked undone when
// every step succeeded, so it is not taken back twice.
TUndoResult UndoRun(const TUndoContext& Context);

}  // namespace parlovex
