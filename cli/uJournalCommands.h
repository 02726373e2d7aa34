// The journal commands of the command line: "runs" lists the run journal of a target folder,
// "undo" takes a run back.
#pragma once

#include <string>
#include <vector>

#include "cli/uCliOptions.h"
#include "cli/uConsole.h"
#include "history/runs/uRunJournal.h"

namespace parlovex {

// The listing of "runs": one line per run, oldest first, then the space the journal holds:
// "3  2024-05-01 12:00:03  finished  12 messages added, 2 files written (1 new), 4.0 KiB kept
//  merge-qip --source ... --target ...".
std::string JournalListing(const std::vector<TJournalRun>& Runs, const std::string& Target);

// Runs "runs" or "undo"; returns the exit status (0 done, 1 done with errors, 3 aborted).
int RunJournalCommand(const TCliOptions& Options, TConsole& Console);

// The command line as the journal records it: "parlovex-cli" and the arguments, quoted where
// they hold blanks or quotes.
std::string JournalCommandText(const std::vector<std::string>& Args);

}  // namespace parlovex
