// The four runs: table to XML or QIP, XML merge and QIP merge, each with its own context.
#include "history/runs/uRuns.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/core/uFiles.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunState.h"
#include "history/models/uSection.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/readers/uContacts.h"
#include "history/readers/uDBF.h"
#include "history/readers/uDBFRow.h"
#include "history/readers/uSectionReader.h"
#include "history/runs/uRunLock.h"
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

// The reverse of the one-pass XML escaping of row texts: QIP files hold plain text.
std::string UnescapeXMLText(std::string_view Text) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
      {{"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#039;", '\''}}};
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size();) {
    // Everything up to the next "&" goes out as it is.
    const std::size_t amp = Text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(Text.substr(i));
      break;
    }
    out.append(Text.substr(i, amp - i));
    i = amp;
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (Text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += Text[i++];
  }
  return out;
}

// The table's file name without folder and extension, less a leading "Messages".
std::string TableSubName(std::string_view DBFSource) {
  std::string name = RemoveFileExt(DBFSource.substr(DBFSource.rfind('/') + 1));
  if (name.starts_with("Messages")) name.erase(0, 8);
  return name;
}

// Reports every column the rows need but the table lacks; true when none is missing.
bool HasNeededColumns(const TDBF& Table, const std::string& DBFSource) {
  bool complete = true;
  for (const std::string_view name : kNeededColumns) {
    if (Table.FindColumn(name)) continue;
    AddRunMessage("Column %1 not found in table %2.", {std::string(name), DBFSource}, mlError);
    complete = false;
  }
  return complete;
}

struct TTablePathResult {
  std::string BaseFolder;
  bool Convertible = true;  // false: the table lacks columns, nothing may be written
  std::uint32_t DuplicatesInTable = 0;
};

// Reads the table and hands every live row to the XML sections (Users == nullptr) or to the
// contact registry.
TTablePathResult RunTablePath(const TRunPaths& Paths, TRunState& State, TUsers* Users,
                              TParserMessages& Messages, TRunMeter& Meter) {
  TTablePathResult result;
  result.BaseFolder =
      Users ? Paths.TargetDirTXT : Paths.TargetDir + TableSubName(Paths.DBFSource) + "/";
  AddRunMessage("Reading %1.", {Paths.DBFSource}, mlInformation);
  TDBF table;
  table.LoadFromFile(Paths.DBFSource);
  AddRunMessage("Readed %1 messages.", {Count(static_cast<std::uint64_t>(table.Count()))},
                mlInformation);
  // A table that did not load at all has been reported by the file layer already.
  if (table.ColumnCount() > 0 && !HasNeededColumns(table, Paths.DBFSource)) {
    result.Convertible = false;
    return result;
  }
  const TRowColumns columns = FindRowColumns(table);
  Meter.Begin(rpReadingTable, static_cast<std::uint64_t>(std::max(table.Count(), 0)));
  for (int r = 0; r < table.Count(); ++r) {
    if (!Meter.Next(static_cast<std::uint64_t>(r))) return result;
    std::optional<TRowResult> row = DecodeRow(table, columns, r, Messages);
    if (!row) continue;
    if (Users) {
      TUserEvent event;
      event.Incoming = row->Event.Incoming != 0;
      event.Time = row->DateValue + row->TimeValue;
      // A text without "&" holds no entity and is taken over as it is.
      if (row->Event.Text.find('&') == std::string::npos) {
        event.Text = std::move(row->Event.Text);
      } else {
        event.Text = UnescapeXMLText(row->Event.Text);
      }
      if (!AddUserEvent(*Users, std::move(event), row->UID)) ++result.DuplicatesInTable;
      continue;
    }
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
      if (FileExists(path)) {
        ReadSectionXML(path, *section);
        ++State.ReadFileCount;
      }
    }
    InsertEvent(*section, std::move(row->Event), State);
  }
  Meter.End();
  return result;
}

// Merges every XML file below XMLSource into the file of the same name below TargetDir, copying
// the files the target lacks.
void RunMergePath(const TRunPaths& Paths, TRunState& State, TRunMeter& Meter) {
  State.CopiedFileCount = 0;
  TFileNames names;
  const std::array<std::string, 1> extensions{"xml"};
  ListFolderFiles(names, Paths.XMLSource, false, true, false, true, extensions);
  Meter.Begin(rpMerging, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!Meter.Next(i)) return;
    const std::string& name = names[i];
    const std::string target = Paths.TargetDir + name;
    if (FileExists(target)) {
      TSection fresh;
      fresh.FileName = name;
      TSection& section = State.AddSection(std::move(fresh));
      ReadSectionXML(target, section);
      ++State.ReadFileCount;
      TSection source;
      source.FileName = name;
      ReadSectionXML(Paths.XMLSource + name, source);
      for (TEvent& event : source.Events.Release()) InsertEvent(section, std::move(event), State);
    } else {
      // Every missing level is created, so that deeper trees are copied too; only files that
      // were really copied are counted.
      CreateFolderPath(target.substr(0, target.rfind('/') + 1));
      if (CopyOneFile(Paths.XMLSource + name, target, true)) ++State.CopiedFileCount;
    }
  }
  Meter.End();
  AddRunMessage("%1 files copied.", {Count(State.CopiedFileCount)}, mlInformation);
}

}  // namespace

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

// The end of a run that was asked to stop: what was written stays, the rest was left as it was.
TRunResult StoppedRun(TRunResult Result, const TRunScope& Scope) {
  AddRunMessage("Run stopped by the user.", mlWarning);
  Result.Stopped = true;
  Result.WorstLevel = Scope.WorstLevel();
  return Result;
}

// The end of a run that found its target taken and was not to wait.
TRunResult BusyRun(TRunResult Result, const TRunScope& Scope) {
  Result.TargetBusy = true;
  Result.WorstLevel = Scope.WorstLevel();
  return Result;
}

// The run procedure shared by the two table conversions and the XML merge.
TRunResult RunProcedure(int Tag, const TRunContext& Context) {
  const TRunPaths& Paths = Context.Paths;
  const bool merge = (Tag & 1) != 0;
  const bool toQIP = Tag == kTagDBFToQIP;
  TRunScope scope(Context);
  TRunResult result;
  TParserMessages messages;
  result.OwnerNumber = FileNameNumber(Paths.DBFSource);
  TRunMeter meter(Context.StopRequested, &Context.Progress);
  TTargetLock lock;
  switch (LockRunTarget(lock, toQIP ? Paths.TargetDirTXT : Paths.TargetDir, Context.WaitForTarget,
                        meter)) {
    case rlGoOn:
      break;
    case rlBusy:
      return BusyRun(std::move(result), scope);
    case rlStopped:
      return StoppedRun(std::move(result), scope);
  }
  std::unique_ptr<TUsers> users;
  if (toQIP) {
    users = std::make_unique<TUsers>();
    users->UserName = Paths.UserName;
    ReadContactList(*users, Paths.ContactList);
  }
  TRunState state;
  TCleanup cleanup([&] {
    users.reset();
    FreeSections(state);
  });

  state.Reset();
  TTablePathResult path;
  if (merge) {
    path.BaseFolder = Paths.TargetDir;
    RunMergePath(Paths, state, meter);
  } else {
    path = RunTablePath(Paths, state, users.get(), messages, meter);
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
  if (toQIP && path.Convertible) {
    TQIPCounters counters;
    ReadTargetQIPFiles(*users, Paths.TargetDirTXT, counters, &meter);
    if (meter.Stopped()) return StoppedRun(std::move(result), scope);
    added = counters.AddedCount;
    duplicates = counters.DuplicateCount + path.DuplicatesInTable;
    readFiles = counters.ReadFileCount;
  }
  AddRunMessage("%1 files readed from %2.", {Count(readFiles), path.BaseFolder}, mlInformation);
  if (duplicates > 0)
    AddRunMessage("%1 duplicate messages skipped", {Count(duplicates)}, mlWarning);
  AddRunMessage("Added %1 messages", {Count(added)}, mlInformation);

  if (path.Convertible) {
    if (toQIP)
      WriteQIPFiles(*users, Paths.TargetDirTXT, true, &meter);
    else
      WriteChangedSections(state, path.BaseFolder, merge, &meter);
  }
  result.ReadFileCount = readFiles;
  result.AddedCount = added;
  result.DuplicateCount = duplicates;
  result.CopiedFileCount = state.CopiedFileCount;
  if (meter.Stopped()) return StoppedRun(std::move(result), scope);
  AddRunMessage("Done\r\n", mlInformation);
  result.WorstLevel = scope.WorstLevel();
  return result;
}

}  // namespace

TRunResult ConvertTableToXml(const TRunContext& Context) {
  return RunProcedure(kTagDBFToXML, Context);
}

TRunResult ConvertTableToQip(const TRunContext& Context) {
  return RunProcedure(kTagDBFToQIP, Context);
}

TRunResult MergeXml(const TRunContext& Context) {
  return RunProcedure(kTagMergeXML, Context);
}

TRunResult RunForTag(int Tag, const TRunContext& Context) {
  return RunProcedure(Tag, Context);
}

TRunResult MergeQip(const TRunContext& Context) {
  const TRunPaths& Paths = Context.Paths;
  TRunScope scope(Context);
  TRunResult result;
  TRunMeter meter(Context.StopRequested, &Context.Progress);
  TTargetLock lock;
  switch (LockRunTarget(lock, Paths.TargetDirTXT, Context.WaitForTarget, meter)) {
    case rlGoOn:
      break;
    case rlBusy:
      return BusyRun(std::move(result), scope);
    case rlStopped:
      return StoppedRun(std::move(result), scope);
  }
  auto users = std::make_unique<TUsers>();
  users->UserName = Paths.UserName;
  TCleanup cleanup([&] { users.reset(); });
  ReadContactList(*users, Paths.ContactList);
  ReadSourceQIPFiles(*users, Paths.SourceDirTXT, &meter);
  if (meter.Stopped()) return StoppedRun(std::move(result), scope);
  WriteQIPFiles(*users, Paths.TargetDirTXT, false, &meter);
  if (meter.Stopped()) return StoppedRun(std::move(result), scope);
  result.WorstLevel = scope.WorstLevel();
  return result;
}

}  // namespace parlovex
