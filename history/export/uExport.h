// The export: a readable archive of a history (HTML pages, text files or JSON files) written
// into a folder of its own, from an ICQ 2003b table, an ICQ XML history tree or a QIP folder.
//
// Threading contract: as the runs (uRuns.h): ExportHistory may execute on any thread; it reports
// through its context on that thread and touches no process-wide state of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "history/export/uExportSource.h"
#include "history/runs/uRuns.h"

namespace parlovex {

enum TExportFormat : std::uint8_t { efHtml, efText, efJson };

// "html", "text", "json".
std::string_view ExportFormatName(TExportFormat Format);
// The format of a name of ExportFormatName, ignoring case; nothing for any other name.
std::optional<TExportFormat> ExportFormatByName(std::string_view Name);

struct TExportOptions {
  // The table file, or the source folder ending with "/"; what it holds decides how it is read
  // (RecogniseExportSource).
  std::string Source;
  // The folder the archive is written into, ending with "/"; created when missing.
  std::string Target;
  TExportFormat Format = efHtml;
  // Which messages are exported, by time; empty = all. Those left out are counted and reported.
  TExportFilter Keep;
};

// Writes the archive of Options.Source into Options.Target: html gives index.html and one page
// per contact and year (KEY/YEAR.html), text one KEY.txt and json one KEY.json per contact, KEY
// being the contact's number (or a name made of a QIP file's name). The source is only read. The
// export holds the target's lock while it writes, writes only inside it (TTargetBounds), leaves
// a file that already holds its text untouched, reports its phases and may be stopped between
// files like a run (Context: Messages, Questions, StopRequested, Progress, Charset, CharsetChosen,
// WaitForTarget; no preview, no journal). A source that holds no history is reported and nothing
// is created (InputRejected). AddedCount counts the messages exported, ReadFileCount the history
// files read.
TRunResult ExportHistory(const TRunContext& Context, const TExportOptions& Options);

}  // namespace parlovex
