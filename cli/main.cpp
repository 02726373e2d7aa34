// parlovex-cli: the history runs from the command line.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/uCliOptions.h"
#include "cli/uConsole.h"
#include "cli/uJournalCommands.h"
#include "cli/uProgressLine.h"
#include "cli/uStopSignals.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uProjectInfo.h"
#include "framework/core/uTimeZone.h"
#include "framework/platform/uFileSystem.h"
#include "framework/platform/uSystem.h"
#include "history/export/uExport.h"
#include "history/export/uExportSource.h"
#include "history/readers/uContacts.h"
#include "history/readers/uDBF.h"
#include "history/runs/uRunRequest.h"
#include "history/runs/uRunSummary.h"
#include "history/runs/uRuns.h"

namespace {

using namespace parlovex;

constexpr int kExitDone = 0;
constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAborted = 3;

int UsageError(const std::string& text) {
  std::fprintf(stderr, "parlovex-cli: %s. Try 'parlovex-cli --help'.\n", text.c_str());
  return kExitUsage;
}

// Text printed for --help and --version; like coreutils, a failed write (a full device, a
// closed pipe) is an error.
int PrintText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitDone;
  const int error = errno;
  std::fprintf(stderr, "parlovex-cli: write error: %s\n", std::strerror(error));
  return kExitErrors;
}

// What a path the user named is on disk.
enum class TPathKind { pkMissing, pkFile, pkFolder };

TPathKind KindOf(const std::string& path) {
  if (FolderExists(path)) return TPathKind::pkFolder;
  // Anything else that exists (a file, a device) is taken for a file here; the runs report
  // what they cannot read.
  // A folder name ends with "/", which makes the system look for a folder only.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(name, error))) {
    return std::filesystem::exists(name, error) ? TPathKind::pkFile : TPathKind::pkMissing;
  }
  return TPathKind::pkMissing;
}

// A table file the runs cannot convert, told before anything is created: no dBase table, its
// memo file missing, or none of the messenger's message tables.
std::string WrongTable(const std::string& path) {
  const TTableFileCheck check = CheckTableFile(path);
  switch (check.Kind) {
    case tkUnreadable:
      return "table file '" + path + "' cannot be read: " + std::strerror(check.ErrorCode);
    case tkNotATable:
      return "table file '" + path + "' is not a dBase table";
    case tkMemoMissing:
      return "memo file '" + check.MemoFileName + "' of table file '" + path + "' not found";
    case tkNoData:
      return "table file '" + path + "' has no columns that hold data";
    case tkTable:
      break;
  }
  const std::vector<std::string> missing = MissingTableColumns(check.ColumnNames);
  if (missing.empty()) return {};
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  return "table file '" + path + "' is no ICQ message table: it lacks the column" +
         (missing.size() > 1 ? "s " : " ") + names;
}

// The paths must name what exists, and of the right kind: the runs read them as they are.
// A missing target folder is fine: it is created before the run.
std::string WrongPath(const TCliOptions& o) {
  using enum TCliCommand;
  using enum TPathKind;
  const bool fromTable = o.Command == ccConvertDBFXML || o.Command == ccConvertDBFQIP;
  const bool journal = o.Command == ccUndo || o.Command == ccRuns;
  auto file = [](const std::string& what, const std::string& path) -> std::string {
    switch (KindOf(path)) {
      case pkMissing:
        return what + " '" + path + "' not found";
      case pkFolder:
        return what + " '" + path + "' is a folder";
      default:
        return {};
    }
  };
  auto folder = [](const std::string& what, const std::string& path,
                   bool mayBeMissing) -> std::string {
    switch (KindOf(path)) {
      case pkMissing:
        return mayBeMissing ? std::string() : what + " '" + path + "' not found";
      case pkFile:
        return what + " '" + path + "' is not a folder";
      default:
        return {};
    }
  };
  if (journal) return folder("target folder", o.Target, false);
  if (o.Command == ccExport) {
    if (KindOf(o.Source) == pkMissing) return "source '" + o.Source + "' not found";
    if (const std::string wrong = folder("target folder", o.Target, true); !wrong.empty())
      return wrong;
    if (RecogniseExportSource(o.Source) == ekNone)
      return "source '" + o.Source +
             "' holds no history to export: no ICQ 2003b table, no ICQ XML month files "
             "(NUMBER-MMYY.xml) and no QIP text files (*.txt)";
    return {};
  }
  std::string wrong =
      fromTable ? file("table file", o.DBF) : folder("source folder", o.Source, false);
  if (wrong.empty()) wrong = folder("target folder", o.Target, true);
  if (wrong.empty() && !o.ContactList.empty()) wrong = file("contact list", o.ContactList);
  if (wrong.empty() && fromTable) wrong = WrongTable(o.DBF);
  return wrong;
}

// The console as the run's message sink and question handler, the stop signals as its stop
// flag and the progress line (when shown) as its meter.
void ConnectConsole(TRunContext& context, TConsole& console, TProgressLine* progress) {
  context.Messages = [&console, progress](TDateTime time, TMessageLevel level,
                                          const std::string& line) {
    if (progress) progress->Clear();
    console.RunMessage(time, level, line);
  };
  context.Questions = [&console, progress](std::size_t index) {
    if (progress) progress->Clear();
    return console.Question(index);
  };
  context.StopRequested = &StopSignalFlag();
  if (progress)
    context.Progress = [progress](TRunPhase phase, std::uint64_t done, std::uint64_t total) {
      progress->Update(phase, done, total);
    };
}

// The run of the command with the console as message sink and question handler, the signals'
// stop flag and, when given, the progress line (erased before anything else is printed).
TRunResult Run(const TCliOptions& o, TConsole& console, const TTimeZone* zone,
               TProgressLine* progress, const std::string& commandText) {
  TRunRequest request;
  switch (o.Command) {
    case TCliCommand::ccConvertDBFXML:
      request.Kind = rkConvertTableToXml;
      break;
    case TCliCommand::ccConvertDBFQIP:
      request.Kind = rkConvertTableToQip;
      break;
    case TCliCommand::ccMergeXML:
      request.Kind = rkMergeXml;
      break;
    case TCliCommand::ccMergeQIP:
      request.Kind = rkMergeQip;
      break;
    case TCliCommand::ccConvertXMLQIP:
      request.Kind = rkConvertXmlToQip;
      break;
    case TCliCommand::ccConvertQIPXML:
      request.Kind = rkConvertQipToXml;
      break;
    default:
      return {};
  }
  request.Source = ReadsTable(request.Kind) ? o.DBF : o.Source;
  request.Target = o.Target;
  request.ContactList = o.ContactList;
  request.ContactListAuto = o.ContactListAuto;
  request.UserName = o.UserName;
  request.Charset = o.Charset;
  request.CharsetChosen = o.CharsetChosen;
  request.QIPEncoding = o.QIPEncoding;
  request.DryRun = o.DryRun;
  request.WaitForTarget = !o.NoWait;
  request.Journal = !o.NoJournal;
  request.JournalCommand = commandText;
  request.KeepRuns = o.KeepRuns;
  request.TableTimeZone = zone;
  request.OwnerNumber = o.Owner;
  request.DateRange = o.DateRange;
  TRunContext context = request.Context();
  ConnectConsole(context, console, progress);
  context.Planned = [progress](const TPlannedWrite& write) {
    if (progress) progress->Clear();
    const std::string line = PlannedWriteLine(write);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  return RunOfKind(request.Kind, context);
}

// The export with the console as message sink and question handler, as Run does for the runs.
TRunResult RunExport(const TCliOptions& o, TConsole& console, TProgressLine* progress) {
  TRunRequest request;
  request.Charset = o.Charset;
  request.CharsetChosen = o.CharsetChosen;
  request.WaitForTarget = !o.NoWait;
  request.DateRange = o.DateRange;
  TRunContext context = request.Context();
  ConnectConsole(context, console, progress);
  TExportOptions options;
  options.Source = o.Source;
  options.Target = o.Target;
  options.Format = o.ExportFormat;
  return ExportHistory(context, options);
}

// Creates a missing target folder with its parents (a preview only names it). False when it
// could not be created (reported).
bool PrepareTarget(const TCliOptions& o, TConsole& console) {
  if (FolderExists(o.Target)) return true;
  if (o.DryRun) {
    std::printf("create folder %s\n", o.Target.c_str());
    return true;
  }
  std::error_code error;
  std::filesystem::create_directories(o.Target, error);
  if (error) {
    console.Note(mlError, "Cannot create the target folder: " + error.message() + "\n" + o.Target);
    return false;
  }
  if (!o.Quiet) console.Note(mlInformation, "Created the target folder\n" + o.Target);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the writers start their second thread: its texts then come from the advised heap.
  ShareHeapWithAllThreads();
  // Run messages reach a pipe or a file line by line, as they happen, and none is lost when
  // the program is killed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto started = std::chrono::steady_clock::now();
  // The file layer asks and reports through the message functions, shown by the console.
  SetFileReport(&MessageFileReport());
  const std::vector<std::string> args(argv + 1, argv + argc);
  const TCliParseResult parsed = ParseCliArguments(
      args, [](const char* name) { return EnvironmentValue(name); }, CurrentFolder());
  if (!parsed.Options) return UsageError(parsed.Error);
  TCliOptions options = *parsed.Options;
  if (options.Command == TCliCommand::ccHelp) return PrintText(CliUsageText());
  if (options.Command == TCliCommand::ccVersion)
    return PrintText("parlovex-cli " + ProjectInfo(piFileVersion) + "\n");
  // An export's source folder is read as a folder ("/"-ended) from here on.
  if (options.Command == TCliCommand::ccExport && FolderExists(options.Source) &&
      !options.Source.ends_with('/'))
    options.Source += '/';
  if (const std::string wrong = WrongPath(options); !wrong.empty()) return UsageError(wrong);
  std::optional<TTimeZone> zone;
  if (!options.TableTimeZone.empty()) {
    zone = TTimeZone::Load(options.TableTimeZone);
    if (!zone) return UsageError("unknown time zone '" + options.TableTimeZone + "'");
  }

  InitAppFolders();
  // The main log lives exactly as long as this block: created here, freed by StopMainLog below.
  StartMainLog();
  if (MainLog) MainLog->SetLoggingLevel(options.LogLevel);
  const bool showProgress =
      options.Progress.value_or(!options.Quiet && ::isatty(STDERR_FILENO) == 1);
  InstallStopSignals(showProgress ? STDERR_FILENO : -1);
  int status = kExitDone;
  {
    TConsole console(options.LogLevel, options.Quiet);
    std::unique_ptr<TProgressLine> progress;
    if (showProgress) progress = std::make_unique<TProgressLine>(STDERR_FILENO);
    if (options.Command == TCliCommand::ccUndo || options.Command == TCliCommand::ccRuns) {
      status = RunJournalCommand(options, console);
    } else if (!PrepareTarget(options, console)) {
      status = kExitAborted;
    } else {
      // A number in the path may be a year or a copy's number: the user sees which one was taken.
      if (options.OwnerFromPath && !options.Quiet)
        console.Note(mlInformation, "The history is written below account " + options.Owner +
                                        ", the number the source path names; --owner NUMBER "
                                        "gives another");
      try {
        const TRunResult result = options.Command == TCliCommand::ccExport
                                      ? RunExport(options, console, progress.get())
                                      : Run(options, console, zone ? &*zone : nullptr,
                                            progress.get(), JournalCommandText(args));
        if (progress) progress->Clear();
        if (result.TargetBusy) {
          std::fflush(stdout);
          std::fprintf(stderr,
                       "parlovex-cli: another run is writing to '%s'; nothing was done "
                       "(--no-wait).\n",
                       options.Target.c_str());
        }
        const bool writesQIP = options.Command == TCliCommand::ccConvertDBFQIP ||
                               options.Command == TCliCommand::ccMergeQIP ||
                               options.Command == TCliCommand::ccConvertXMLQIP;
        if (writesQIP && options.UserName.empty())
          console.Note(mlWarning,
                       "Your own messages are written without a name: give --user-name NAME "
                       "(USERNAME and USER are empty)");
        status = console.WorstLevel() >= mlError ? kExitErrors : kExitDone;
        // A run that found its target busy did nothing; the line above says so.
        if (!options.Quiet && !result.TargetBusy) {
          TSummary summary;
          summary.Command = std::string(CliCommandName(options.Command));
          summary.DryRun = options.DryRun;
          summary.Result = result;
          // Skipped duplicates are counted as such, not among the warnings.
          summary.WarningCount = console.WarningCount() - (result.DuplicateCount > 0 ? 1 : 0);
          summary.ErrorCount = console.ErrorCount();
          summary.Seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
          std::fflush(stdout);
          std::fprintf(stderr, "%s\n", SummaryLine(summary).c_str());
        }
      } catch (const std::exception& e) {
        if (progress) progress->Clear();
        LogException(e);
        std::fflush(stdout);
        std::fprintf(stderr, "parlovex-cli: run aborted: %s\n", OneLine(e.what()).c_str());
        status = kExitAborted;
      }
    }
  }
  StopMainLog();
  RemoveAppTempDirIfEmpty();
  // Stopped by a signal: the shell's convention, 128 + the signal's number (130, 143).
  if (const int signal = StopSignalNumber(); signal != 0) return 128 + signal;
  return status;
}
