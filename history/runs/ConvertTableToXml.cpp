// "Convert Source DBF to Target XML": the rows of an ICQ 2003b table into the month files of XML
// history, read → sections → written.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "framework/core/uParserMsg.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/models/uRunTexts.h"
#include "history/models/uSection.h"
#include "history/models/uShiftedCopies.h"
#include "history/models/uTargetBounds.h"
#include "history/readers/uDBF.h"
#include "history/readers/uSectionReader.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRunTable.h"
#include "history/runs/uRuns.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uSectionWriter.h"

namespace parlovex {

namespace {

// The version of sections the table conversion creates (0x00140020).
constexpr std::uint32_t kNewSectionVersion = 1310752;

std::uint64_t ShiftKey(const TSection& Section, const TEvent& Event) {
  return TShiftedCopies::Key(std::to_string(Section.UID), Event.Incoming != 0, Event.Text);
}

// The messages a target file held before the run, for telling moved copies among the added.
void NoteHeldEvents(TShiftedCopies& Shifted, const TSection& Section) {
  for (const TEvent& event : Section.Events)
    Shifted.AddExisting(ShiftKey(Section, event), event.Time);
}

// The sections the rows go into, read from the target folder (Folder) as the rows reach them.
struct TTableSections {
  std::string Folder;
  TCharset Charset = kDefaultCharset;
  // The zone the rows' times were read in; nullptr = UTC.
  const TTimeZone* Zone = nullptr;
  TRunState State;
  // The added messages against those the target files held.
  TShiftedCopies Shifted;
  TRunReport* Report = nullptr;
};

// Inserts the row into the section of its contact and month, reading that section's target file
// when the row is the first to reach it.
void InsertRow(TTableSections& Sections, TRowResult& Row) {
  TRunState& State = Sections.State;
  // A reading of a known zone becomes real Unix time; the month file stays the reading's. The
  // zone is asked at the reading's own date: before 1970 its 32-bit form would name a time
  // after 2038.
  if (Sections.Zone && Row.Event.Time != 0)
    Row.Event.Time = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(Sections.Zone->ToUnixTime(Row.Reading)));
  const auto year = static_cast<std::uint8_t>(Row.Year % 100);
  const auto month = static_cast<std::uint8_t>(Row.Month);
  TSection* section = State.FindSection(Row.UID, year, month);
  if (!section) {
    TSection fresh;
    fresh.UID = Row.UID;
    fresh.Year = year;
    fresh.Month = month;
    fresh.Version = kNewSectionVersion;
    section = &State.AddSection(std::move(fresh));
    const std::string path = Sections.Folder + SectionFileName(*section);
    if (WriteStaysInTarget(path) && FileExists(path)) {
      section->ReadFailed = !ReadSectionXML(path, *section, Sections.Charset, *Sections.Report);
      ++State.ReadFileCount;
      NoteHeldEvents(Sections.Shifted, *section);
    }
  }
  // A message is told apart as a moved copy only by messages the target held: until a target file
  // held one, the added ones are only counted.
  TShiftedCopies& shifted = Sections.Shifted;
  if (!shifted.HasExisting()) {
    if (InsertEvent(*section, std::move(Row.Event), State)) shifted.CountNew();
    return;
  }
  const std::uint64_t key = ShiftKey(*section, Row.Event);
  const std::int64_t time = Row.Event.Time;
  if (InsertEvent(*section, std::move(Row.Event), State)) shifted.AddNew(key, time);
}

TRunResult Run(const TRunContext& Context) {
  const TRunPaths& Paths = Context.Paths;
  const std::string subFolder = TableSubName(Paths.DBFSource) + "/";
  TRunFrame frame(Context, subFolder);
  TRunResult& result = frame.Result();
  TRunReport& report = frame.Report();
  result.OwnerNumber = FileNameNumber(Paths.DBFSource);

  // Read: the table is checked and read before the target is touched; from a file that is no
  // message table nothing is created.
  TDBF table;
  const std::optional<TCharset> charset = LoadRunTable(Context, table, report);
  if (!charset) return frame.Rejected();
  if (std::optional<TRunResult> ending = frame.LockTarget(Paths.TargetDir)) return *ending;
  TTargetBounds bounds(Paths.TargetDir, report);

  // Model: every row into the section of its contact and month, merged with the target's file.
  TTableSections sections;
  sections.Folder = Paths.TargetDir + subFolder;
  sections.Charset = *charset;
  sections.Zone = Context.TableTimeZone;
  sections.Report = &report;
  TRunState& state = sections.State;
  // Folders that admit no new files, each reported once with the files it kept out.
  TBlockedFolders blocked(Paths.TargetDir, report);
  TParserMessages messages;
  const TDateRange& range = Context.DateRange;
  const TTableRows rows = ReadTableRows(table, messages, frame.Meter(), report,
                                        [&sections, &range, &result](TRowResult& row) {
                                          // The range is of clock readings, as the rows give them
                                          // before a zone is applied.
                                          if (!range.Contains(row.Reading))
                                            ++result.LeftOutByRangeCount;
                                          else
                                            InsertRow(sections, row);
                                        });
  // Rows read from a table that changed under the run would be written as if whole.
  if (rows.ReadFailed) return frame.Rejected();
  ReportUnconvertedRows(report, rows);
  ReportLeftOutByRange(report, result.LeftOutByRangeCount);
  if (frame.Meter().Stopped()) {
    result.CopiedFileCount = state.CopiedFileCount;
    return frame.Stopped();
  }
  report.Add(TRunText::rtFilesReaded, {CountText(state.ReadFileCount), sections.Folder});
  ReportMergedCounts(report, state.DuplicateCount, state.AddedCount, 0);
  if (const auto shifted = sections.Shifted.Find())
    report.Add(TRunText::rtShiftedCopies,
               {CountText(shifted->Count), sections.Folder, ShiftText(shifted->Offset)});

  // Write: the changed sections (not through a table folder that leads out of the target: its
  // files are left alone).
  if (!frame.IsPreview() && bounds.Holds(sections.Folder))
    frame.RemoveStaleTemporaries(sections.Folder);
  TWriteTally tally;
  WriteChangedSections(state, sections.Folder, false, report, &tally, frame.Preview(),
                       &frame.Meter(), &blocked);
  blocked.Report();
  ReportFailedWrites(report, tally.Failed);
  result.ReadFileCount = state.ReadFileCount;
  // What reached the disk; a preview counts what it would add.
  result.AddedCount = frame.IsPreview() ? state.AddedCount : tally.Added;
  result.DuplicateCount = state.DuplicateCount;
  result.CopiedFileCount = state.CopiedFileCount;
  result.FailedWriteCount = tally.Failed;
  result.BadMemoRowCount = rows.BadMemoRows;
  result.BadTimeRowCount = rows.BadTimeRows;
  return frame.Done(tally, state.CopiedFileCount);
}

}  // namespace

TRunResult ConvertTableToXml(const TRunContext& Context) {
  return RunJournaled(Context, Context.Paths.TargetDir, [&Context] { return Run(Context); });
}

}  // namespace parlovex
