// The command line: splitting a line into tokens and matching each token against the table of
// registered parameters (uParamTable), and the help text of the table.
//
// Threading: the window thread (or the program's main thread), like the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/core/uParamTable.h"

namespace parlovex {

// Logs the line, splits it at spaces outside double quotes (the quotes stay in the tokens),
// skips the first token (the program) and every token shorter than two characters, and gives
// the others to ProcessParam in order.
void ReadCommandLine(std::string_view line);
// One token: quotes and one leading "-" or "/" removed, matched by prefix against the table
// (ASCII letters compared upper-cased, first row wins), the value after the name (one "="
// skipped, quotes removed) given to the row's handler. A handler's exception is logged at
// fatal-error level; a token matching no row gives the warning "Illegal %1 command line
// parameter.".
void ProcessParam(std::string_view token);
// "Parameter\tDescription\n", 78 hyphens, one "name\t\tdescription\n" per row, then ".".
std::string ParamsHelpText();
// Shows ParamsHelpText as an information message.
void ShowParamsHelp();
// The process's arguments as one command line like the one a shell was given: argv[0] first,
// joined by single spaces, an argument holding a space (or an empty one) in double quotes.
std::string ProcessCommandLine(int argc, char** argv);

}  // namespace parlovex
