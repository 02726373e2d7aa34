// "Convert Source QIP TXT to Target XML": the QIP text files of a folder into the month files of
// XML history of their contacts, read → sections → written.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/uEscape.h"
#include "framework/core/uStrings.h"
#include "framework/platform/uCalendar.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uDateRange.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/models/uRunTexts.h"
#include "history/models/uSection.h"
#include "history/models/uTargetBounds.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/readers/uQIPReader.h"
#include "history/readers/uSectionReader.h"
#include "history/runs/uCrossFormat.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRunInputs.h"
#include "history/runs/uRuns.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uSectionWriter.h"

namespace parlovex {

namespace {

// The version of the month files this run creates, that of the table conversion (0x00140020).
constexpr std::uint32_t kNewSectionVersion = 1310752;
constexpr std::int64_t kLastXMLTime = 0xFFFFFFFF;

// The figures of the source side.
struct TSourceCounts {
  std::uint32_t LeftOut = 0;     // outside the date range
  std::uint32_t Names = 0;       // written without the sender name of their header
  std::uint32_t BadTimes = 0;    // before 1970 or after 2106: not converted
  std::uint32_t Unnumbered = 0;  // of files no contact number names: not converted
};

// The month sections the messages go into, read from the target folder (Folder) as the
// messages reach them.
struct TQipSections {
  std::string Folder;
  TCharset Charset = kDefaultCharset;
  TRunState State;
  TRunReport* Report = nullptr;
};

TSection& SectionOf(TQipSections& Sections, std::int64_t Contact, std::int64_t Seconds) {
  TRunState& state = Sections.State;
  const TCivilDate date = CivilFromDays(Seconds / kSecondsPerDay);
  const auto year = static_cast<std::uint8_t>(date.Year % 100);
  const auto month = static_cast<std::uint8_t>(date.Month);
  if (TSection* found = state.FindSection(Contact, year, month)) return *found;
  TSection fresh;
  fresh.UID = Contact;
  fresh.Year = year;
  fresh.Month = month;
  fresh.Version = kNewSectionVersion;
  TSection& section = state.AddSection(std::move(fresh));
  const std::string path = Sections.Folder + SectionFileName(section);
  if (WriteStaysInTarget(path) && FileExists(path)) {
    section.ReadFailed = !ReadSectionXML(path, section, Sections.Charset, *Sections.Report);
    ++state.ReadFileCount;
  }
  return section;
}

// True when Section holds the message already: at the same second, in the same direction, with a
// text that reads as the same QIP text. A message that went from XML to QIP and back then finds
// its first form, whatever entities, line breaks or trailing blanks that one was written with.
bool HoldsMessage(const TSection& Section, std::uint32_t Time, bool Incoming,
                  std::string_view Text) {
  const TEventList& events = Section.Events;
  const std::size_t end = events.FirstGreater(Time);
  for (std::size_t i = events.FirstAtLeast(Time); i < end; ++i) {
    const TEvent& held = events[i];
    if (held.Time == Time && (held.Incoming != 0) == Incoming &&
        NormalizeMessageText(QipTextOfXmlText(held.Text)) == Text)
      return true;
  }
  return false;
}

// The first second of the month after the one of Seconds.
std::int64_t NextMonthStart(std::int64_t Seconds) {
  const TCivilDate date = CivilFromDays(Seconds / kSecondsPerDay);
  const bool december = date.Month == 12;
  return DaysFromCivil(date.Year + (december ? 1 : 0), december ? 1 : date.Month + 1, 1) *
         kSecondsPerDay;
}

// The messages of User from From on that go to the month of the message at From: in range and
// before the next month (the messages are in time order).
std::size_t MessagesOfMonth(const TUser& User, std::size_t From, std::int64_t Seconds,
                            const TDateRange& Range) {
  const std::int64_t end = std::min(NextMonthStart(Seconds), kLastXMLTime + 1);
  std::size_t count = 0;
  for (std::size_t i = From; i < User.Count(); ++i) {
    const std::int64_t seconds = RangeSecondsOfWholeSecond(QIPWholeSecond(User.Event(i).Time));
    if (seconds >= end) break;
    if (Range.Contains(seconds)) ++count;
  }
  return count;
}

// The XML form of a QIP text, in a string of its own size (the sections hold every message
// until they are written).
std::string XmlTextOf(std::string_view Text) {
  std::string xml = Text.find_first_of("<>&\"'") == std::string_view::npos ? std::string(Text)
                                                                           : EscapeMarkup(Text);
  MakeWellFormedXMLText(xml);
  return xml;
}

// Puts every message of one contact in range into its month section.
void AddContact(TQipSections& Sections, const TUser& User, const TDateRange& Range,
                TSourceCounts& Counts) {
  TRunState& state = Sections.State;
  const TSection* filling = nullptr;  // the section the message before went to
  for (std::size_t i = 0; i < User.Count(); ++i) {
    const TUserEventView message = User.Event(i);
    const std::int64_t seconds = RangeSecondsOfWholeSecond(QIPWholeSecond(message.Time));
    if (!Range.Contains(seconds)) {
      ++Counts.LeftOut;
      continue;
    }
    if (seconds < 0 || seconds > kLastXMLTime) {
      ++Counts.BadTimes;
      continue;
    }
    if (message.NameRead && !message.Name.empty()) ++Counts.Names;
    const auto time = static_cast<std::uint32_t>(seconds);
    TSection& section = SectionOf(Sections, User.Id(), seconds);
    if (&section != filling) {
      // Room for the month's messages at once, instead of a list that doubles as it grows.
      filling = &section;
      section.Events.Reserve(section.Events.size() + MessagesOfMonth(User, i, seconds, Range));
    }
    if (HoldsMessage(section, time, message.Incoming, message.Text)) {
      ++state.DuplicateCount;
      continue;
    }
    TEvent event;
    event.Incoming = message.Incoming ? 1 : 0;
    event.Time = time;
    event.Text = XmlTextOf(message.Text);
    InsertEvent(section, std::move(event), state);
  }
}

TRunResult Run(const TRunContext& Context) {
  const TRunPaths& Paths = Context.Paths;
  const std::string& target = Paths.TargetDir;
  const std::string subFolder = Paths.OwnerNumber + "/";
  TRunFrame frame(Context, subFolder);
  TRunResult& result = frame.Result();
  TRunReport& report = frame.Report();
  result.OwnerNumber = Paths.OwnerNumber;
  if (Paths.OwnerNumber.empty()) {
    report.Add(TRunText::rtNoOwnerNumber);
    return frame.Rejected();
  }
  if (std::optional<TRunResult> ending = frame.LockTarget(target)) return *ending;
  TTargetBounds bounds(target, report);

  // Read: every source file to its contact.
  TUsers users;
  ReadSourceQIPFiles(users, Paths.SourceDirTXT, report, Context.Charset, &frame.Meter(),
                     TargetInsideSource(Paths.SourceDirTXT, target, report));
  if (frame.Meter().Stopped()) return frame.Stopped();

  // Model: every message into the section of its contact and month, merged with the target's
  // file.
  TQipSections sections;
  sections.Folder = target + subFolder;
  sections.Charset = Context.Charset;
  sections.Report = &report;
  TSourceCounts source;
  frame.Meter().Begin(rpMerging, users.Count());
  for (std::size_t u = 0; u < users.Count(); ++u) {
    if (!frame.Meter().Next(u)) break;
    TUser& user = users[u];
    if (!user.FileName.empty()) {
      // XML history names every file by its contact's number.
      if (user.Count() > 0)
        report.Add(TRunText::rtFileWithoutContactNumber,
                   {Paths.SourceDirTXT + user.FileName, CountText(user.Count())});
      source.Unnumbered += static_cast<std::uint32_t>(user.Count());
      user.ClearEvents();
      continue;
    }
    const std::uint32_t badTimes = source.BadTimes;
    AddContact(sections, user, Context.DateRange, source);
    // The sections hold the messages now: the contact's memory goes to the sections that follow.
    user.ClearEvents();
    if (source.BadTimes > badTimes)
      report.Add(TRunText::rtTimesNotHeldByXML,
                 {CountText(source.BadTimes - badTimes), QIPFileName(Paths.SourceDirTXT, user)});
  }
  frame.Meter().End();
  TRunState& state = sections.State;
  if (frame.Meter().Stopped()) return frame.Stopped();
  ReportLeftOutByRange(report, source.LeftOut);
  if (source.Names > 0) report.Add(TRunText::rtNamesNotHeldByXML, {CountText(source.Names)});
  report.Add(TRunText::rtFilesReaded, {CountText(state.ReadFileCount), sections.Folder});
  ReportMergedCounts(report, state.DuplicateCount, state.AddedCount, 0);

  // Write: the changed sections (not through an owner folder that leads out of the target).
  if (!frame.IsPreview() && bounds.Holds(sections.Folder))
    frame.RemoveStaleTemporaries(sections.Folder);
  TBlockedFolders blocked(target, report);
  TWriteTally tally;
  WriteChangedSections(state, sections.Folder, false, report, &tally, frame.Preview(),
                       &frame.Meter(), &blocked);
  blocked.Report();
  ReportFailedWrites(report, tally.Failed);
  result.ReadFileCount = state.ReadFileCount;
  // What reached the disk; a preview counts what it would add.
  result.AddedCount = frame.IsPreview() ? state.AddedCount : tally.Added;
  result.DuplicateCount = state.DuplicateCount;
  result.FailedWriteCount = tally.Failed;
  result.LeftOutByRangeCount = source.LeftOut;
  result.UnfitMessageCount = source.BadTimes + source.Unnumbered;
  result.StrippedMessageCount = source.Names;
  return frame.Done(tally, 0);
}

}  // namespace

TRunResult ConvertQipToXml(const TRunContext& Context) {
  return RunJournaled(Context, Context.Paths.TargetDir, [&Context] { return Run(Context); });
}

}  // namespace parlovex
