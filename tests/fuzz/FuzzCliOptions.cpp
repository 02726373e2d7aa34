// The command line of parlovex-cli: arguments parsed into options, or refused with a reason.
// Parsed options, written back as the arguments that ask for them, parse to the same options.
//
// Input: the arguments, separated by NUL bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "cli/uCliOptions.h"

namespace {

using namespace parlovex;

// A fixed working folder and environment make both parses of the same arguments deterministic.
constexpr std::string_view kWorkingFolder = "/home/ann/work";

// Only USER is set, as "ann"; every other variable reads as empty.
std::string Env(const char* name) {
  return std::string_view(name) == "USER" ? "ann" : "";
}

// Every field, one per line, for comparing and for the failure report.
std::string Described(const TCliOptions& o) {
  std::string text;
  const auto add = [&text](std::string_view name, const std::string& value) {
    text.append(name).append("=").append(value).append("\n");
  };
  add("Command", std::to_string(static_cast<int>(o.Command)));
  add("DBF", o.DBF);
  add("Source", o.Source);
  add("Target", o.Target);
  add("UserName", o.UserName);
  add("ContactList", o.ContactList);
  add("ContactListAuto", std::to_string(o.ContactListAuto));
  add("Charset", std::to_string(static_cast<int>(o.Charset)));
  add("CharsetChosen", std::to_string(o.CharsetChosen));
  add("QIPEncoding", std::to_string(static_cast<int>(o.QIPEncoding)));
  add("TableTimeZone", o.TableTimeZone);
  add("LogLevel", std::to_string(static_cast<int>(o.LogLevel)));
  add("Quiet", std::to_string(o.Quiet));
  add("DryRun", std::to_string(o.DryRun));
  add("Progress", o.Progress ? std::to_string(*o.Progress) : "unset");
  add("NoWait", std::to_string(o.NoWait));
  add("NoJournal", std::to_string(o.NoJournal));
  add("KeepRuns", std::to_string(o.KeepRuns));
  add("RunId", std::to_string(o.RunId));
  add("Force", std::to_string(o.Force));
  return text;
}

// The arguments that ask for these options.
std::vector<std::string> Arguments(const TCliOptions& o) {
  using enum TCliCommand;
  // The names are indexed by o.LogLevel, so their order must follow the level enumeration.
  static constexpr std::array<std::string_view, kMessageLevelCount> kLevelNames = {
      "Confirmation", "Debug", "Information", "Warning", "Error", "Fatal Error", "None"};
  std::vector<std::string> args{std::string(CliCommandName(o.Command))};
  // Table conversions write --dbf instead of --source. Undo and runs write neither --source nor
  // --keep-runs. Only the three QIP-writing commands get the user name, contact list and QIP
  // encoding.
  const bool fromTable = o.Command == ccConvertDBFXML || o.Command == ccConvertDBFQIP;
  const bool journal = o.Command == ccUndo || o.Command == ccRuns;
  const bool writesQIP =
      o.Command == ccConvertDBFQIP || o.Command == ccMergeQIP || o.Command == ccConvertXMLQIP;
  if (fromTable) args.push_back("--dbf=" + o.DBF);
  if (!fromTable && !journal) args.push_back("--source=" + o.Source);
  args.push_back("--target=" + o.Target);
  if (writesQIP) {
    if (!o.UserName.empty()) args.push_back("--user-name=" + o.UserName);
    // Both "auto" and a file name may be written. The second parse must then restore both
    // ContactListAuto and ContactList.
    if (o.ContactListAuto) args.emplace_back("--contact-list=auto");
    if (!o.ContactList.empty()) args.push_back("--contact-list=" + o.ContactList);
    args.push_back("--qip-encoding=" + std::string(QIPEncodingName(o.QIPEncoding)));
  }
  // The charset is written only when it was chosen, so an unchosen default stays unchosen on the
  // second parse.
  if (o.CharsetChosen) args.push_back("--charset=" + std::string(CharsetName(o.Charset)));
  if (!o.TableTimeZone.empty()) args.push_back("--table-time-zone=" + o.TableTimeZone);
  args.push_back("--log-level=" + std::string(kLevelNames[o.LogLevel]));
  if (o.Quiet) args.emplace_back("-q");
  if (o.DryRun) args.emplace_back("-n");
  // Progress has three states: unset writes nothing, and true and false write opposite flags.
  if (o.Progress) args.emplace_back(*o.Progress ? "--progress" : "--no-progress");
  if (o.NoWait) args.emplace_back("--no-wait");
  if (o.NoJournal) args.emplace_back("--no-journal");
  if (!journal) args.push_back("--keep-runs=" + std::to_string(o.KeepRuns));
  // A RunId of 0 means no run was given, so nothing is written for it.
  if (o.RunId != 0) args.push_back("--run=" + std::to_string(o.RunId));
  if (o.Force) args.emplace_back("--force");
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using enum TCliCommand;
  fuzz::QuietRun();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  // Splits at each NUL. The loop runs up to i == size, so the last argument is taken even without
  // a trailing NUL. For example, "a\0\0b" gives "a", "" and "b", while empty input gives no
  // arguments at all.
  if (!input.empty()) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
      if (i < input.size() && input[i] != '\0') continue;
      args.emplace_back(input.substr(start, i - start));
      start = i + 1;
    }
  }

  const TCliParseResult result = ParseCliArguments(args, Env, kWorkingFolder);
  // A refused command line is acceptable only if it comes with a reason.
  if (!result.Options) {
    if (result.Error.empty()) fuzz::Fail("a refused command line without a reason", input);
    return 0;
  }
  const TCliOptions& options = *result.Options;
  if (options.Command == ccNone) fuzz::Fail("options without a command", input);
  // Help and version carry no other options to check or write back.
  if (options.Command == ccHelp || options.Command == ccVersion) return 0;
  // Folders must be absolute and end in "/", files must be absolute, and an empty value means the
  // option was not given.
  for (const std::string* folder : {&options.Source, &options.Target}) {
    if (!folder->empty() && (!folder->starts_with('/') || !folder->ends_with('/')))
      fuzz::Fail("a folder that is not absolute or does not end with /", *folder);
  }
  for (const std::string* file : {&options.DBF, &options.ContactList}) {
    if (!file->empty() && !file->starts_with('/')) fuzz::Fail("a relative file name", *file);
  }
  if (options.Target.empty()) fuzz::Fail("options without a target", input);

  // Writes the options back as arguments and parses them again with the same environment and
  // working folder.
  const std::vector<std::string> written = Arguments(options);
  const TCliParseResult again = ParseCliArguments(written, Env, kWorkingFolder);
  std::string line;
  for (const std::string& arg : written) line += arg + " ";
  if (!again.Options) fuzz::Fail("the written arguments are refused: " + again.Error, line);
  // The second parse must describe exactly the same options. The report shows the written line and
  // both descriptions, separated by "<->".
  if (Described(*again.Options) != Described(options)) {
    fuzz::Fail("the written arguments parse differently",
               line + "\n" + Described(options) + "<->\n" + Described(*again.Options));
  }
  return 0;
}
