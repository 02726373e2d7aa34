/*
 * Keeps one process-wide vector of parameter rows. Registration appends a row, lookups compare
 * names with their spaces stripped, and ParamRows hands out a copy so that a handler can change
 * the table while the caller walks the copy.
 */
#include "framework/core/uParamTable.h"

#include <algorithm>

namespace parlovex {

namespace {

// A function-local static is built on its first call, so a registration made during another unit's
// static initialization still finds a table.
std::vector<TParamRow>& Table() {
  static std::vector<TParamRow> table;
  return table;
}

std::string WithoutSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c != ' ') result += c;
  }
  return result;
}

}  // namespace

void RegisterParam(std::string_view name, std::string_view description, TParamProcedure handler) {
  Table().push_back({WithoutSpaces(name), std::string(description), std::move(handler)});
}

bool ParamRegistered(std::string_view name) {
  const std::string wanted = WithoutSpaces(name);
  return std::ranges::any_of(Table(), [&](const TParamRow& row) { return row.Name == wanted; });
}

std::vector<TParamRow> ParamRows() {
  return Table();
}

std::size_t ParamCount() {
  return Table().size();
}

void ClearParams() {
  Table().clear();
}

}  // namespace parlovex
