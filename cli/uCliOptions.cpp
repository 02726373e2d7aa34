/*
 * Turns the parlovex-cli argument list into a TCliOptions value, and also supplies the help text
 * and the lookups between names and commands or log levels. ParseCliArguments works in passes.
 * First it sorts each argument: plain switches set their field at once, valued options are
 * gathered raw, and a bare word picks the command. Help or version then ends the parse. Next,
 * every gathered flag and value is checked against the command with CommandTakes and converted.
 * Last come the required options, the date range, the owner and the default user name. Any failure
 * returns through fail, which empties Options and fills Error.
 */
#include "cli/uCliOptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <utility>

#include "framework/platform/uAscii.h"
#include "history/runs/uRunInputs.h"
#include "history/runs/uRunRequest.h"

namespace parlovex {

namespace {

// Pairs a command's typed name with its enum value; kCommands is searched by name when parsing and
// by value in CliCommandName.
struct TCommandName {
  std::string_view Name;
  TCliCommand Command;
};

// ccNone, ccHelp and ccVersion have no entry, so they cannot be typed as command words and
// CliCommandName gives an empty name for them.
constexpr std::array<TCommandName, 9> kCommands{{
    {"convert-dbf-xml", TCliCommand::ccConvertDBFXML},
    {"convert-dbf-qip", TCliCommand::ccConvertDBFQIP},
    {"merge-xml", TCliCommand::ccMergeXML},
    {"merge-qip", TCliCommand::ccMergeQIP},
    {"convert-xml-qip", TCliCommand::ccConvertXMLQIP},
    {"convert-qip-xml", TCliCommand::ccConvertQIPXML},
    {"undo", TCliCommand::ccUndo},
    {"runs", TCliCommand::ccRuns},
    {"export", TCliCommand::ccExport},
}};

// Index i is cast straight to TMessageLevel, so this order must match the enum's. Keys are
// lowercase with blanks removed because CliLevelFromName compares against a squeezed key, e.g.
// "Fatal Error" becomes "fatalerror".
constexpr std::array<std::string_view, kMessageLevelCount> kLevelKeys{
    "confirmation", "debug", "information", "warning", "error", "fatalerror", "none"};

// Relative paths are joined onto WorkingFolder and absolute ones are left alone. lexically_normal
// then folds "." and ".." without touching the disk: "hist/../x" in "/home/u" gives
// "/home/u/hist/../x" and then "/home/u/x".
std::string MakeAbsolute(std::string_view Path, std::string_view WorkingFolder) {
  std::filesystem::path p{std::string(Path)};
  if (p.is_relative()) p = std::filesystem::path(std::string(WorkingFolder)) / p;
  std::string result = p.lexically_normal().string();
  // "dir/." normalises to "dir/"; keep a lone "/" as it is.
  return result;
}

// Appends '/' only when it is missing, so "out" in "/w" gives "/w/out/" while "out/." already
// normalises to "/w/out/". An empty result would become "/".
std::string MakeFolder(std::string_view Path, std::string_view WorkingFolder) {
  std::string result = MakeAbsolute(Path, WorkingFolder);
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

// Options each command takes; --log-level and --quiet go with every command.
bool CommandTakes(TCliCommand Command, std::string_view Option) {
  using enum TCliCommand;
  // The order of the tests matters. --target is accepted for every command, and export is settled
  // before the general rules. undo and runs get past the --run, --dry-run and --no-wait tests
  // only. --quiet, --progress, --log-level and --help never reach this function, because the
  // parser records them neither as flags nor as values.
  const bool journal = Command == ccUndo || Command == ccRuns;
  if (Option == "--target") return true;
  // Export is answered here in full, so the later --dry-run rule never applies to it: export with
  // --dry-run returns false.
  if (Command == ccExport)
    return Option == "--source" || Option == "--format" || Option == "--charset" ||
           Option == "--no-wait" || Option == "--after" || Option == "--before";
  if (Option == "--run" || Option == "--force") return Command == ccUndo;
  if (Option == "--dry-run" || Option == "--no-wait") return Command != ccRuns;
  // From here on, undo and runs reject every remaining option, e.g. undo with --charset.
  if (journal) return false;
  // These apply to every conversion and merge, the only commands still left at this point.
  if (Option == "--charset" || Option == "--keep-runs" || Option == "--no-journal" ||
      Option == "--after" || Option == "--before")
    return true;
  // Table commands read --dbf in place of --source, so each conversion or merge takes exactly one
  // of the two.
  const bool fromTable = Command == ccConvertDBFXML || Command == ccConvertDBFQIP;
  if (Option == "--dbf") return fromTable;
  if (Option == "--source") return !fromTable;
  // Only the three commands that write QIP files take the QIP naming and encoding options.
  if (Option == "--user-name" || Option == "--contact-list" || Option == "--qip-encoding")
    return Command == ccConvertDBFQIP || Command == ccMergeQIP || Command == ccConvertXMLQIP;
  if (Option == "--owner") return Command == ccConvertQIPXML;
  // Only the XML conversion writes times that are counted from UTC.
  if (Option == "--table-time-zone") return Command == ccConvertDBFXML;
  return false;
}

}  // namespace

// Linear search over kCommands; a command without an entry gets an empty string_view.
std::string_view CliCommandName(TCliCommand Command) {
  for (const auto& c : kCommands)
    if (c.Command == Command) return c.Name;
  return {};
}

// Drops blanks, '-' and '_' and lowercases the rest, so "Fatal Error", "fatal-error" and
// "FATAL_ERROR" all become "fatalerror". An empty name gives an empty key, which matches no entry
// and yields nullopt.
std::optional<TMessageLevel> CliLevelFromName(std::string_view Name) {
  std::string key;
  for (char c : Name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    key += AsciiLower(c);
  }
  for (std::size_t i = 0; i < kLevelKeys.size(); ++i)
    if (key == kLevelKeys[i]) return static_cast<TMessageLevel>(i);
  return std::nullopt;
}

namespace {

// The accepted charset names, a few per help line, the default first.
std::string WrappedCharsetNames() {
  // The indent is the column where the help text starts option descriptions, so the wrapped names
  // line up with it.
  constexpr std::string_view kIndent = "                       ";
  std::string out;
  std::string line(kIndent);
  // Every name but the last gets a comma and the first gets " (default)". A line breaks only once
  // it already holds a name and the joining space plus the next name would pass 88 characters, so
  // a single overlong name still gets a line to itself.
  for (std::size_t i = 0; i < kCharsetNames.size(); ++i) {
    std::string name(kCharsetNames[i]);
    if (i == 0) name += " (default)";
    if (i + 1 < kCharsetNames.size()) name += ",";
    if (line.size() > kIndent.size() && line.size() + 1 + name.size() > 88) {
      out += line + "\n";
      line = kIndent;
    }
    if (line.size() > kIndent.size()) line += ' ';
    line += name;
  }
  // The last partial line is always appended, so the result always ends with a newline.
  return out + line + "\n";
}

}  // namespace

// The leading string literals are joined at compile time. The + operators are needed only to
// splice in WrappedCharsetNames, which is built at run time.
std::string CliUsageText() {
  return "Usage:\n"
         "  parlovex-cli convert-dbf-xml --dbf FILE --target DIR [--table-time-zone ZONE]\n"
         "                              [--charset NAME]\n"
         "  parlovex-cli convert-dbf-qip --dbf FILE --target DIR [--user-name NAME] "
         "[--contact-list FILE]\n"
         "                              [--charset NAME] [--qip-encoding auto|ansi|utf-8]\n"
         "  parlovex-cli merge-xml --source DIR --target DIR [--charset NAME]\n"
         "  parlovex-cli merge-qip --source DIR --target DIR [--user-name NAME] "
         "[--contact-list FILE]\n"
         "                         [--charset NAME] [--qip-encoding auto|ansi|utf-8]\n"
         "  parlovex-cli convert-xml-qip --source DIR --target DIR [--user-name NAME]\n"
         "                              [--contact-list FILE] [--charset NAME]\n"
         "                              [--qip-encoding auto|ansi|utf-8]\n"
         "  parlovex-cli convert-qip-xml --source DIR --target DIR [--owner NUMBER]\n"
         "                              [--charset NAME]\n"
         "  Every run and the export also take [--after DATE] [--before DATE].\n"
         "  parlovex-cli undo --target DIR [--run ID] [--dry-run] [--force]\n"
         "  parlovex-cli runs --target DIR\n"
         "  parlovex-cli export --source PATH --target DIR [--format html|text|json]\n"
         "                      [--charset NAME]\n"
         "  parlovex-cli --help | --version\n"
         "\n"
         "Commands:\n"
         "  convert-dbf-xml  convert an ICQ 2003b table (Messages*.dbf) into ICQ XML month files\n"
         "                   below DIR/<table number>/\n"
         "  convert-dbf-qip  convert an ICQ 2003b table into QIP text files in DIR\n"
         "  merge-xml        merge a tree of ICQ XML month files into another one\n"
         "  merge-qip        merge a folder of QIP text files into another one\n"
         "  convert-xml-qip  convert a tree of ICQ XML month files into QIP text files in DIR\n"
         "                   (message types and data, which QIP cannot hold, are counted)\n"
         "  convert-qip-xml  convert a folder of QIP text files into ICQ XML month files below\n"
         "                   DIR/<owner>/ (sender names, which XML cannot hold, are counted)\n"
         "  undo             take the last run on DIR (or run ID) back: restore the files it\n"
         "                   replaced, remove the files and empty folders it created\n"
         "  runs             list the runs the journal of DIR keeps\n"
         "  export           write a readable archive of a history into DIR: PATH is an ICQ\n"
         "                   2003b table, a tree of ICQ XML month files or a QIP folder\n"
         "\n"
         "Options:\n"
         "  --user-name NAME     name heading your own messages in QIP files\n"
         "                       (default: USERNAME, else USER)\n"
         "  --contact-list FILE  contact list giving the contacts' names; 'auto' takes the\n"
         "                       newest list in 'Contact List/' two folders above the table\n"
         "                       (none found: a warning, contacts are named by number)\n"
         "  --charset NAME       character set of ANSI text: the table's text, files without a\n"
         "                       byte-order mark that are not UTF-8, QIP files written in ANSI:\n" +
         WrappedCharsetNames() +
         "                       Without it, a table whose rows hold their text in Unicode too\n"
         "                       gives the code page its ANSI texts show.\n"
         "  --qip-encoding ENC   auto (default): a QIP file in the --charset code page when it\n"
         "                       holds every character, else (or when the file is new and its\n"
         "                       source is UTF-8) UTF-8 with a byte-order mark; ansi: always the\n"
         "                       code page, characters it cannot hold become '?'; utf-8: always\n"
         "                       UTF-8. A target file that is UTF-8 already stays UTF-8.\n"
         "  --table-time-zone ZONE\n"
         "                       zone the table's times were taken in (e.g. Europe/Prague);\n"
         "                       XML times are then real Unix times (default: the table's\n"
         "                       clock readings are written as if they were UTC)\n"
         "  --owner NUMBER       convert-qip-xml: the account number whose XML history is\n"
         "                       written (default: the last folder of the source path that is\n"
         "                       a number, as in QIP/Users/123456789/History/)\n"
         "  --after DATE         write only messages at or after DATE: YYYY-MM-DD, or\n"
         "                       YYYY-MM-DDTHH:MM[:SS], as the history shows its times\n"
         "  --before DATE        write only messages before DATE (that moment left out)\n"
         "  --format FORMAT      export: html (default: index.html and a page per contact\n"
         "                       and year), text (a .txt file per contact) or json (a .json\n"
         "                       file per contact)\n"
         "  -n, --dry-run        read and decide everything, write nothing, list what would be\n"
         "                       written\n"
         "  --log-level LEVEL    lowest level logged and printed: Debug, Information, Warning,\n"
         "                       Error, Fatal Error (default Information)\n"
         "  -q, --quiet          print no run messages and no closing summary\n"
         "  --progress           draw a progress line on standard error (default: when it is a\n"
         "                       terminal and --quiet is not given); --no-progress: never\n"
         "  --no-wait            when another run is writing to the target folder, fail at once\n"
         "                       instead of waiting for it\n"
         "  --keep-runs N        runs the journal in DIR/.parlovex/ keeps for undo (default 20)\n"
         "  --no-journal         keep no journal of this run: it cannot be undone\n"
         "  --run ID             undo: the run to take back, as 'runs' lists it (default: the\n"
         "                       last run not undone)\n"
         "  --force              undo: take back also files changed since the run\n"
         "\n"
         "Run messages are printed on standard output as: time TAB level TAB text; errors and\n"
         "warnings of the file layer and the closing summary go to standard error. A missing\n"
         "target folder is created.\n"
         "Ctrl-C or SIGTERM stops the run between two files: what was written stays complete,\n"
         "the rest is left as it was. A second Ctrl-C ends the program at once.\n"
         "Exit status: 0 done without errors, 1 done with errors (also: target busy with\n"
         "--no-wait), 2 usage error, 3 run aborted, 130 stopped by Ctrl-C (SIGINT), 143 stopped\n"
         "by SIGTERM.\n";
}

TCliParseResult ParseCliArguments(const std::vector<std::string>& Args,
                                  const std::function<std::string(const char*)>& GetEnv,
                                  std::string_view WorkingFolder) {
  TCliParseResult result;
  // Resets Options and returns a copy of result, so every error path reads "return fail(...)" and
  // leaves Options empty.
  auto fail = [&result](std::string text) {
    result.Options.reset();
    result.Error = std::move(text);
    return result;
  };

  TCliOptions options;
  // Raw option values, checked against the command once it is known.
  std::vector<std::pair<std::string, std::string>> values;
  // Help and version are only noted here and scanning goes on, so an unknown option or command
  // later in the list still fails the parse.
  bool help = false;
  bool version = false;
  // Options without a value, checked against the command too.
  std::vector<std::string> flags;

  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    // --quiet goes into neither flags nor values, so it is accepted with every command.
    if (arg == "--quiet" || arg == "-q") {
      options.Quiet = true;
      continue;
    }
    // Both spellings are recorded as "--dry-run" so that CommandTakes sees only the long name.
    if (arg == "--dry-run" || arg == "-n") {
      options.DryRun = true;
      flags.emplace_back("--dry-run");
      continue;
    }
    // The last of --progress or --no-progress wins; neither is checked against the command.
    if (arg == "--progress" || arg == "--no-progress") {
      options.Progress = arg == "--progress";
      continue;
    }
    if (arg == "--no-wait") {
      options.NoWait = true;
      flags.push_back(arg);
      continue;
    }
    // A conditional picks which boolean to set, so both switches share one branch and one entry in
    // flags.
    if (arg == "--no-journal" || arg == "--force") {
      (arg == "--force" ? options.Force : options.NoJournal) = true;
      flags.push_back(arg);
      continue;
    }
    // Accepts "--name=value" and "--name value". With '=' the value may be empty here; that case
    // is rejected later, once the command is known.
    if (arg.starts_with("--")) {
      std::string name = arg;
      std::string value;
      bool hasValue = false;
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
      static constexpr std::array<std::string_view, 15> kValued{
          "--dbf",       "--source",  "--target",       "--user-name",       "--contact-list",
          "--log-level", "--charset", "--qip-encoding", "--table-time-zone", "--run",
          "--keep-runs", "--owner",   "--after",        "--before",          "--format"};
      // The name is looked up without its value, so a switch written with '=' (e.g. "--quiet=1")
      // is reported as an unknown option.
      if (std::find(kValued.begin(), kValued.end(), name) == kValued.end())
        return fail("unknown option '" + name + "'");
      if (!hasValue) {
        // The next argument is taken as the value whatever it looks like, so "--target --dry-run"
        // makes "--dry-run" the target folder.
        if (i + 1 >= Args.size()) return fail("option '" + name + "' needs a value");
        value = Args[++i];
      }
      // The log level is converted at once and stays out of values, so it may be repeated (the
      // last one wins) and fits every command.
      if (name == "--log-level") {
        const auto level = CliLevelFromName(value);
        if (!level) return fail("unknown log level '" + value + "'");
        options.LogLevel = *level;
        continue;
      }
      // Duplicates are found by name only, so "--target=a --target b" fails too.
      for (const auto& [seen, unused] : values)
        if (seen == name) return fail("option '" + name + "' given twice");
      values.emplace_back(name, value);
      continue;
    }
    // A lone "-" is not caught here; it falls through and is reported as an unknown command.
    if (arg.starts_with("-") && arg.size() > 1) return fail("unknown option '" + arg + "'");
    // Only one command word is allowed; a second bare word fails.
    if (options.Command != TCliCommand::ccNone) return fail("unexpected argument '" + arg + "'");
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [&arg](const TCommandName& c) { return c.Name == arg; });
    if (it == kCommands.end()) return fail("unknown command '" + arg + "'");
    options.Command = it->Command;
  }

  // Help beats version when both are given, and either replaces any command typed with it. This
  // test comes before the "no command" check, so "--help" alone succeeds, and no option is then
  // checked against a command.
  if (help || version) {
    options.Command = help ? TCliCommand::ccHelp : TCliCommand::ccVersion;
    result.Options = std::move(options);
    return result;
  }
  if (options.Command == TCliCommand::ccNone) return fail("no command given");

  // Flags are checked before values, so a misplaced switch is reported ahead of a misplaced valued
  // option.
  for (const std::string& flag : flags)
    if (!CommandTakes(options.Command, flag))
      return fail("option '" + flag + "' does not apply to " +
                  std::string(CliCommandName(options.Command)));
  for (const auto& [name, value] : values) {
    if (!CommandTakes(options.Command, name))
      return fail("option '" + name + "' does not apply to " +
                  std::string(CliCommandName(options.Command)));
    // Tested after applicability, so "--owner=" on merge-xml reports that the option does not
    // apply rather than a missing value.
    if (value.empty()) return fail("option '" + name + "' needs a value");
    if (name == "--dbf") {
      options.DBF = MakeAbsolute(value, WorkingFolder);
    } else if (name == "--source") {
      // The export's source may be a table file.
      options.Source = options.Command == TCliCommand::ccExport ? MakeAbsolute(value, WorkingFolder)
                                                                : MakeFolder(value, WorkingFolder);
    } else if (name == "--format") {
      const std::optional<TExportFormat> format = ExportFormatByName(value);
      if (!format) return fail("unknown export format '" + value + "'; accepted: html, text, json");
      options.ExportFormat = *format;
    } else if (name == "--target") {
      options.Target = MakeFolder(value, WorkingFolder);
    } else if (name == "--run" || name == "--keep-runs") {
      // from_chars into a uint32 rejects a sign, leading blanks and values too large for 32 bits.
      // The end check rejects trailing text such as "12abc", and zero is refused as well. "05"
      // parses as 5.
      std::uint32_t number = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      const bool keep = name == "--keep-runs";
      if (error != std::errc() || end != value.data() + value.size() || number == 0 ||
          (keep && number > kMaxKeepRuns))
        return fail(keep ? "--keep-runs takes a number from 1 to " + std::to_string(kMaxKeepRuns) +
                               " (--no-journal keeps none)"
                         : "--run takes a run number as 'runs' lists it");
      (keep ? options.KeepRuns : options.RunId) = number;
    } else if (name == "--user-name") {
      options.UserName = value;
    } else if (name == "--owner") {
      // The value passes only when AccountNumberInPath returns it unchanged.
      if (AccountNumberInPath(value) != value)
        return fail("--owner takes an account number (digits only), not '" + value + "'");
      options.Owner = value;
    } else if (name == "--table-time-zone") {
      options.TableTimeZone = value;
    } else if (name == "--contact-list") {
      // The literal "auto" sets only the flag and leaves ContactList empty.
      if (value == "auto")
        options.ContactListAuto = true;
      else
        options.ContactList = MakeAbsolute(value, WorkingFolder);
    } else if (name == "--charset") {
      // CharsetChosen records that --charset was given, even when it names the default charset.
      const std::optional<TCharset> charset = CharsetByName(value);
      if (!charset) return fail("unknown charset '" + value + "'; accepted: " + CharsetNameList());
      options.Charset = *charset;
      options.CharsetChosen = true;
    } else if (name == "--qip-encoding") {
      const std::optional<TQIPEncoding> encoding = QIPEncodingByName(value);
      if (!encoding)
        return fail("unknown QIP encoding '" + value + "'; accepted: auto, ansi, utf-8");
      options.QIPEncoding = *encoding;
    }
  }

  using enum TCliCommand;
  // Required options are checked only after every value has been converted, so an invalid value is
  // reported before a missing option.
  const bool fromTable = options.Command == ccConvertDBFXML || options.Command == ccConvertDBFQIP;
  const bool journal = options.Command == ccUndo || options.Command == ccRuns;
  if (fromTable && options.DBF.empty()) return fail("missing --dbf FILE");
  if (!fromTable && !journal && options.Source.empty()) return fail("missing --source DIR");
  if (options.Target.empty()) return fail("missing --target DIR");
  // merge-qip and convert-xml-qip take no --dbf, so "auto" has no table to search from. Commands
  // that reject --contact-list outright have already failed in CommandTakes.
  if (options.ContactListAuto &&
      (options.Command == ccMergeQIP || options.Command == ccConvertXMLQIP))
    return fail("--contact-list auto needs a table; give the contact list file");
  // The raw texts come from values, so an option that was not given stays empty. undo and runs
  // cannot have either one, so both reach ParseDateRange empty.
  std::string afterText;
  std::string beforeText;
  for (const auto& [name, value] : values) {
    if (name == "--after") afterText = value;
    if (name == "--before") beforeText = value;
  }
  std::string rangeError;
  // Any error text from ParseDateRange becomes the usage error as it stands.
  const std::optional<TDateRange> range = ParseDateRange(afterText, beforeText, rangeError);
  if (!range) return fail(rangeError);
  options.DateRange = *range;
  // Without --owner, the account number comes from the source folder path. OwnerFromPath is set
  // before the empty test, but on failure the options are discarded anyway.
  if (options.Command == ccConvertQIPXML && options.Owner.empty()) {
    options.Owner = AccountNumberInPath(options.Source);
    options.OwnerFromPath = true;
    if (options.Owner.empty())
      return fail(
          "convert-qip-xml needs the account number the history belongs to: no folder "
          "of the source path is a number; give --owner NUMBER");
  }

  // The environment default is used only when --user-name was absent. Because empty values were
  // already rejected, looking in values is the same as testing whether the option was given.
  const bool writesQIP = options.Command == ccConvertDBFQIP || options.Command == ccMergeQIP ||
                         options.Command == ccConvertXMLQIP;
  if (writesQIP && !std::any_of(values.begin(), values.end(),
                                [](const auto& v) { return v.first == "--user-name"; })) {
    options.UserName = DefaultUserName(GetEnv);
  }

  result.Options = std::move(options);
  return result;
}

}  // namespace parlovex
