// Planning and carrying out the undo of a journaled run.
#include "history/runs/uUndo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "framework/core/uFileReport.h"
#include "framework/core/uHash64.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/platform/uTargetLock.h"
#include "history/models/uRunProgress.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/runs/uRunLock.h"

namespace parlovex {

namespace {

// Formats a count for the run's messages and the question text, through Int64ToText in the
// nkLocale style.
std::string Count(std::uint64_t value) {
  return Int64ToText(static_cast<std::int64_t>(value), 0, nkLocale);
}

// Whether path still holds what the run wrote there.
bool Holds(const std::string& path, const std::optional<std::uint64_t>& hash) {
  if (!hash) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const std::optional<std::uint64_t> now = FileHash64(path);
  return now && *now == *hash;
}

// Puts the kept old file back under its name; a kept copy on another file system is copied.
int RestoreKept(const std::string& kept, const std::string& path) {
  if (::rename(kept.c_str(), path.c_str()) == 0) return 0;
  const int code = errno;
  if (code != EXDEV) return code;
  std::error_code error;
  std::filesystem::copy_file(kept, path, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return error.value();
  ::unlink(kept.c_str());
  return 0;
}

}  // namespace

// The journal is scanned from its newest run backwards. A nonzero Id picks the run with that id.
// Id 0 picks the newest run that is not undone, so rtRunAlreadyUndone can only come from a given
// Id. A plan that carries a Problem keeps a default Run.
TUndoPlan PlanUndo(const std::string& Target, std::uint32_t Id) {
  TUndoPlan plan;
  std::vector<TJournalRun> runs = ReadJournalRuns(Target);
  TJournalRun* chosen = nullptr;
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (Id != 0 ? it->Id == Id : it->Undone == 0) {
      chosen = &*it;
      break;
    }
  }
  if (!chosen) {
    if (Id != 0) {
      plan.Problem = TRunText::rtRunNotInJournal;
      plan.ProblemArgs = {std::to_string(Id), Target};
    } else {
      plan.Problem = TRunText::rtNoRunToUndo;
      plan.ProblemArgs = {Target};
    }
    return plan;
  }
  if (chosen->Undone != 0) {
    plan.Problem = TRunText::rtRunAlreadyUndone;
    plan.ProblemArgs = {std::to_string(chosen->Id)};
    return plan;
  }
  plan.Run = std::move(*chosen);
  // A file the run wrote more than once is compared once, with what it wrote last.
  std::unordered_map<std::string, bool> changed;
  // Entries are walked newest first, so the last writes are undone first. A folder the run created
  // is therefore only tried after the files written into it. Example: entries [created A, replaced
  // A kept as k] give the actions [restore A from k, remove A].
  for (auto it = plan.Run.Entries.rbegin(); it != plan.Run.Entries.rend(); ++it) {
    const TJournalEntry& entry = *it;
    TUndoAction action;
    action.Path = Target + entry.Path;
    switch (entry.Kind) {
      case TJournalEntryKind::jkFolder:
        action.Step = TUndoStep::usRemoveFolder;
        break;
      case TJournalEntryKind::jkCreated:
        action.Step = TUndoStep::usRemove;
        break;
      case TJournalEntryKind::jkReplaced:
        action.Step = TUndoStep::usRestore;
        action.Kept = plan.Run.Folder + entry.Kept;
        break;
      case TJournalEntryKind::jkUnkept:
        action.Step = TUndoStep::usCannotRestore;
        break;
    }
    if (entry.Kind != TJournalEntryKind::jkFolder) {
      // try_emplace reports fresh only for the first (newest) entry of a path. Only that entry is
      // hashed, and ChangedCount counts each path at most once.
      const auto [found, fresh] = changed.try_emplace(entry.Path, false);
      if (fresh) {
        found->second = !Holds(action.Path, entry.Hash);
        if (found->second) ++plan.ChangedCount;
      }
      // Only the last write is compared; the ones before it are undone step by step.
      action.Changed = fresh && found->second;
    }
    plan.Actions.push_back(std::move(action));
  }
  return plan;
}

// Builds the question shown before an undo. Paths are shown relative to Target when they lie
// inside it. Example: 15 files to restore list 12 names, then "... and 3 more".
std::string UndoPlanText(const TUndoPlan& Plan, const std::string& Target) {
  constexpr std::size_t kShown = 12;
  std::string text = "Undo run ";
  text += std::to_string(Plan.Run.Id);
  text += " (";
  text += Plan.Run.Command;
  text += ") in ";
  text += Target;
  text += "?\n";
  const auto list = [&](const char* heading, auto take) {
    std::vector<std::string> names;
    for (const TUndoAction& action : Plan.Actions)
      if (take(action))
        names.push_back(action.Path.starts_with(Target) ? action.Path.substr(Target.size())
                                                        : action.Path);
    if (names.empty()) return;
    // Appended piece by piece: GCC 12 at -O3 flags "text" + std::string with a false -Wrestrict.
    text += '\n';
    text += heading;
    text += " (";
    text += Count(names.size());
    text += "):\n";
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
      text += "  ";
      text += names[i];
      text += '\n';
    }
    if (names.size() > kShown) {
      text += "  ... and ";
      text += Count(names.size() - kShown);
      text += " more\n";
    }
  };
  list("Restored", [](const TUndoAction& a) { return a.Step == TUndoStep::usRestore; });
  list("Removed", [](const TUndoAction& a) { return a.Step == TUndoStep::usRemove; });
  // Any step can be listed here, so a path may also appear under Restored or Removed.
  list("Changed since the run; the undo loses those changes",
       [](const TUndoAction& a) { return a.Changed; });
  return text;
}

// In a preview no lock is taken and nothing on disk changes, yet the same messages and counts are
// produced. An undo only goes ahead with no changed file, or with Force.
TUndoResult UndoRun(const TUndoContext& Context) {
  TRunMessageScope scope(Context.Messages);
  TRunReport& report = scope.Report();
  TUndoResult result;
  TRunMeter meter(Context.StopRequested, nullptr);
  TTargetLock lock;
  if (!Context.DryRun) {
    switch (LockRunTarget(lock, Context.Target, Context.WaitForTarget, meter, report)) {
      case rlGoOn:
        break;
      case rlBusy:
        result.TargetBusy = true;
        result.WorstLevel = scope.WorstLevel();
        return result;
      case rlStopped:
        report.Add(TRunText::rtRunStopped);
        result.Stopped = true;
        result.WorstLevel = scope.WorstLevel();
        return result;
      case rlFailed:
        result.WorstLevel = scope.WorstLevel();
        return result;
    }
  }
  // Planned under the lock, so that no run changes the files between the check and the undo.
  const TUndoPlan plan = PlanUndo(Context.Target, Context.RunId);
  if (plan.Run.Id == 0) {
    report.Add(plan.Problem, plan.ProblemArgs);
    result.WorstLevel = scope.WorstLevel();
    return result;
  }
  const TJournalRun& run = plan.Run;
  result.RunId = run.Id;
  result.Changed = plan.ChangedCount;
  report.Add(TRunText::rtUndoing, {std::to_string(run.Id), run.Command, Context.Target});
  // Every changed or unkept file is reported before the refusal below, so the user sees why the
  // undo stops.
  for (const TUndoAction& action : plan.Actions) {
    if (action.Changed)
      report.Add(Context.Force ? TRunText::rtUndoChangedForced : TRunText::rtUndoChanged,
                 {action.Path, std::to_string(run.Id)});
    if (action.Step == TUndoStep::usCannotRestore)
      report.Add(TRunText::rtUndoUnkept, {action.Path, std::to_string(run.Id)});
  }
  // The refusal returns before any file is touched.
  if (plan.ChangedCount > 0 && !Context.Force) {
    report.Add(TRunText::rtUndoRefused, {Count(plan.ChangedCount), std::to_string(run.Id)});
    result.WorstLevel = scope.WorstLevel();
    return result;
  }
  // What a preview counts as gone, so that it tells which folders would be empty.
  std::unordered_set<std::string> gone;
  // The journal names files below the target; a folder on the way may have become a link since.
  TTargetBounds bounds(Context.Target, report);
  for (const TUndoAction& action : plan.Actions) {
    int code = 0;
    // An action the target bounds reject is counted as failed and not tried. usCannotRestore
    // writes nothing, so it skips the check.
    if (action.Step != TUndoStep::usCannotRestore && !WriteStaysInTarget(action.Path)) {
      ++result.Failed;
      continue;
    }
    switch (action.Step) {
      case TUndoStep::usRestore:
        report.Add(TRunText::rtUndoRestore, {action.Path});
        // In a preview a restore counts as done.
        if (!Context.DryRun) code = RestoreKept(action.Kept, action.Path);
        if (!code) ++result.Restored;
        break;
      case TUndoStep::usRemove:
        report.Add(TRunText::rtUndoRemove, {action.Path});
        // A file that is already gone counts as removed. The path goes into gone even when unlink
        // failed.
        if (!Context.DryRun && ::unlink(action.Path.c_str()) != 0 && errno != ENOENT) code = errno;
        if (!code) ++result.Removed;
        gone.insert(action.Path);
        break;
      case TUndoStep::usRemoveFolder: {
        // Only a folder that is empty now (in a preview: once the steps before it were done):
        // whatever else came into it stays.
        bool empty = true;
        std::error_code error;
        // A folder that cannot be listed (missing, or an error while reading it) is left as it is.
        // This is not counted as a failure.
        for (std::filesystem::directory_iterator it(action.Path, error), end; !error && it != end;
             it.increment(error)) {
          std::string name = it->path().string();
          // A subfolder is named with a trailing "/" so that it can be compared with the folder
          // paths put into gone.
          if (it->is_directory()) name += '/';
          // In a real run any entry keeps the folder. In a preview, entries the earlier steps
          // would remove are passed over.
          if (!Context.DryRun || !gone.contains(name)) {
            empty = false;
            break;
          }
        }
        if (error || !empty) break;
        gone.insert(action.Path);
        report.Add(TRunText::rtUndoRemoveFolder, {action.Path});
        if (!Context.DryRun && ::rmdir(action.Path.c_str()) != 0) code = errno;
        if (!code) ++result.FoldersRemoved;
        break;
      }
      case TUndoStep::usCannotRestore:
        // This counts as a failure without rtUndoFailed, since rtUndoUnkept was already reported.
        // A run with an unkept file is therefore never marked undone.
        code = ENOENT;
        break;
    }
    if (code) {
      ++result.Failed;
      if (action.Step != TUndoStep::usCannotRestore)
        report.Add(TRunText::rtUndoFailed, {action.Path, SystemErrorText(code)});
    }
  }
  if (!Context.DryRun) {
    // The journal marks the run undone only when every step succeeded. After a partial undo the
    // run can still be chosen again. A preview neither marks nor sums up.
    if (result.Failed == 0) result.Done = MarkJournalUndone(run);
    report.Add(result.Failed == 0 ? TRunText::rtUndone : TRunText::rtUndoneWithFailures,
               {std::to_string(run.Id), Count(result.Restored), Count(result.Removed),
                Count(result.FoldersRemoved)});
  }
  result.WorstLevel = scope.WorstLevel();
  return result;
}

}  // namespace parlovex
