// Merging an XML history tree into another, file by file.
#include "history/runs/uXmlTreeMerge.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/uFileOperations.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uSection.h"
#include "history/models/uTargetBounds.h"
#include "history/readers/uSectionReader.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRunInputs.h"

namespace parlovex {

namespace {

// Reads a source file of the merge into Source; false (with one warning) when it is no history
// file: its own complaints are dropped then, as a saved web page would give one per tag. A
// history file with something reported in it (an unknown tag, a guessed encoding) is merged
// with its messages, as leaving it out would lose every message it holds; Clean tells whether
// nothing was.
bool ReadSourceSection(const std::string& FileName, TCharset Charset, TSection& Source, bool& Clean,
                       TRunReport& Report) {
  TRunMessageHold hold(Report);
  Clean = ReadSectionXML(FileName, Source, Charset, Report);
  if (Clean || Source.HasRoot) return true;
  hold.Discard();
  Report.Add(TRunText::rtNotReadAsHistory, {FileName});
  return false;
}

// Leaves out the events of Section outside Range, counting them in LeftOut.
void KeepInRange(TSection& Section, const TDateRange& Range, std::uint32_t* LeftOut) {
  if (!Range.Limits()) return;
  std::vector<TEvent> events = Section.Events.Release();
  Section.Events.Reserve(events.size());
  for (TEvent& event : events) {
    if (Range.Contains(event.Time))
      Section.Events.Add(std::move(event));
    else if (LeftOut)
      ++*LeftOut;
  }
}

}  // namespace

void MergeXmlTree(const TRunPaths& Paths, TCharset Charset, TRunState& State,
                  const TWritePlanSink* Preview, std::uint32_t& Failed, TRunMeter& Meter,
                  TBlockedFolders& Blocked, TRunReport& Report, const TDateRange& Range,
                  std::uint32_t* LeftOut) {
  State.CopiedFileCount = 0;
  TFileNames names;
  const std::array<std::string, 1> extensions{"xml"};
  ListFolderFiles(names, Paths.XMLSource, {.Recursive = true, .Extensions = extensions});
  const std::string inside = TargetInsideSource(Paths.XMLSource, Paths.TargetDir, Report);
  Meter.Begin(rpMerging, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!Meter.Next(i)) return;
    const std::string& name = names[i];
    if (!inside.empty() && name.starts_with(inside)) continue;
    const std::string sourcePath = Paths.XMLSource + name;
    // Copies, backups and other XML files kept beside the history are no month of it.
    if (!IsSectionFileName(name)) {
      Report.Add(TRunText::rtNotNamedAsMonthFile, {sourcePath});
      continue;
    }
    TSection source;
    source.FileName = name;
    bool clean = false;
    if (!ReadSourceSection(sourcePath, Charset, source, clean, Report)) continue;
    KeepInRange(source, Range, LeftOut);
    const std::string target = Paths.TargetDir + name;
    if (!WriteStaysInTarget(target)) {
      ++Failed;
      continue;
    }
    if (FileExists(target)) {
      TSection fresh;
      fresh.FileName = name;
      TSection& section = State.AddSection(std::move(fresh));
      section.ReadFailed = !ReadSectionXML(target, section, Charset, Report);
      ++State.ReadFileCount;
      for (TEvent& event : source.Events.Release()) InsertEvent(section, std::move(event), State);
    } else if (!clean || source.ReadOutOfOrder || source.TextMended || Range.Limits()) {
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
  if (!Preview) Report.Add(TRunText::rtFilesCopied, {CountText(State.CopiedFileCount)});
}

void ReadXmlTree(const std::string& Source, const std::string& Target, TCharset Charset,
                 TRunMeter& Meter, TRunReport& Report,
                 const std::function<void(const std::string& Name, TSection& Section)>& Take) {
  TFileNames names;
  const std::array<std::string, 1> extensions{"xml"};
  ListFolderFiles(names, Source, {.Recursive = true, .Extensions = extensions});
  const std::string inside = TargetInsideSource(Source, Target, Report);
  Meter.Begin(rpReadingHistoryFiles, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!Meter.Next(i)) return;
    const std::string& name = names[i];
    if (!inside.empty() && name.starts_with(inside)) continue;
    const std::string sourcePath = Source + name;
    if (!IsSectionFileName(name)) {
      Report.Add(TRunText::rtNotNamedAsMonthFile, {sourcePath});
      continue;
    }
    TSection section;
    section.FileName = name;
    bool clean = false;
    if (ReadSourceSection(sourcePath, Charset, section, clean, Report)) Take(name, section);
  }
  Meter.End();
}

}  // namespace parlovex
