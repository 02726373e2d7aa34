// The table side of the two table runs: checking and loading the ICQ 2003b table before anything
// is created, and handing its rows on one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "framework/core/uParserMsg.h"
#include "history/models/uRunProgress.h"
#include "history/readers/uDBF.h"
#include "history/readers/uDBFRow.h"
#include "history/runs/uRuns.h"

namespace parlovex {

// The table's file name without folder and extension, less a leading "Messages", as ICQ names
// it, or "MESSAGES", as a copy from an old FAT disk names it.
std::string TableSubName(std::string_view DBFSource);

// Reads the table Context.Paths.DBFSource before anything is created or locked. A file that is
// no message table, or that does not load whole, is reported and not converted: what is missing
// would look like messages without text, or like no messages at all. Returns the code page of
// the run's ANSI text, nothing when the table is not converted.
std::optional<TCharset> LoadRunTable(const TRunContext& Context, TDBF& Table, TRunReport& Report);

// The live rows of a table that were not converted.
struct TTableRows {
  std::uint32_t BadMemoRows = 0;  // their memo reference points outside the memo file
  std::uint32_t BadTimeRows = 0;  // their TIME gives no date and time that exist
  // The table or its memo file could not be read as it was at the load (reported): what was
  // handed on must not be used.
  bool ReadFailed = false;
};

// Hands every live row of the loaded table that decodes, has its text and can be placed in time
// to Take, in table order, its text in Form; counts the others. Stops between rows when Meter
// says so.
TTableRows ReadTableRows(const TDBF& Table, TParserMessages& Messages, TRunMeter& Meter,
                         TRunReport& Report, const std::function<void(TRowResult& Row)>& Take,
                         TRowTextForm Form = rfXml);

// Reports the rows that were not converted, one error for each kind there are any of.
void ReportUnconvertedRows(TRunReport& Report, const TTableRows& Rows);

}  // namespace parlovex
