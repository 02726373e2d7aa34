// The source of an export: recognising what a path holds (an ICQ 2003b table, an ICQ XML history
// tree or a QIP folder) and reading it with the readers of the runs into the export's model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "history/export/uExportModel.h"
#include "history/models/uRunProgress.h"
#include "history/runs/uRuns.h"

namespace parlovex {

// Decides for each message by its time (TExportMessage::Time) whether it is exported; empty =
// every message.
using TExportFilter = std::function<bool(std::int64_t Time)>;

// What Path holds by its content: a file that is a dBase table (or cannot be read) is a table; a
// folder (ending with
// "/") with a month file (NUMBER-MMYY.xml) anywhere below it an XML tree, else one with a "*.txt"
// file a QIP folder; anything else ekNone. Nothing is reported.
TExportSourceKind RecogniseExportSource(const std::string& Path);

// How the source is read.
struct TExportRead {
  TExportSourceKind Kind = ekNone;
  std::string Source;      // the table file, or the folder ending with "/"
  std::string SkipFolder;  // a folder below a source folder not to read ("" = none), "/"-ended
  TExportFilter Keep;
};

// Reads the source into History (ordered by OrderExportHistory) with the charset and code page
// rules of the runs (Context.Charset, CharsetChosen), reporting as they do. FilesRead receives
// the history files read. False when the source is not read (a table that is rejected); a stop
// request ends the reading early (Meter.Stopped()).
bool ReadExportSource(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
                      TRunReport& Report, TExportHistory& History, std::uint32_t& FilesRead);

}  // namespace parlovex
