// "Convert Source DBF to QIP TXT": the rows of an ICQ 2003b table into the QIP text files of their
// contacts, read → contacts → written.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "framework/core/uParserMsg.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/readers/uContacts.h"
#include "history/readers/uDBF.h"
#include "history/runs/uQipTargetMerge.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRunInputs.h"
#include "history/runs/uRunTable.h"
#include "history/runs/uRuns.h"
#include "history/writers/uBlockedFolders.h"

namespace parlovex {

namespace {

// Adds the row's message to its contact; false when the contact has it already.
bool AddRow(TUsers& Users, const TRowResult& Row) {
  // The text is read in its plain form; the contact keeps a copy in its own store.
  return Users.FindOrAddUser(Row.UID).AddEvent(TUserEventView(
      Row.DateValue + Row.TimeValue, Row.Event.Text, {}, Row.Event.Incoming != 0, false));
}

TRunResult Run(const TRunContext& Context) {
  const TRunPaths& Paths = Context.Paths;
  const std::string& target = Paths.TargetDirTXT;
  TRunFrame frame(Context, "");
  TRunResult& result = frame.Result();
  TRunReport& report = frame.Report();
  result.OwnerNumber = FileNameNumber(Paths.DBFSource);

  // Read: the table is checked and read before the target is touched; from a file that is no
  // message table nothing is created.
  TDBF table;
  const std::optional<TCharset> charset = LoadRunTable(Context, table, report);
  if (!charset) return frame.Rejected();
  if (std::optional<TRunResult> ending = frame.LockTarget(target)) return *ending;
  TTargetBounds bounds(target, report);
  TUsers users;
  users.UserName = Paths.UserName;
  ReadContactList(users, RunContactList(Context, result.OwnerNumber, report), report, *charset);

  // Model: every row to its contact, then the target files merged in, so that the run can tell
  // what it added before it writes.
  // Folders that admit no new files, each reported once with the files it kept out.
  TBlockedFolders blocked(target, report);
  TParserMessages messages;
  std::uint32_t duplicatesInTable = 0;
  const TTableRows rows = ReadTableRows(
      table, messages, frame.Meter(), report,
      [&users, &duplicatesInTable, &Context, &result](TRowResult& row) {
        if (!Context.DateRange.Contains(row.Reading))
          ++result.LeftOutByRangeCount;
        else if (!AddRow(users, row))
          ++duplicatesInTable;
      },
      rfPlain);
  // Rows read from a table that changed under the run would be written as if whole.
  if (rows.ReadFailed) return frame.Rejected();
  ReportUnconvertedRows(report, rows);
  ReportLeftOutByRange(report, result.LeftOutByRangeCount);
  if (frame.Meter().Stopped()) return frame.Stopped();
  result.BadMemoRowCount = rows.BadMemoRows;
  result.BadTimeRowCount = rows.BadTimeRows;
  return MergeIntoQipTarget(frame, bounds, users,
                            {target, {*charset, Context.QIPEncoding}, duplicatesInTable}, blocked);
}

}  // namespace

TRunResult ConvertTableToQip(const TRunContext& Context) {
  return RunJournaled(Context, Context.Paths.TargetDirTXT, [&Context] { return Run(Context); });
}

}  // namespace parlovex
