// "Convert Source XML to QIP TXT": the month files of an XML history tree into the QIP text files
// of their contacts, read → contacts → written.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "history/models/uDateRange.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uSection.h"
#include "history/models/uTargetBounds.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/readers/uContacts.h"
#include "history/runs/uCrossFormat.h"
#include "history/runs/uQipTargetMerge.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRuns.h"
#include "history/runs/uXmlTreeMerge.h"
#include "history/writers/uBlockedFolders.h"

namespace parlovex {

namespace {

// The contact of a month file: the number its name starts with ("555-0304.xml" gives 555);
// IsSectionFileName has checked that it is digits.
std::int64_t ContactOfMonthFile(const std::string& Name) {
  const std::size_t slash = Name.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::int64_t id = 0;
  for (std::size_t i = start; i < Name.size() && Name[i] != '-'; ++i) {
    // A number beyond the contact numbers a history holds stays at its bound.
    if (id > (INT64_MAX - 9) / 10) return INT64_MAX;
    id = id * 10 + (Name[i] - '0');
  }
  return id;
}

// The figures of the source side.
struct TSourceCounts {
  std::uint32_t Duplicates = 0;  // messages a source held twice
  std::uint32_t LeftOut = 0;     // outside the date range
  std::uint32_t Stripped = 0;    // written without their type or data
};

// Adds the messages of one month file to its contact.
void AddSection(TUsers& Users, std::int64_t Contact, TSection& Section, const TDateRange& Range,
                TSourceCounts& Counts) {
  TUser& user = Users.FindOrAddUser(Contact);
  // XML history is UTF-8: a new QIP file keeps every character as a merged UTF-8 source would.
  user.SourceUtf8 = true;
  for (TEvent& event : Section.Events.Release()) {
    if (!Range.Contains(event.Time)) {
      ++Counts.LeftOut;
      continue;
    }
    if (event.Typ != 0 || !event.Data.empty()) ++Counts.Stripped;
    const std::string text = QipTextOfXmlText(std::move(event.Text));
    if (!user.AddEvent(
            TUserEventView(QipTimeOfXmlTime(event.Time), text, {}, event.Incoming != 0, false)))
      ++Counts.Duplicates;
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

  // Read: the contact list, then every month file to the contact its name gives.
  TUsers users;
  users.UserName = Paths.UserName;
  ReadContactList(users, Paths.ContactList, report, Context.Charset);
  TSourceCounts source;
  // The account folders above the contact folders ("OWNER/CONTACT/CONTACT-MMYY.xml").
  std::set<std::string> accounts;
  ReadXmlTree(Paths.XMLSource, target, Context.Charset, frame.Meter(), report,
              [&users, &Context, &source, &accounts](const std::string& name, TSection& section) {
                if (const std::size_t slash = name.find('/');
                    slash != std::string::npos && name.find('/', slash + 1) != std::string::npos)
                  accounts.insert(name.substr(0, slash));
                AddSection(users, ContactOfMonthFile(name), section, Context.DateRange, source);
              });
  if (frame.Meter().Stopped()) return frame.Stopped();
  if (accounts.size() > 1) {
    std::string names;
    for (const std::string& account : accounts) names += (names.empty() ? "" : ", ") + account;
    report.Add(TRunText::rtSeveralAccounts, {Paths.XMLSource, names});
  }
  ReportLeftOutByRange(report, source.LeftOut);
  if (source.Stripped > 0) report.Add(TRunText::rtTypesNotHeldByQIP, {CountText(source.Stripped)});

  result.LeftOutByRangeCount = source.LeftOut;
  result.StrippedMessageCount = source.Stripped;
  TBlockedFolders blocked(target, report);
  return MergeIntoQipTarget(frame, bounds, users,
                            {target, {Context.Charset, Context.QIPEncoding}, source.Duplicates},
                            blocked);
}

}  // namespace

TRunResult ConvertXmlToQip(const TRunContext& Context) {
  return RunJournaled(Context, Context.Paths.TargetDirTXT, [&Context] { return Run(Context); });
}

}  // namespace parlovex
