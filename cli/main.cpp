// parlovex-cli: the four history runs from the command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/uCliOptions.h"
#include "cli/uConsole.h"
#include "cli/uProgressLine.h"
#include "cli/uStopSignals.h"
#include "framework/core/uFiles.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uProjectInfo.h"
#include "framework/platform/uFileSystem.h"
#include "framework/platform/uSystem.h"
#include "history/readers/uContacts.h"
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

// The paths must name what exists: the runs read them as they are.
std::string MissingPath(const TCliOptions& o) {
  using enum TCliCommand;
  const bool fromTable = o.Command == ccConvertDBFXML || o.Command == ccConvertDBFQIP;
  if (fromTable && !FileExists(o.DBF)) return "table file '" + o.DBF + "' not found";
  if (!fromTable && !FolderExists(o.Source)) return "source folder '" + o.Source + "' not found";
  if (!FolderExists(o.Target)) return "target folder '" + o.Target + "' not found";
  if (!o.ContactList.empty() && !FileExists(o.ContactList))
    return "contact list '" + o.ContactList + "' not found";
  return {};
}

// The run of the command with the console as message sink and question handler, the signals'
// stop flag and, when given, the progress line (erased before anything else is printed).
TRunResult Run(const TCliOptions& o, TConsole& console, TProgressLine* progress) {
  TRunContext context;
  TRunPaths& paths = context.Paths;
  paths.UserName = o.UserName;
  paths.ContactList = o.ContactList;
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
  context.WaitForTarget = !o.NoWait;
  switch (o.Command) {
    case TCliCommand::ccConvertDBFXML:
      paths.DBFSource = o.DBF;
      paths.TargetDir = o.Target;
      return ConvertTableToXml(context);
    case TCliCommand::ccConvertDBFQIP:
      paths.DBFSource = o.DBF;
      paths.TargetDirTXT = o.Target;
      if (o.ContactListAuto)
        paths.ContactList =
            FindDefaultContactList(paths.DBFSource, FileNameNumber(paths.DBFSource), "");
      return ConvertTableToQip(context);
    case TCliCommand::ccMergeXML:
      paths.XMLSource = o.Source;
      paths.TargetDir = o.Target;
      return MergeXml(context);
    case TCliCommand::ccMergeQIP:
      paths.SourceDirTXT = o.Source;
      paths.TargetDirTXT = o.Target;
      return MergeQip(context);
    default:
      return {};
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The file layer asks and reports through the message functions, shown by the console.
  SetFileReport(&MessageFileReport());
  const std::vector<std::string> args(argv + 1, argv + argc);
  const TCliParseResult parsed = ParseCliArguments(
      args, [](const char* name) { return EnvironmentValue(name); }, CurrentFolder());
  if (!parsed.Options) return UsageError(parsed.Error);
  const TCliOptions& options = *parsed.Options;
  if (options.Command == TCliCommand::ccHelp) {
    std::fputs(CliUsageText().c_str(), stdout);
    return kExitDone;
  }
  if (options.Command == TCliCommand::ccVersion) {
    std::printf("parlovex-cli %s\n", ProjectInfo(piFileVersion).c_str());
    return kExitDone;
  }
  if (const std::string missing = MissingPath(options); !missing.empty())
    return UsageError(missing);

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
    try {
      const TRunResult result = Run(options, console, progress.get());
      if (progress) progress->Clear();
      status = console.WorstLevel() >= mlError ? kExitErrors : kExitDone;
      if (result.TargetBusy) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "parlovex-cli: another run is writing to '%s'; nothing was done "
                     "(--no-wait).\n",
                     options.Target.c_str());
      }
    } catch (const std::exception& e) {
      if (progress) progress->Clear();
      LogException(e);
      std::fflush(stdout);
      std::fprintf(stderr, "parlovex-cli: run aborted: %s\n", e.what());
      status = kExitAborted;
    }
  }
  StopMainLog();
  // Stopped by a signal: the shell's convention, 128 + the signal's number (130, 143).
  if (const int signal = StopSignalNumber(); signal != 0) return 128 + signal;
  return status;
}
