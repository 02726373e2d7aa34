// Writing of sections as ICQ 5-6.1 XML history files, and the final write of a run's changed
// sections.
#include "history/writers/uSectionWriter.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/core/uEscape.h"
#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uPlacementBatch.h"
#include "framework/core/uTextAhead.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/writers/uWrittenFile.h"

namespace parlovex {

// ---------------------------------------------------------------------------------------------
// Writing

std::string SectionXMLText(const TSection& Section) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string Version(8, '0');
  for (int I = 0; I < 8; ++I) Version[7 - I] = kHex[(Section.Version >> (4 * I)) & 0xF];

  std::size_t Size = 64;
  for (const TEvent& Event : Section.Events) Size += 96 + Event.Text.size() + Event.Data.size();
  std::string Text;
  Text.reserve(Size);
  Text += "<root>\r\n<version>0x";
  Text += Version;
  Text += "</version>\r\n";
  char Number[24];
  for (const TEvent& Event : Section.Events) {
    Text += "<event>\r\n\t<type>";
    Text.append(Number, std::to_chars(Number, Number + sizeof Number, Event.Typ).ptr);
    Text += "</type>\r\n\t<incoming>";
    Text += IncomingNames[Event.Incoming != 0 ? 1 : 0];
    Text += "</incoming>\r\n\t<time>";
    Text.append(Number, std::to_chars(Number, Number + sizeof Number, Event.Time).ptr);
    Text += "</time>\r\n";
    if (!Event.Text.empty()) {
      Text += "\t<text>";
      AppendWellFormedXMLText(Text, Event.Text);
      Text += "\r\n</text>\r\n";
    }
    if (!Event.Data.empty()) {
      Text += "\t<data>";
      AppendWellFormedXMLText(Text, Event.Data);
      Text += "</data>\r\n";
    }
    Text += "</event>\r\n";
  }
  Text += "</root>\r\n";
  return Text;
}

bool WriteSectionXML(std::string_view FileName, const TSection& Section) {
  return WriteTextFile(FileName, SectionXMLText(Section), false, fcUTF8);
}

// ---------------------------------------------------------------------------------------------
// The end of a run

namespace {

// The indexes of the changed sections, whose texts a write builds.
std::vector<std::size_t> ChangedSectionIndexes(const TRunState& State) {
  std::vector<std::size_t> Indexes;
  for (std::size_t Index = 0; Index < State.SectionCount(); ++Index)
    if (State.Section(Index).Changed) Indexes.push_back(Index);
  return Indexes;
}

// The files of the changed sections, built ahead on a second thread while the calling thread
// reads and writes the files: for a write their bytes (TextFileBytes), for a preview the text.
// The builder only reads the sections, which stay as they are while they are written.
TTextAhead SectionTextsAhead(const TRunState& State, bool Bytes) {
  return TTextAhead(ChangedSectionIndexes(State), [&State, Bytes](std::size_t Index) {
    std::string Text = SectionXMLText(State.Section(Index));
    if (!Bytes) return Text;
    std::optional<std::string> File = TextFileBytes(std::move(Text), fcUTF8);
    if (!File) throw std::logic_error("no UTF-8 bytes of a section");
    return std::move(*File);
  });
}

void PreviewChangedSections(const TRunState& State, std::string_view BaseFolder,
                            bool UseStoredNames, const TWritePlanSink& Preview,
                            TWriteTally* Tally) {
  TTextAhead Texts = SectionTextsAhead(State, false);
  for (std::size_t Index = 0; Index < State.SectionCount(); ++Index) {
    const TSection& Section = State.Section(Index);
    if (!Section.Changed) continue;
    TPlannedWrite Planned;
    Planned.FileName = UseStoredNames ? Section.FileName : SectionFileName(Section);
    const std::string Path = std::string(BaseFolder) + Planned.FileName;
    if (!WriteStaysInTarget(Path)) {
      if (Tally) ++Tally->Failed;
      continue;
    }
    // The write leaves a file that already holds the text untouched.
    if (TextFileHolds(Path, Texts.Take(Index), fcUTF8)) continue;
    Planned.Kind = FileExists(Path) ? TWriteKind::wkUpdate : TWriteKind::wkCreate;
    Planned.Added = Section.AddedCount;
    Preview(Planned);
  }
}

bool KeepBackup(const std::string& Path, TRunReport& Report) {
  if (!FileExists(Path)) return true;
  const std::string Backup = BackupFile(Path);
  if (Backup.empty()) return false;
  Report.Add(TRunText::rtReplacingUnreadable, {Path, Backup});
  return true;
}

}  // namespace

std::uint32_t WriteChangedSections(const TRunState& State, std::string_view BaseFolder,
                                   bool UseStoredNames, TRunReport& Report, TWriteTally* Tally,
                                   const TWritePlanSink* Preview, TRunMeter* Meter,
                                   TBlockedFolders* Blocked) {
  if (Preview) {
    PreviewChangedSections(State, BaseFolder, UseStoredNames, *Preview, Tally);
    return 0;
  }
  TRunMeter Silent;
  TRunMeter& Progress = Meter ? *Meter : Silent;
  Progress.Begin(rpWritingFiles, State.SectionCount());
  std::uint32_t Written = 0;
  std::uint32_t Created = 0;
  std::uint32_t Unchanged = 0;
  std::uint32_t Added = 0;
  // Changed sections that should have been written by now: every one when the base folder cannot
  // be made, else those reached before a stop.
  std::uint32_t Due = 0;
  if (!CreateFolder(BaseFolder)) {
    for (const TSection& Section : State.Sections()) Due += Section.Changed ? 1 : 0;
  } else {
    const std::string Base(BaseFolder);
    TBlockedFolders Own(Base, Report);
    TBlockedFolders& Unwritable = Blocked ? *Blocked : Own;
    // Replaced files reach the disk together, with one sync for many (also after a stop: what
    // was written is placed).
    TPlacementBatch Batch;
    const TPlacementBatchScope BatchScope(&Batch);
    // Each folder is made sure of once; many sections share one.
    std::unordered_set<std::string> Folders;
    TTextAhead Files = SectionTextsAhead(State, true);
    for (std::size_t Index = 0; Index < State.SectionCount(); ++Index) {
      const TSection& Section = State.Section(Index);
      if (!Progress.Next(Index)) break;
      if (!Section.Changed) continue;
      ++Due;
      const std::string Path =
          Base + (UseStoredNames ? Section.FileName : SectionFileName(Section));
      // Neither a file nor a missing folder is made through a link leading out of the target.
      if (!WriteStaysInTarget(Path)) continue;
      if (Unwritable.Blocks(Path)) continue;
      const std::size_t Slash = Path.rfind('/');
      if (Slash != std::string::npos) {
        std::string Folder = Path.substr(0, Slash + 1);
        // A merged tree may be deeper than contact/month: every missing level is made.
        if (!Folders.contains(Folder) && CreateFolderPath(Folder))
          Folders.insert(std::move(Folder));
      }
      // A file that did not read as history is kept before it is replaced; when that fails it
      // stays as it is.
      if (Section.ReadFailed && !KeepBackup(Path, Report)) continue;
      // Only files that now hold the section count; a failed write has been reported.
      const std::optional<TFileIdentity> Before = FileIdentityOf(Path);
      const std::size_t Pending = Batch.Size();
      if (WriteTextFileBytes(Path, Files.Take(Index), fcUTF8)) {
        if (Batch.Size() > Pending) {
          // A replacement counts once it is placed.
          Batch.OnLastPlaced([&Written, &Added, SectionAdded = Section.AddedCount](bool Placed) {
            if (!Placed) return;
            ++Written;
            Added += SectionAdded;
          });
          if (Batch.Full()) Batch.Place();
          continue;
        }
        // A file that was not there before is the new one: no second look needed.
        if (Before && !FileWasRewritten(Before, Path)) {
          ++Unchanged;
          continue;
        }
        ++Written;
        if (!Before) ++Created;
        Added += Section.AddedCount;
      }
    }
    // No more files are built while the batch is placed (after a stop, too).
    Files.Stop();
    Batch.Place();
  }
  Progress.End();
  if (Tally) {
    Tally->Written += Written;
    Tally->Created += Created;
    Tally->Failed += Due - Written - Unchanged;
    Tally->Unchanged += Unchanged;
    Tally->Added += Added;
  }
  Report.Add(TRunText::rtWritingXmlFiles,
             {Int64ToText(Written, 0, nkLocale),
              Int64ToText(static_cast<std::int64_t>(State.SectionCount()), 0, nkLocale),
              std::string(BaseFolder)});
  return Written;
}

}  // namespace parlovex
