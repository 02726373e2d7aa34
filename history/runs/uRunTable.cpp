// Checking, loading and reading the ICQ 2003b table of the table runs.
#include "history/runs/uRunTable.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "framework/core/uFileOperations.h"
#include "history/models/uRowMessageCap.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/runs/uRunFrame.h"

namespace parlovex {

namespace {

// Columns the rows are decoded from; a table lacking one of them is not converted.
constexpr std::array<std::string_view, 8> kNeededColumns{"ID",    "USERID", "SUBJECT", "FOLDERID",
                                                         "EXTID", "TIME",   "ALL",     "ALL2"};

// Reports every column the rows need but the table lacks; true when none is missing.
bool HasNeededColumns(const TDBF& Table, const std::string& DBFSource, TRunReport& Report) {
  bool complete = true;
  for (const std::string_view name : kNeededColumns) {
    if (Table.FindColumn(name)) continue;
    Report.Add(TRunText::rtColumnNotFound, {std::string(name), DBFSource});
    complete = false;
  }
  return complete;
}

// The code page of the run's ANSI text: the one the context gives, unless the rows that hold
// their text twice show another one and the user chose none. Disagreement is reported once.
TCharset TableCharset(const TCodePageCheck& check, const TRunContext& Context, TRunReport& Report) {
  if (check.Agrees(Context.Charset)) return Context.Charset;
  const std::optional<TCharset> found = check.Best();
  if (!found) return Context.Charset;
  const std::string foundName(CharsetName(*found));
  if (Context.CharsetChosen) {
    Report.Add(TRunText::rtTableCodePageDiffers,
               {foundName, std::string(CharsetName(Context.Charset)), CountText(check.AnsiOnly)});
    return Context.Charset;
  }
  Report.Add(TRunText::rtTableCodePageFound, {foundName});
  return *found;
}

}  // namespace

std::string TableSubName(std::string_view DBFSource) {
  std::string name = RemoveFileExt(DBFSource.substr(DBFSource.rfind('/') + 1));
  if (name.starts_with("Messages") || name.starts_with("MESSAGES")) name.erase(0, 8);
  return name;
}

std::optional<TCharset> LoadRunTable(const TRunContext& Context, TDBF& Table, TRunReport& Report) {
  const std::string& source = Context.Paths.DBFSource;
  Report.Add(TRunText::rtReading, {source});
  const TTableFileCheck check = CheckTableFile(source);
  switch (check.Kind) {
    case tkNotATable:
      Report.Add(TRunText::rtNotATable, {source});
      return std::nullopt;
    case tkMemoMissing:
      Report.Add(TRunText::rtMemoFileNotFound, {check.MemoFileName});
      return std::nullopt;
    case tkNoData:
      // Rows of nothing but their deletion mark would give a warning each and no message.
      Report.Add(TRunText::rtTableWithoutColumns, {source});
      return std::nullopt;
    case tkTable: {
      const std::vector<std::string> missing = MissingTableColumns(check.ColumnNames);
      for (const std::string& name : missing)
        Report.Add(TRunText::rtColumnNotFound, {name, source});
      if (!missing.empty()) return std::nullopt;
      break;
    }
    case tkUnreadable:
      // The load reports it through the file layer.
      break;
  }
  Table.SetCharset(Context.Charset);
  // The code pages are compared in the load's pass over the rows, which reads every memo anyway.
  TCodePageCounter codePages;
  TRowColumns columns;
  bool columnsFound = false;
  const auto comparePages = [&Table, &codePages, &columns, &columnsFound](int row) {
    if (!columnsFound) {
      columns = FindRowColumns(Table);
      columnsFound = true;
    }
    codePages.Add(columns, row);
  };
  if (!Table.LoadFromFile(source, Report, comparePages)) return std::nullopt;
  Report.Add(TRunText::rtReadedMessages, {CountText(static_cast<std::uint64_t>(Table.Count()))});
  // The file may have changed since it was checked.
  if (!HasNeededColumns(Table, source, Report)) return std::nullopt;
  const TCharset charset = TableCharset(codePages.Check(), Context, Report);
  if (Table.ReadFailed()) return std::nullopt;
  Table.SetCharset(charset);
  return charset;
}

TTableRows ReadTableRows(const TDBF& Table, TParserMessages& Messages, TRunMeter& Meter,
                         TRunReport& Report, const std::function<void(TRowResult& Row)>& Take,
                         TRowTextForm Form) {
  TTableRows result;
  const TRowColumns columns = FindRowColumns(Table);
  // Summed up when the rows are through, also when the run stops among them.
  TRowMessageCap cap(Report);
  Meter.Begin(rpReadingTable, static_cast<std::uint64_t>(std::max<std::int64_t>(Table.Count(), 0)));
  for (int r = 0; r < Table.Count(); ++r) {
    if (!Meter.Next(static_cast<std::uint64_t>(r))) return result;
    if (!Table.Fetch(r)) {
      result.ReadFailed = true;
      return result;
    }
    // The text of such a row is lost in this memo file; a blank message in its place would
    // stay beside the real one for good once the right memo file is back.
    if (Table.Rows[static_cast<std::size_t>(r)] && Table.HasBadMemo(r)) {
      ++result.BadMemoRows;
      continue;
    }
    std::optional<TRowResult> row = DecodeRow(Table, columns, r, Messages, Report, &cap, Form);
    if (!row) continue;
    // Written at some made-up time, the message would stay there for good, beside the right one
    // once the time is mended.
    if (!row->HasTime) {
      ++result.BadTimeRows;
      continue;
    }
    Take(*row);
  }
  cap.Finish();
  Meter.End();
  return result;
}

void ReportUnconvertedRows(TRunReport& Report, const TTableRows& Rows) {
  if (Rows.BadMemoRows > 0) Report.Add(TRunText::rtRowsWithBadMemo, {CountText(Rows.BadMemoRows)});
  if (Rows.BadTimeRows > 0) Report.Add(TRunText::rtRowsWithoutTime, {CountText(Rows.BadTimeRows)});
}

std::vector<std::string> MissingTableColumns(std::span<const std::string> ColumnNames) {
  std::vector<std::string> missing;
  for (const std::string_view name : kNeededColumns)
    if (std::find(ColumnNames.begin(), ColumnNames.end(), name) == ColumnNames.end())
      missing.emplace_back(name);
  return missing;
}

std::string FileNameNumber(std::string_view FileName) {
  const std::string name = RemoveFileExt(FileName);
  std::size_t start = name.size();
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  return name.substr(start);
}

}  // namespace parlovex
