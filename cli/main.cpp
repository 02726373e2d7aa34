// parlovex-cli: the four history runs from the command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "cli/uCliOptions.h"
#include "cli/uConsole.h"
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

// The run of the command with the console as message sink and question handler.
void Run(const TCliOptions& o, TConsole& console) {
  TRunContext context;
  TRunPaths& paths = context.Paths;
  paths.UserName = o.UserName;
  paths.ContactList = o.ContactList;
  context.Messages = [&console](TDateTime time, TMessageLevel level, const std::string& line) {
    console.RunMessage(time, level, line);
  };
  context.Questions = [&console](std::size_t index) { return console.Question(index); };
  switch (o.Command) {
    case TCliCommand::ccConvertDBFXML:
      paths.DBFSource = o.DBF;
      paths.TargetDir = o.Target;
      ConvertTableToXml(context);
      break;
    case TCliCommand::ccConvertDBFQIP:
      paths.DBFSource = o.DBF;
      paths.TargetDirTXT = o.Target;
      if (o.ContactListAuto)
        paths.ContactList =
            FindDefaultContactList(paths.DBFSource, FileNameNumber(paths.DBFSource), "");
      ConvertTableToQip(context);
      break;
    case TCliCommand::ccMergeXML:
      paths.XMLSource = o.Source;
      paths.TargetDir = o.Target;
      MergeXml(context);
      break;
    case TCliCommand::ccMergeQIP:
      paths.SourceDirTXT = o.Source;
      paths.TargetDirTXT = o.Target;
      MergeQip(context);
      break;
    default:
      break;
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
  int status = kExitDone;
  {
    TConsole console(options.LogLevel, options.Quiet);
    try {
      Run(options, console);
      status = console.WorstLevel() >= mlError ? kExitErrors : kExitDone;
    } catch (const std::exception& e) {
      LogException(e);
      std::fflush(stdout);
      std::fprintf(stderr, "parlovex-cli: run aborted: %s\n", e.what());
      status = kExitAborted;
    }
  }
  StopMainLog();
  RemoveAppTempDirIfEmpty();
  return status;
}
