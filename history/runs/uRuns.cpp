// The four runs: table to XML or QIP, XML merge and QIP merge, each with its own context.
#include "history/runs/uRuns.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/core/uEscape.h"
#include "framework/core/uFiles.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/core/uWriteObserver.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRowMessageCap.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/models/uRunTexts.h"
#include "history/models/uSection.h"
#include "history/models/uShiftedCopies.h"
#include "history/models/uTargetBounds.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/readers/uContacts.h"
#include "history/readers/uDBF.h"
#include "history/readers/uDBFRow.h"
#include "history/readers/uSectionReader.h"
#include "history/runs/uRunJournal.h"
#include "history/runs/uRunLock.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uQIPFiles.h"
#include "history/writers/uSectionWriter.h"

namespace parlovex {

namespace {

// The version of sections the table conversion creates (0x00140020).
constexpr std::uint32_t kNewSectionVersion = 1310752;

// Columns the rows are decoded from; a table lacking one of them is not converted.
constexpr std::array<std::string_view, 8> kNeededColumns{"ID",    "USERID", "SUBJECT", "FOLDERID",
                                                         "EXTID", "TIME",   "ALL",     "ALL2"};

std::string Count(std::uint64_t value) {
  return Int64ToText(static_cast<std::int64_t>(value), 0, nkLocale);
}

// Runs a run's clean-up when it goes out of scope, also when an error leaves the run.
template <typename F>
class TCleanup {
 public:
  explicit TCleanup(F f) : FAction(std::move(f)) {}
  ~TCleanup() { FAction(); }
  TCleanup(const TCleanup&) = delete;
  TCleanup& operator=(const TCleanup&) = delete;

 private:
  F FAction;
};

// The table's file name without folder and extension, less a leading "Messages", as ICQ names
// it, or "MESSAGES", as a copy from an old FAT disk names it.
std::string TableSubName(std::string_view DBFSource) {
  std::string name = RemoveFileExt(DBFSource.substr(DBFSource.rfind('/') + 1));
  if (name.starts_with("Messages") || name.starts_with("MESSAGES")) name.erase(0, 8);
  return name;
}

// Reports every column the rows need but the table lacks; true when none is missing.
bool HasNeededColumns(const TDBF& Table, const std::string& DBFSource) {
  bool complete = true;
  for (const std::string_view name : kNeededColumns) {
    if (Table.FindColumn(name)) continue;
    AddRunMessage(kMsgColumnNotFound, {std::string(name), DBFSource}, mlError);
    complete = false;
  }
  return complete;
}

// The code page of the run's ANSI text: the one the context gives, unless the rows that hold
// their text twice show another one and the user chose none. Disagreement is reported once.
TCharset TableCharset(const TDBF& Table, const TRunContext& Context) {
  const TCodePageCheck check = CheckCodePage(Table, FindRowColumns(Table));
  if (check.Agrees(Context.Charset)) return Context.Charset;
  const std::optional<TCharset> found = check.Best();
  if (!found) return Context.Charset;
  const std::string foundName(CharsetName(*found));
  if (Context.CharsetChosen) {
    AddRunMessage(kMsgTableCodePageDiffers,
                  {foundName, std::string(CharsetName(Context.Charset)), Count(check.AnsiOnly)},
                  mlWarning);
    return Context.Charset;
  }
  AddRunMessage(kMsgTableCodePageFound, {foundName}, mlInformation);
  return *found;
}

// Reads the table before anything is created or locked. A file that is no message table, or
// that does not load whole, is reported and not converted: what is missing would look like
// messages without text, or like no messages at all. Returns the code page of the run's ANSI
// text, nothing when the table is not converted.
std::optional<TCharset> LoadRunTable(const TRunContext& Context, TDBF& Table) {
  const std::string& source = Context.Paths.DBFSource;
  AddRunMessage(kMsgReading, {source}, mlInformation);
  const TTableFileCheck check = CheckTableFile(source);
  switch (check.Kind) {
    case tkNotATable:
      AddRunMessage(kMsgNotATable, {source}, mlError);
      return std::nullopt;
    case tkMemoMissing:
      AddRunMessage(kMsgMemoFileNotFound, {check.MemoFileName}, mlError);
      return std::nullopt;
    case tkNoData:
      // Rows of nothing but their deletion mark would give a warning each and no message.
      AddRunMessage(kMsgTableWithoutColumns, {source}, mlError);
      return std::nullopt;
    case tkTable: {
      const std::vector<std::string> missing = MissingTableColumns(check.ColumnNames);
      for (const std::string& name : missing)
        AddRunMessage(kMsgColumnNotFound, {name, source}, mlError);
      if (!missing.empty()) return std::nullopt;
      break;
    }
    case tkUnreadable:
      // The load reports it through the file layer.
      break;
  }
  Table.SetCharset(Context.Charset);
  if (!Table.LoadFromFile(source)) return std::nullopt;
  AddRunMessage(kMsgReadedMessages, {Count(static_cast<std::uint64_t>(Table.Count()))},
                mlInformation);
  // The file may have changed since it was checked.
  if (!HasNeededColumns(Table, source)) return std::nullopt;
  const TCharset charset = TableCharset(Table, Context);
  Table.SetCharset(charset);
  return charset;
}

std::uint64_t ShiftKey(const TSection& Section, const TEvent& Event) {
  return TShiftedCopies::Key(std::to_string(Section.UID), Event.Incoming != 0, Event.Text);
}

// The messages a target file held before the run, for telling moved copies among the added.
void NoteHeldEvents(TShiftedCopies& Shifted, const TSection& Section) {
  for (const TEvent& event : Section.Events)
    Shifted.AddExisting(ShiftKey(Section, event), event.Time);
}

struct TTablePathResult {
  std::string BaseFolder;
  std::uint32_t DuplicatesInTable = 0;
  std::uint32_t BadMemoRows = 0;
  std::uint32_t BadTimeRows = 0;
  // The added messages against those the target files held (XML conversion).
  TShiftedCopies Shifted;
};

// Hands every live row of the loaded table to the XML sections (Users == nullptr) or to the
// contact registry.
TTablePathResult RunTablePath(const TRunPaths& Paths, const TDBF& Table, TCharset Charset,
                              TRunState& State, TUsers* Users, TParserMessages& Messages,
                              const TTimeZone* Zone, TRunMeter& Meter) {
  TTablePathResult result;
  result.BaseFolder =
      Users ? Paths.TargetDirTXT : Paths.TargetDir + TableSubName(Paths.DBFSource) + "/";
  const TRowColumns columns = FindRowColumns(Table);
  // Summed up when the rows are through, also when the run stops among them.
  TRowMessageCap cap;
  Meter.Begin(rpReadingTable, static_cast<std::uint64_t>(std::max<std::int64_t>(Table.Count(), 0)));
  for (int r = 0; r < Table.Count(); ++r) {
    if (!Meter.Next(static_cast<std::uint64_t>(r))) return result;
    // The text of such a row is lost in this memo file; a blank message in its place would
    // stay beside the real one for good once the right memo file is back.
    if (Table.Rows[static_cast<std::size_t>(r)] && Table.HasBadMemo(r)) {
      ++result.BadMemoRows;
      continue;
    }
    std::optional<TRowResult> row = DecodeRow(Table, columns, r, Messages, &cap);
    if (!row) continue;
    // Written at some made-up time, the message would stay there for good, beside the right one
    // once the time is mended.
    if (!row->HasTime) {
      ++result.BadTimeRows;
      continue;
    }
    if (Users) {
      TUserEvent event;
      event.Incoming = row->Event.Incoming != 0;
      event.Time = row->DateValue + row->TimeValue;
      event.Text = PlainFromXMLText(std::move(row->Event.Text));
      if (!AddUserEvent(*Users, std::move(event), row->UID)) ++result.DuplicatesInTable;
      continue;
    }
    // A reading of a known zone becomes real Unix time; the month file stays the reading's. The
    // zone is asked at the reading's own date: before 1970 its 32-bit form would name a time
    // after 2038.
    if (Zone && row->Event.Time != 0)
      row->Event.Time =
          static_cast<std::uint32_t>(static_cast<std::uint64_t>(Zone->ToUnixTime(row->Reading)));
    const auto year = static_cast<std::uint8_t>(row->Year % 100);
    const auto month = static_cast<std::uint8_t>(row->Month);
    TSection* section = State.FindSection(row->UID, year, month);
    if (!section) {
      TSection fresh;
      fresh.UID = row->UID;
      fresh.Year = year;
      fresh.Month = month;
      fresh.Version = kNewSectionVersion;
      section = &State.AddSection(std::move(fresh));
      const std::string path = result.BaseFolder + SectionFileName(*section);
      if (WriteStaysInTarget(path) && FileExists(path)) {
        section->ReadFailed = !ReadSectionXML(path, *section, Charset);
        ++State.ReadFileCount;
        NoteHeldEvents(result.Shifted, *section);
      }
    }
    const std::uint64_t key = ShiftKey(*section, row->Event);
    const std::int64_t time = row->Event.Time;
    if (InsertEvent(*section, std::move(row->Event), State)) result.Shifted.AddNew(key, time);
  }
  cap.Finish();
  Meter.End();
  return result;
}

// A folder as an absolute path without links, ending with "/".
std::string RealFolder(const std::string& Folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(Folder, error);
  if (error) path = std::filesystem::absolute(Folder, error).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text + "/";
}

// The target's place below the source ("" when it lies elsewhere), reported when there is one: a
// target inside the source would be read as source too, its files copied into themselves one
// level deeper on every run.
std::string TargetInsideSource(const std::string& Source, const std::string& Target) {
  const std::string realSource = RealFolder(Source);
  const std::string realTarget = RealFolder(Target);
  if (realTarget.size() <= realSource.size() || !realTarget.starts_with(realSource)) return {};
  AddRunMessage(kMsgTargetInsideSource, {Target}, mlWarning);
  return realTarget.substr(realSource.size());
}

// Reads a source file of the merge into Source; false (with one warning) when it is no history
// file: its own complaints are dropped then, as a saved web page would give one per tag. A
// history file with something reported in it (an unknown tag, a guessed encoding) is merged
// with its messages, as leaving it out would lose every message it holds; Clean tells whether
// nothing was.
bool ReadSourceSection(const std::string& FileName, TCharset Charset, TSection& Source,
                       bool& Clean) {
  TRunMessageHold hold;
  Clean = ReadSectionXML(FileName, Source, Charset);
  if (Clean || Source.HasRoot) return true;
  hold.Discard();
  AddRunMessage(kMsgNotReadAsHistory, {FileName}, mlWarning);
  return false;
}

// Merges every month file below XMLSource into the file of the same name below TargetDir, copying
// the files the target lacks; copies that failed, or that Blocked keeps out, are added to
// Failed. Other XML files are left out with a warning each.
void RunMergePath(const TRunPaths& Paths, TCharset Charset, TRunState& State,
                  const TWritePlanSink* Preview, std::uint32_t& Failed, TRunMeter& Meter,
                  TBlockedFolders& Blocked) {
  State.CopiedFileCount = 0;
  TFileNames names;
  const std::array<std::string, 1> extensions{"xml"};
  ListFolderFiles(names, Paths.XMLSource, {.Recursive = true, .Extensions = extensions});
  const std::string inside = TargetInsideSource(Paths.XMLSource, Paths.TargetDir);
  Meter.Begin(rpMerging, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!Meter.Next(i)) return;
    const std::string& name = names[i];
    if (!inside.empty() && name.starts_with(inside)) continue;
    const std::string sourcePath = Paths.XMLSource + name;
    // Copies, backups and other XML files kept beside the history are no month of it.
    if (!IsSectionFileName(name)) {
      AddRunMessage(kMsgNotNamedAsMonthFile, {sourcePath}, mlWarning);
      continue;
    }
    TSection source;
    source.FileName = name;
    bool clean = false;
    if (!ReadSourceSection(sourcePath, Charset, source, clean)) continue;
    const std::string target = Paths.TargetDir + name;
    if (!WriteStaysInTarget(target)) {
      ++Failed;
      continue;
    }
    if (FileExists(target)) {
      TSection fresh;
      fresh.FileName = name;
      TSection& section = State.AddSection(std::move(fresh));
      section.ReadFailed = !ReadSectionXML(target, section, Charset);
      ++State.ReadFileCount;
      for (TEvent& event : source.Events.Release()) InsertEvent(section, std::move(event), State);
    } else if (!clean || source.ReadOutOfOrder || source.TextMended) {
      // A copy would keep the disorder, the text no XML reader takes or what was guessed; the
      // file is written from its events in time order, as a new month file holding what it adds.
      TSection fresh;
      fresh.FileName = name;
      fresh.Version = source.Version;
      TSection& section = State.AddSection(std::move(fresh));
      section.Events.Reserve(source.Events.size());
      for (TEvent& event : source.Events.Release()) InsertEvent(section, std::move(event), State);
    } else if (Preview) {
      TPlannedWrite planned;
      planned.Kind = TWriteKind::wkCopy;
      planned.FileName = name;
      (*Preview)(planned);
      ++State.CopiedFileCount;
    } else if (Blocked.Blocks(target)) {
      ++Failed;
    } else {
      // Every missing level is created, so that deeper trees are copied too; only files that
      // were really copied are counted.
      CreateFolderPath(target.substr(0, target.rfind('/') + 1));
      if (CopyOneFile(sourcePath, target, true))
        ++State.CopiedFileCount;
      else
        ++Failed;
    }
  }
  Meter.End();
  if (!Preview) AddRunMessage(kMsgFilesCopied, {Count(State.CopiedFileCount)}, mlInformation);
}

}  // namespace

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

namespace {

// Routes the run messages and questions of the calling thread to the run's context while the
// run lasts, and keeps the worst level among them.
class TRunScope {
 public:
  explicit TRunScope(const TRunContext& Context)
      : FMessages(Context.Messages), FQuestions([this, &Context](std::size_t Index) {
          const TMessageLevel Level = MessageAt(Index).MsgType;
          if (Level != mlConfirmation) Note(Level);
          return Context.Questions ? Context.Questions(Index) : Index;
        }) {}

  TMessageLevel WorstLevel() const {
    const TMessageLevel Messages = FMessages.WorstLevel();
    if (Messages == mlNone) return FWorstQuestion;
    if (FWorstQuestion == mlNone) return Messages;
    return std::max(Messages, FWorstQuestion);
  }

 private:
  void Note(TMessageLevel Level) {
    if (Level != mlNone && (FWorstQuestion == mlNone || Level > FWorstQuestion))
      FWorstQuestion = Level;
  }

  TRunMessageScope FMessages;
  TMessageLevel FWorstQuestion = mlNone;
  TThreadDialogHandler FQuestions;
};

// The preview side of a run: hands the planned writes on to the context, named relative to the
// target folder the caller gave, and counts them for the result.
class TPlanCounter {
 public:
  TPlanCounter(const TRunContext& Context, std::string Prefix)
      : FContext(Context), FPrefix(std::move(Prefix)), FSink([this](const TPlannedWrite& Write) {
          ++FPlanned;
          if (Write.Kind != TWriteKind::wkUpdate) ++FPlannedNew;
          if (!FContext.Planned) return;
          TPlannedWrite named = Write;
          named.FileName = FPrefix + named.FileName;
          FContext.Planned(named);
        }) {}

  // The sink refers to this object.
  TPlanCounter(const TPlanCounter&) = delete;
  TPlanCounter& operator=(const TPlanCounter&) = delete;

  // The sink for the writers: nullptr unless the run is a preview.
  const TWritePlanSink* Sink() const { return FContext.DryRun ? &FSink : nullptr; }

  // Fills the file counts of the result from what was written, or planned in a preview.
  void Finish(TRunResult& Result, const TWriteTally& Tally, std::uint32_t Copied) const {
    if (FContext.DryRun) {
      Result.WrittenFileCount = FPlanned;
      Result.NewFileCount = FPlannedNew;
    } else {
      Result.WrittenFileCount = Tally.Written + Copied;
      Result.NewFileCount = Tally.Created + Copied;
    }
  }

 private:
  const TRunContext& FContext;
  std::string FPrefix;
  std::uint32_t FPlanned = 0;
  std::uint32_t FPlannedNew = 0;
  TWritePlanSink FSink;
};

// Reports the files a run could not write, so that its last lines do not read as success.
void ReportFailedWrites(std::uint32_t Failed) {
  if (Failed > 0) AddRunMessage(kMsgFilesNotWritten, {Count(Failed)}, mlError);
}

// The end of a run that was asked to stop: what was written stays, the rest was left as it was.
TRunResult StoppedRun(TRunResult Result, const TRunScope& Scope) {
  AddRunMessage(kMsgRunStopped, mlWarning);
  Result.Stopped = true;
  Result.WorstLevel = Scope.WorstLevel();
  return Result;
}

// The end of a run whose input was reported as none it can convert.
TRunResult RejectedRun(TRunResult Result, const TRunScope& Scope) {
  Result.InputRejected = true;
  Result.WorstLevel = Scope.WorstLevel();
  return Result;
}

// The end of a run that found its target taken and was not to wait.
TRunResult BusyRun(TRunResult Result, const TRunScope& Scope) {
  Result.TargetBusy = true;
  Result.WorstLevel = Scope.WorstLevel();
  return Result;
}

// The end of a run whose target could not be locked (reported): nothing was written.
TRunResult UnlockedRun(TRunResult Result, const TRunScope& Scope) {
  Result.WorstLevel = Scope.WorstLevel();
  return Result;
}

// The run procedure shared by the two table conversions and the XML merge.
TRunResult RunProcedure(int Tag, const TRunContext& Context) {
  const auto runStart = std::chrono::system_clock::now();
  const TRunPaths& Paths = Context.Paths;
  const bool merge = (Tag & 1) != 0;
  const bool toQIP = Tag == kTagDBFToQIP;
  TRunScope scope(Context);
  TRunResult result;
  TParserMessages messages;
  result.OwnerNumber = FileNameNumber(Paths.DBFSource);
  TPlanCounter plan(Context, merge || toQIP ? "" : TableSubName(Paths.DBFSource) + "/");
  const TWritePlanSink* preview = plan.Sink();
  TRunMeter meter(Context.StopRequested, &Context.Progress);
  // The table is checked and read before the target is touched: from a file that is no message
  // table nothing is created.
  TDBF table;
  TCharset charset = Context.Charset;
  if (!merge) {
    const std::optional<TCharset> tableCharset = LoadRunTable(Context, table);
    if (!tableCharset) return RejectedRun(std::move(result), scope);
    charset = *tableCharset;
  }
  TTargetLock lock;
  // A preview writes nothing, not even the lock file.
  switch (Context.DryRun ? rlGoOn
                         : LockRunTarget(lock, toQIP ? Paths.TargetDirTXT : Paths.TargetDir,
                                         Context.WaitForTarget, meter)) {
    case rlGoOn:
      break;
    case rlBusy:
      return BusyRun(std::move(result), scope);
    case rlStopped:
      return StoppedRun(std::move(result), scope);
    case rlFailed:
      return UnlockedRun(std::move(result), scope);
  }
  TTargetBounds bounds(toQIP ? Paths.TargetDirTXT : Paths.TargetDir);
  std::unique_ptr<TUsers> users;
  if (toQIP) {
    users = std::make_unique<TUsers>();
    users->UserName = Paths.UserName;
    std::string contactList = Paths.ContactList;
    if (Context.ContactListAuto) {
      contactList = FindContactList(Paths.DBFSource, result.OwnerNumber);
      if (contactList.empty())
        AddRunMessage(kMsgNoContactListFound, {ContactListFolder(Paths.DBFSource)}, mlWarning);
    }
    ReadContactList(*users, contactList, charset);
  }
  const TQIPTextOptions qipOptions{charset, Context.QIPEncoding};
  TRunState state;
  TCleanup cleanup([&] {
    users.reset();
    FreeSections(state);
  });

  state.Reset();
  TTablePathResult path;
  std::uint32_t failed = 0;
  // Folders that admit no new files, each reported once with the files it kept out.
  TBlockedFolders blocked(toQIP ? Paths.TargetDirTXT : Paths.TargetDir);
  if (merge) {
    path.BaseFolder = Paths.TargetDir;
    if (!preview) RemoveStaleTemporaries(path.BaseFolder, runStart);
    RunMergePath(Paths, Context.Charset, state, preview, failed, meter, blocked);
  } else {
    path = RunTablePath(Paths, table, charset, state, users.get(), messages, Context.TableTimeZone,
                        meter);
    if (path.BadMemoRows > 0)
      AddRunMessage(kMsgRowsWithBadMemo, {Count(path.BadMemoRows)}, mlError);
    if (path.BadTimeRows > 0)
      AddRunMessage(kMsgRowsWithoutTime, {Count(path.BadTimeRows)}, mlError);
  }
  // Stopped before anything was written but the files the XML merge copied (those are whole).
  if (meter.Stopped()) {
    result.CopiedFileCount = state.CopiedFileCount;
    return StoppedRun(std::move(result), scope);
  }

  // The QIP conversion counts against the target files, so these are merged before the summary.
  std::uint32_t added = state.AddedCount;
  std::uint32_t duplicates = state.DuplicateCount;
  std::uint32_t readFiles = state.ReadFileCount;
  std::uint32_t repaired = 0;
  TQIPCounters counters;
  if (toQIP) {
    ReadTargetQIPFiles(*users, Paths.TargetDirTXT, counters, qipOptions, &meter);
    if (meter.Stopped()) return StoppedRun(std::move(result), scope);
    added = counters.AddedCount;
    duplicates = counters.DuplicateCount + path.DuplicatesInTable;
    readFiles = counters.ReadFileCount;
    repaired = counters.RepairedCount;
  }
  AddRunMessage(kMsgFilesReaded, {Count(readFiles), path.BaseFolder}, mlInformation);
  if (duplicates > 0) AddRunMessage(kMsgDuplicatesSkipped, {Count(duplicates)}, mlWarning);
  AddRunMessage(kMsgAddedMessages, {Count(added)}, mlInformation);
  if (repaired > 0) AddRunMessage(kMsgRepairedMessages, {Count(repaired)}, mlInformation);
  if (const auto shifted = path.Shifted.Find())
    AddRunMessage(kMsgShiftedCopies,
                  {Count(shifted->Count), path.BaseFolder, ShiftText(shifted->Offset)}, mlWarning);

  TWriteTally tally;
  // (Not through a table folder that leads out of the target: its files are left alone.)
  if (!merge && !preview && bounds.Holds(path.BaseFolder))
    RemoveStaleTemporaries(path.BaseFolder, runStart);
  if (toQIP)
    tally = WriteQIPFiles(*users, Paths.TargetDirTXT, true, preview, counters.AddedByUser, {},
                          &meter, &blocked);
  else
    WriteChangedSections(state, path.BaseFolder, merge, &tally, preview, &meter, &blocked);
  failed += tally.Failed;
  blocked.Report();
  ReportFailedWrites(failed);
  result.ReadFileCount = readFiles;
  // What reached the disk; a preview counts what it would add.
  result.AddedCount = preview ? added : tally.Added;
  result.DuplicateCount = duplicates;
  result.RepairedCount = repaired;
  result.CopiedFileCount = state.CopiedFileCount;
  plan.Finish(result, tally, state.CopiedFileCount);
  result.FailedWriteCount = failed;
  result.BadMemoRowCount = path.BadMemoRows;
  result.BadTimeRowCount = path.BadTimeRows;
  if (meter.Stopped()) return StoppedRun(std::move(result), scope);
  AddRunMessage(kMsgDone, mlInformation);
  result.WorstLevel = scope.WorstLevel();
  return result;
}

TRunResult MergeQipProcedure(const TRunContext& Context);

// Runs Run with the run journal of Target watching what it places, and ends the journal with
// the run's figures.
template <typename F>
TRunResult Journaled(const TRunContext& Context, const std::string& Target, F Run) {
  if (!Context.Journal || Context.DryRun) return Run();
  TRunJournal journal(Target, Context.JournalCommand, Context.KeepRuns);
  TWriteObserverScope observe(&journal);
  TRunResult result = Run();
  journal.Finish(result.Stopped, {result.AddedCount, result.DuplicateCount, result.WrittenFileCount,
                                  result.NewFileCount, result.FailedWriteCount});
  return result;
}

TRunResult JournaledProcedure(int Tag, const TRunContext& Context) {
  return Journaled(Context,
                   Tag == kTagDBFToQIP ? Context.Paths.TargetDirTXT : Context.Paths.TargetDir,
                   [&] { return RunProcedure(Tag, Context); });
}

}  // namespace

TRunResult ConvertTableToXml(const TRunContext& Context) {
  return JournaledProcedure(kTagDBFToXML, Context);
}

TRunResult ConvertTableToQip(const TRunContext& Context) {
  return JournaledProcedure(kTagDBFToQIP, Context);
}

TRunResult MergeXml(const TRunContext& Context) {
  return JournaledProcedure(kTagMergeXML, Context);
}

TRunResult RunForTag(int Tag, const TRunContext& Context) {
  return JournaledProcedure(Tag, Context);
}

TRunResult MergeQip(const TRunContext& Context) {
  return Journaled(Context, Context.Paths.TargetDirTXT, [&] { return MergeQipProcedure(Context); });
}

namespace {

TRunResult MergeQipProcedure(const TRunContext& Context) {
  const auto runStart = std::chrono::system_clock::now();
  const TRunPaths& Paths = Context.Paths;
  TRunScope scope(Context);
  TPlanCounter plan(Context, "");
  TRunResult result;
  TRunMeter meter(Context.StopRequested, &Context.Progress);
  TTargetLock lock;
  // A preview writes nothing, not even the lock file.
  switch (Context.DryRun ? rlGoOn
                         : LockRunTarget(lock, Paths.TargetDirTXT, Context.WaitForTarget, meter)) {
    case rlGoOn:
      break;
    case rlBusy:
      return BusyRun(std::move(result), scope);
    case rlStopped:
      return StoppedRun(std::move(result), scope);
    case rlFailed:
      return UnlockedRun(std::move(result), scope);
  }
  TTargetBounds bounds(Paths.TargetDirTXT);
  auto users = std::make_unique<TUsers>();
  users->UserName = Paths.UserName;
  TCleanup cleanup([&] { users.reset(); });
  ReadContactList(*users, Paths.ContactList, Context.Charset);
  ReadSourceQIPFiles(*users, Paths.SourceDirTXT, Context.Charset, &meter,
                     TargetInsideSource(Paths.SourceDirTXT, Paths.TargetDirTXT));
  if (meter.Stopped()) return StoppedRun(std::move(result), scope);
  // The target files are merged in before writing, as the QIP conversion does, so that the run
  // can tell what it added; the files written are the same as merging each on its own.
  TQIPCounters counters;
  ReadTargetQIPFiles(*users, Paths.TargetDirTXT, counters, {Context.Charset, Context.QIPEncoding},
                     &meter);
  if (meter.Stopped()) return StoppedRun(std::move(result), scope);
  if (counters.DuplicateCount > 0)
    AddRunMessage(kMsgDuplicatesSkipped, {Count(counters.DuplicateCount)}, mlWarning);
  AddRunMessage(kMsgAddedMessages, {Count(counters.AddedCount)}, mlInformation);
  if (counters.RepairedCount > 0)
    AddRunMessage(kMsgRepairedMessages, {Count(counters.RepairedCount)}, mlInformation);
  if (!plan.Sink()) RemoveStaleTemporaries(Paths.TargetDirTXT, runStart);
  TBlockedFolders blocked(Paths.TargetDirTXT);
  const TWriteTally tally = WriteQIPFiles(*users, Paths.TargetDirTXT, true, plan.Sink(),
                                          counters.AddedByUser, {}, &meter, &blocked);
  blocked.Report();
  result.ReadFileCount = counters.ReadFileCount;
  result.AddedCount = plan.Sink() ? counters.AddedCount : tally.Added;
  result.DuplicateCount = counters.DuplicateCount;
  result.RepairedCount = counters.RepairedCount;
  plan.Finish(result, tally, 0);
  result.FailedWriteCount = tally.Failed;
  ReportFailedWrites(result.FailedWriteCount);
  if (meter.Stopped()) return StoppedRun(std::move(result), scope);
  AddRunMessage(kMsgDone, mlInformation);
  result.WorstLevel = scope.WorstLevel();
  return result;
}

}  // namespace

}  // namespace parlovex
