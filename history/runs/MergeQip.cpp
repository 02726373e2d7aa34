// "Merge Source QIP TXT to Target QIP TXT": the QIP text files of one folder into those of
// another, read → contacts → written.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/models/uUsers.h"
#include "history/readers/uContacts.h"
#include "history/readers/uQIPReader.h"
#include "history/runs/uQipTargetMerge.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRunInputs.h"
#include "history/runs/uRuns.h"
#include "history/writers/uBlockedFolders.h"

namespace parlovex {

namespace {

// Hands the messages of Source inside Range on to the contacts of Users (the same number or file
// name), counting the others in LeftOut; Source is left without events.
void TakeInRange(TUsers& Source, TUsers& Users, const TDateRange& Range, std::uint32_t& LeftOut) {
  for (std::size_t u = 0; u < Source.Count(); ++u) {
    TUser& from = Source[u];
    TUser& into =
        from.FileName.empty() ? Users.FindOrAddUser(from.Id()) : Users.FindOrAddFile(from.FileName);
    into.SourceUtf8 = into.SourceUtf8 || from.SourceUtf8;
    for (std::size_t i = 0; i < from.Count(); ++i) {
      const TUserEventView event = from.Event(i);
      if (Range.Contains(RangeSecondsOfWholeSecond(QIPWholeSecond(event.Time))))
        into.AddEvent(event);
      else
        ++LeftOut;
    }
    from.ClearEvents();
  }
}

TRunResult Run(const TRunContext& Context) {
  const TRunPaths& Paths = Context.Paths;
  const std::string& target = Paths.TargetDirTXT;
  TRunFrame frame(Context, "");
  TRunResult& result = frame.Result();
  TRunReport& report = frame.Report();
  if (std::optional<TRunResult> ending = frame.LockTarget(target)) return *ending;
  TTargetBounds bounds(target, report);

  // Read: the contact list and every source file, each to its contact.
  TUsers users;
  users.UserName = Paths.UserName;
  ReadContactList(users, Paths.ContactList, report, Context.Charset);
  if (!Context.DateRange.Limits()) {
    ReadSourceQIPFiles(users, Paths.SourceDirTXT, report, Context.Charset, &frame.Meter(),
                       TargetInsideSource(Paths.SourceDirTXT, target, report));
  } else {
    TUsers source;
    ReadSourceQIPFiles(source, Paths.SourceDirTXT, report, Context.Charset, &frame.Meter(),
                       TargetInsideSource(Paths.SourceDirTXT, target, report));
    TakeInRange(source, users, Context.DateRange, result.LeftOutByRangeCount);
  }
  if (frame.Meter().Stopped()) return frame.Stopped();
  ReportLeftOutByRange(report, result.LeftOutByRangeCount);

  TBlockedFolders blocked(target, report);
  return MergeIntoQipTarget(frame, bounds, users,
                            {target, {Context.Charset, Context.QIPEncoding}, 0, false}, blocked);
}

}  // namespace

TRunResult MergeQip(const TRunContext& Context) {
  return RunJournaled(Context, Context.Paths.TargetDirTXT, [&Context] { return Run(Context); });
}

}  // namespace parlovex
