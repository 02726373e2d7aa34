// Command line of parlovex-cli: commands, options and the paths they name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uTypes.h"
#include "history/export/uExport.h"
#include "history/models/uDateRange.h"
#include "history/models/uUser.h"
#include "history/runs/uRunJournal.h"

namespace parlovex {

enum class TCliCommand {
  ccNone,
  ccConvertDBFXML,
  ccConvertDBFQIP,
  ccMergeXML,
  ccMergeQIP,
  ccConvertXMLQIP,
  ccConvertQIPXML,
  ccUndo,
  ccRuns,
  ccExport,
  ccHelp,
  ccVersion
};

struct TCliOptions {
  TCliCommand Command = TCliCommand::ccNone;
  std::string DBF;          // absolute table file name
  std::string Source;       // absolute folder ending with "/"
  std::string Target;       // absolute folder ending with "/"
  std::string UserName;     // --user-name, else USERNAME, else USER
  std::string ContactList;  // absolute file name; empty = none
  bool ContactListAuto = false;
  TCharset Charset = kDefaultCharset;             // --charset
  bool CharsetChosen = false;                     // --charset was given
  TQIPEncoding QIPEncoding = TQIPEncoding::Auto;  // --qip-encoding
  std::string TableTimeZone;  // --table-time-zone: IANA zone name; empty = readings as UTC
  TMessageLevel LogLevel = mlInformation;
  bool Quiet = false;
  bool DryRun = false;
  // --progress (true) or --no-progress (false); unset: a progress line when standard error is a
  // terminal and --quiet is not given.
  std::optional<bool> Progress;
  bool NoWait = false;  // --no-wait: fail at once when another run holds the target
  // The run journal: --no-journal, --keep-runs N; undo's --run ID (0 = the last run) and --force.
  bool NoJournal = false;
  std::uint32_t KeepRuns = kDefaultKeepRuns;
  std::uint32_t RunId = 0;
  bool Force = false;
  // convert-qip-xml: the account number the XML history is written below (--owner, else the
  // source path's; see AccountNumberInPath).
  std::string Owner;
  bool OwnerFromPath = false;  // Owner was not given but taken from the source path
  // --after DATE, --before DATE: the messages a run writes.
  TDateRange DateRange;
  // export: --source is a table file or a folder (absolute; a folder ends with "/" once main has
  // seen it on disk), --format.
  TExportFormat ExportFormat = efHtml;
};

struct TCliParseResult {
  std::optional<TCliOptions> Options;  // empty on a usage error
  std::string Error;                   // one-line description of the usage error
};

// Reads the arguments (without the program name). GetEnv returns an environment variable's value
// (empty when unset); WorkingFolder is the folder relative paths are taken from.
TCliParseResult ParseCliArguments(const std::vector<std::string>& Args,
                                  const std::function<std::string(const char*)>& GetEnv,
                                  std::string_view WorkingFolder);

// The text of --help.
std::string CliUsageText();

// The name of a command as typed ("merge-xml").
std::string_view CliCommandName(TCliCommand Command);

// Level from a name as the level menu shows it ("Information", "Fatal Error"), letter case and
// blanks, "-" and "_" ignored; empty when the name is unknown.
std::optional<TMessageLevel> CliLevelFromName(std::string_view Name);

}  // namespace parlovex
