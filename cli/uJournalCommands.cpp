// The "runs" listing and the "undo" command of the command line.
#include "cli/uJournalCommands.h"

#include <cstdio>
#include <ctime>

#include "cli/uStopSignals.h"
#include "framework/core/uOutputFormat.h"
#include "history/runs/uRunSummary.h"
#include "history/runs/uUndo.h"

namespace parlovex {

namespace {

// The text is always "YYYY-MM-DD HH:MM:SS", 19 characters, so the 32-byte buffer holds it with its
// terminator.
std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Only a value of exactly 1 drops the plural "s": 1 gives "1 file", while 0 gives "0 files".
std::string Counted(std::uint64_t value, const std::string& noun) {
  return GroupedCount(value) + " " + noun + (value == 1 ? "" : "s");
}

}  // namespace

// The total adds up KeptBytes over all runs. An empty list still yields the closing line, e.g. "0
// runs in the journal of <Target>, …".
std::string JournalListing(const std::vector<TJournalRun>& Runs, const std::string& Target) {
  std::string out;
  std::uint64_t total = 0;
  for (const TJournalRun& run : Runs) {
    total += run.KeptBytes;
    std::string state(JournalEndName(run.End));
    if (run.Undone != 0) state += ", undone " + LocalTimeText(run.Undone);
    std::string files;
    // The Counts of an open run are not used; its written files are counted from its entries, and
    // folder entries are skipped.
    if (run.End == TJournalEnd::jeOpen) {
      std::uint32_t written = 0;
      for (const TJournalEntry& entry : run.Entries)
        if (entry.Kind != TJournalEntryKind::jkFolder) ++written;
      files = Counted(written, "file") + " written";
    } else {
      files = Counted(run.Counts.Added, "message") + " added, " +
              Counted(run.Counts.Written, "file") + " written (" +
              GroupedCount(run.Counts.Created) + " new)";
    }
    out += std::to_string(run.Id) + "  " + LocalTimeText(run.Started) + "  " + state + "  " +
           files + ", " + ByteCountToText(static_cast<std::int64_t>(run.KeptBytes), nkFixed) +
           " kept  " + run.Command + "\n";
  }
  out += Counted(Runs.size(), "run") + " in the journal of " + Target + ", " +
         ByteCountToText(static_cast<std::int64_t>(total), nkFixed) + " kept\n";
  return out;
}

int RunJournalCommand(const TCliOptions& Options, TConsole& Console) {
  if (Options.Command == TCliCommand::ccRuns) {
    const std::string listing = JournalListing(ReadJournalRuns(Options.Target), Options.Target);
    std::fputs(listing.c_str(), stdout);
    // The listing counts as failed (1) when flushing standard output fails.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  TUndoContext context;
  context.Target = Options.Target;
  context.RunId = Options.RunId;
  context.Force = Options.Force;
  context.DryRun = Options.DryRun;
  context.WaitForTarget = !Options.NoWait;
  // The first SIGINT or SIGTERM sets this flag and so asks the undo to stop.
  context.StopRequested = &StopSignalFlag();
  // Undo messages go through the console, so their levels count towards WorstLevel and the exit
  // status.
  context.Messages = [&Console](TDateTime time, TMessageLevel level, const std::string& line) {
    Console.RunMessage(time, level, line);
  };
  const TUndoResult result = UndoRun(context);
  // Standard output is flushed first, so the lines on standard error come after the messages
  // already printed.
  std::fflush(stdout);
  if (result.TargetBusy)
    std::fprintf(stderr,
                 "parlovex-cli: another run is writing to '%s'; nothing was done (--no-wait).\n",
                 Options.Target.c_str());
  // Note counts this as an error, so the exit status becomes 1.
  if (result.Changed > 0 && !Options.Force)
    Console.Note(mlError, "files changed since the run; give --force to undo it anyway");
  if (!Options.Quiet && result.RunId != 0) {
    // The gap is filled between count and verb: "2 files" + " would be " + "restored" gives "2
    // files would be restored".
    const std::string will = Options.DryRun ? " would be " : " ";
    std::fprintf(stderr, "undo%s: run %u: %s%srestored, %s%sremoved, %s%sremoved\n",
                 Options.DryRun ? " (dry run, nothing changed)" : "", result.RunId,
                 Counted(result.Restored, "file").c_str(), will.c_str(),
                 Counted(result.Removed, "file").c_str(), will.c_str(),
                 Counted(result.FoldersRemoved, "folder").c_str(), will.c_str());
  }
  return Console.WorstLevel() >= mlError || result.TargetBusy ? 1 : 0;
}

// Empty arguments are quoted too, giving ''. Each embedded quote closes, escapes and reopens the
// quoting: it's becomes 'it'\''s'.
std::string JournalCommandText(const std::vector<std::string>& Args) {
  std::string text = "parlovex-cli";
  for (const std::string& arg : Args) {
    text += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n'\"\\$`") == std::string::npos) {
      text += arg;
      continue;
    }
    text += '\'';
    for (const char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

}  // namespace parlovex
