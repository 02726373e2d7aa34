/*
 * Turns a command line into calls of the handlers in the parameter table. ProcessCommandLine joins
 * argv into one line, and ReadCommandLine cuts that line into tokens. ProcessParam then finds the
 * first row whose name prefixes a token and calls its handler with the rest. The help text is
 * built from the same table, so it lists the rows in the order they are matched.
 */
#include "framework/settings/uParams.h"

#include <array>
#include <exception>
#include <vector>

#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

constexpr std::string_view kIllegalParam = "Illegal %1 command line parameter.";

bool StartsWithUpper(std::string_view token, std::string_view name) {
  if (token.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpper(token[i]) != AsciiUpper(name[i])) return false;
  }
  return true;
}

std::string_view RemoveQuotes(std::string_view text) {
  if (text.starts_with('"')) text.remove_prefix(1);
  if (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

}  // namespace

void ReadCommandLine(std::string_view line) {
  MainLogAdd(std::string("Reading command line: ").append(line), mlInformation);
  std::vector<std::string_view> tokens;
  bool inQuotes = false;
  std::size_t start = 0;
  // The loop runs one past the end so that the last token is pushed without a trailing space; two
  // spaces in a row push an empty token, which the length check below drops.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size()) {
      if (line[i] == '"') inQuotes = !inQuotes;
      if (line[i] != ' ' || inQuotes) continue;
    }
    tokens.push_back(line.substr(start, i - start));
    start = i + 1;
  }
  // Index 0 is the program itself.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i].size() >= 2) ProcessParam(tokens[i]);
  }
}

void ProcessParam(std::string_view token) {
  token = RemoveQuotes(token);
  if (token.empty()) return;
  if (token.front() == '-' || token.front() == '/') token.remove_prefix(1);
  if (token.empty()) return;
  // A copy: a handler may change the table (register more parameters, clear it at exit).
  const std::vector<TParamRow> rows = ParamRows();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const TParamRow& row = rows[index];
    // Prefix matching lets a shorter name listed earlier take a token meant for a longer one: with
    // rows "Min" then "Minimized", "-Minimized" reaches the handler of "Min" with the value
    // "imized".
    if (!StartsWithUpper(token, row.Name)) continue;
    std::string_view value = token.substr(row.Name.size());
    if (value.starts_with('=')) value.remove_prefix(1);
    value = RemoveQuotes(value);
    try {
      if (row.Handler) row.Handler(value, index);
    } catch (const std::exception& e) {
      MainLogAdd(e.what(), mlFatalError);
    } catch (...) {
      MainLogAdd("Unknown exception in the handler of the command line parameter " + row.Name,
                 mlFatalError);
    }
    // Only one row handles a token, even when its handler threw.
    return;
  }
  const std::array<std::string, 1> params{std::string(token)};
  Warning(kIllegalParam, params);
}

std::string ParamsHelpText() {
  std::string text = "Parameter\tDescription\n";
  text.append(78, '-').append("\n");
  for (const TParamRow& row : ParamRows()) {
    text.append(row.Name).append("\t\t").append(row.Description).append("\n");
  }
  text += '.';
  return text;
}

void ShowParamsHelp() {
  Information(ParamsHelpText());
}

std::string ProcessCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string_view arg(argv[i]);
    if (!line.empty()) line += ' ';
    if (arg.empty() || arg.find(' ') != std::string_view::npos) {
      line.append("\"").append(arg).append("\"");
    } else {
      line.append(arg);
    }
  }
  return line;
}

}  // namespace parlovex
