// The process's table of command-line parameters: names, help lines and handlers, in the order
// they were registered. Kept apart from the parser so that low units (the log) can register
// their parameter without depending on the message functions the parser uses.
//
// Threading: the table belongs to the window thread (or the program's main thread); it is not
// locked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {

// Called with the value after the parameter's name and the parameter's index in the table.
using TParamProcedure = std::function<void(std::string_view value, std::size_t index)>;

// One row of the table.
struct TParamRow {
  std::string Name;  // as registered, every space removed
  std::string Description;
  TParamProcedure Handler;
};

// Appends one row; the name loses every space.
void RegisterParam(std::string_view name, std::string_view description, TParamProcedure handler);
// True when a row of exactly this name (spaces removed) is in the table.
bool ParamRegistered(std::string_view name);
// A copy of the table, so that a handler may register or clear while the copy is walked.
std::vector<TParamRow> ParamRows();
std::size_t ParamCount();
// Empties the table (shutdown, tests).
void ClearParams();

}  // namespace parlovex
