// The export run: source read → archive model → files written inside the locked target.
#include "history/export/uExport.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFileSystem.h"
#include "history/export/uExportFormats.h"
#include "history/export/uExportModel.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRunInputs.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

namespace {

constexpr std::array<std::string_view, 3> kFormatNames{"html", "text", "json"};

// One file of the archive: its name relative to the target and how its text is made (into a
// sink, which may take it in pieces).
struct TExportFile {
  std::string Name;
  std::uint32_t Messages = 0;
  std::function<void(TExportSink& Out)> Make;
};

std::vector<TExportFile> PlanFiles(const TExportHistory& History, TExportFormat Format) {
  std::vector<TExportFile> files;
  const std::string_view extension = Format == efJson ? ".json" : ".txt";
  for (const TExportContact& contact : History.Contacts) {
    const auto count = static_cast<std::uint32_t>(contact.Messages.size());
    if (Format != efHtml) {
      files.push_back({contact.Key + std::string(extension), count,
                       [&History, &contact, Format](TExportSink& Out) {
                         if (Format == efJson) {
                           ExportContactJson(History, contact, Out);
                         } else {
                           ExportContactText(History, contact, Out);
                         }
                       }});
      continue;
    }
    auto years = std::make_shared<const std::vector<TExportYear>>(ExportYears(contact));
    for (std::size_t y = 0; y < years->size(); ++y) {
      const TExportYear& year = (*years)[y];
      files.push_back({ExportYearPageName(contact, year.Year),
                       static_cast<std::uint32_t>(year.End - year.Begin),
                       [&History, &contact, years, y](TExportSink& Out) {
                         ExportYearHtml(History, contact, *years, y, Out);
                       }});
    }
  }
  // The index last: a stopped export leaves no index that links to pages not written.
  if (Format == efHtml)
    files.push_back(
        {"index.html", 0, [&History](TExportSink& Out) { Out.Text = ExportIndexHtml(History); }});
  return files;
}

// True when FileName is a file that holds exactly the text File makes, compared piece by piece
// as it is made (the making stops at the first difference).
bool HoldsExportText(const std::string& FileName, const TExportFile& File) {
  if (!FileExists(FileName)) return false;
  TFile file;
  if (!file.Open(FileName, fmReadOnly, kFileFlagSequentialScan)) return false;
  const auto size = static_cast<std::uint64_t>(file.FileSize());
  std::uint64_t offset = 0;
  std::vector<char> block;
  TExportSink out([&](std::string_view piece) {
    // A file shorter than the text is no match; its end is never read past.
    if (offset + piece.size() > size) return false;
    block.resize(piece.size());
    if (!file.BlockRead(block.data(), piece.size()) ||
        std::memcmp(block.data(), piece.data(), piece.size()) != 0)
      return false;
    offset += piece.size();
    return true;
  });
  File.Make(out);
  const bool same = out.Finish() && offset == size;
  file.Close(false, false);
  return same;
}

// Writes the text of File as it is made (UTF-8 without a byte-order mark) through a protected
// rewrite, unless the file holds it already.
void WriteExportFile(const std::string& FileName, const TExportFile& File, TWriteTally& Tally) {
  const bool existed = FileExists(FileName);
  if (existed && HoldsExportText(FileName, File)) {
    ++Tally.Unchanged;
    return;
  }
  TFile file;
  bool written = file.Open(FileName, fmRewrite, kFileFlagSequentialScan | kFileFlagNoBom);
  if (written) {
    TExportSink out(
        [&file](std::string_view piece) { return file.BlockWrite(piece.data(), piece.size()); });
    File.Make(out);
    written = out.Finish();
  }
  if (file.Opened()) written = file.Close(true, !written) && written;
  if (!written) {
    ++Tally.Failed;
    return;
  }
  ++Tally.Written;
  if (!existed) ++Tally.Created;
  Tally.Added += File.Messages;
}

}  // namespace

std::string_view ExportFormatName(TExportFormat Format) {
  return kFormatNames[Format];
}

std::optional<TExportFormat> ExportFormatByName(std::string_view Name) {
  for (std::size_t i = 0; i < kFormatNames.size(); ++i)
    if (SameAsciiNoCase(Name, kFormatNames[i])) return static_cast<TExportFormat>(i);
  return std::nullopt;
}

TRunResult ExportHistory(const TRunContext& Context, const TExportOptions& Options) {
  TRunFrame frame(Context, "");
  TRunResult& result = frame.Result();
  const std::string& target = Options.Target;
  TRunReport& report = frame.Report();

  // Read: the source as what it holds, before the target is touched; from a source without
  // history nothing is created.
  TExportRead read;
  read.Kind = RecogniseExportSource(Options.Source);
  read.Source = Options.Source;
  read.Keep = Options.Keep;
  if (!read.Keep && Context.DateRange.Limits())
    read.Keep = [range = Context.DateRange](std::int64_t Seconds) {
      return range.Contains(Seconds);
    };
  if (read.Kind == ekNone) {
    report.Add(TRunText::rtExportNoHistory, {Options.Source});
    return frame.Rejected();
  }
  report.Add(TRunText::rtExportReading, {Options.Source, std::string(ExportSourceTitle(read.Kind)),
                                         std::string(ExportFormatName(Options.Format)), target});
  // The archive's own files are no source, should the target lie inside the source.
  if (read.Kind != ekTable) read.SkipFolder = TargetInsideSource(Options.Source, target, report);
  TExportHistory history;
  std::uint32_t filesRead = 0;
  if (!ReadExportSource(Context, read, frame.Meter(), report, history, filesRead))
    return frame.Rejected();
  result.ReadFileCount = filesRead;
  result.OwnerNumber = history.Owner;
  if (frame.Meter().Stopped()) return frame.Stopped();
  std::erase_if(history.Contacts, [](const TExportContact& contact) {
    return contact.Messages.empty() && contact.LeftOut > 0;
  });
  std::uint64_t messages = 0;
  for (const TExportContact& contact : history.Contacts) messages += contact.Messages.size();
  report.Add(TRunText::rtExportRead,
             {CountText(messages), CountText(history.Contacts.size()), CountText(filesRead)});
  if (history.Duplicates > 0)
    report.Add(TRunText::rtDuplicatesSkipped, {CountText(history.Duplicates)});
  ReportLeftOutByRange(report, static_cast<std::uint32_t>(history.LeftOut));
  result.LeftOutByRangeCount = static_cast<std::uint32_t>(history.LeftOut);

  // Write: every file of the archive, inside the target only.
  if (std::optional<TRunResult> ending = frame.LockTarget(target)) return *ending;
  TTargetBounds bounds(target, report);
  frame.RemoveStaleTemporaries(target);
  const std::vector<TExportFile> files = PlanFiles(history, Options.Format);
  TWriteTally tally;
  TRunMeter& meter = frame.Meter();
  meter.Begin(rpWritingFiles, files.size());
  std::string madeFolder;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!meter.Next(i)) break;
    const TExportFile& file = files[i];
    const std::string path = target + file.Name;
    if (!WriteStaysInTarget(path)) {
      ++tally.Failed;
      continue;
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (folder != madeFolder && !FolderExists(folder)) CreateFolderPath(folder);
    madeFolder = folder;
    WriteExportFile(path, file, tally);
  }
  if (!meter.Stopped()) {
    meter.End();
    report.Add(TRunText::rtExportWritten,
               {CountText(messages), CountText(tally.Written + tally.Unchanged), target});
  }
  ReportFailedWrites(report, tally.Failed);
  result.AddedCount = static_cast<std::uint32_t>(messages);
  result.DuplicateCount = static_cast<std::uint32_t>(history.Duplicates);
  result.FailedWriteCount = tally.Failed;
  return frame.Done(tally, 0);
}

}  // namespace parlovex
