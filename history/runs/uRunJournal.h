// The journal of the runs that wrote into a target folder: what each run created and replaced,
// the replaced files' old content kept by hard link, and the checksums of what it wrote, so
// that a run can be taken back (see uUndo).
//
// Layout below the target folder the user gave: ".parlovex/runs/<id>/journal" (text, one line
// per event, appended as each file is placed) and ".parlovex/runs/<id>/<n>.kept" (the old
// files). The folder is hidden, so no listing of history files and no stale-temporary clean-up
// enters it, and nothing in it carries a history file's extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "framework/core/uWriteObserver.h"

namespace parlovex {

// The journal's folder below a target folder, and the runs' folder below that.
inline constexpr std::string_view kJournalFolderName = ".parlovex/";
inline constexpr std::string_view kJournalRunsFolder = ".parlovex/runs/";
// How many runs a target keeps unless told otherwise (settings key "KeepRuns").
inline constexpr std::uint32_t kDefaultKeepRuns = 20;
inline constexpr std::uint32_t kMaxKeepRuns = 10000;

// The figures a run ends with, as its journal keeps them.
struct TJournalCounts {
  std::uint32_t Added = 0;
  std::uint32_t Duplicates = 0;
  std::uint32_t Written = 0;
  std::uint32_t Created = 0;
  std::uint32_t Failed = 0;
};

enum class TJournalEntryKind {
  jkCreated,   // the file did not exist before
  jkReplaced,  // the old file is kept as Kept
  jkUnkept,    // replaced, but its old content could not be kept: cannot be restored
  jkFolder     // a folder the run created
};

struct TJournalEntry {
  TJournalEntryKind Kind = TJournalEntryKind::jkCreated;
  std::string Path;                   // relative to the target folder; a folder ends with "/"
  std::string Kept;                   // name of the kept old file in the run's folder (jkReplaced)
  std::optional<std::uint64_t> Hash;  // checksum of what the run wrote (files)
};

enum class TJournalEnd {
  jeOpen,      // no end line: the run was killed (or is still going on)
  jeFinished,  // ran to its end
  jeStopped,   // stopped by the user: lists what it finished
  jeFailed     // ended by an error
};

struct TJournalRun {
  std::uint32_t Id = 0;
  std::string Folder;        // the run's folder, ending with "/"
  std::string Command;       // what was run, as the front end put it
  std::int64_t Started = 0;  // Unix seconds
  std::int64_t Ended = 0;    // Unix seconds; 0 while jeOpen
  TJournalEnd End = TJournalEnd::jeOpen;
  TJournalCounts Counts;
  std::vector<TJournalEntry> Entries;  // in the order they happened
  std::int64_t Undone = 0;             // Unix seconds of the undo; 0 = not undone
  std::uint64_t KeptBytes = 0;         // what the journal holds for the run on disk
};

// Every run in Target's journal, oldest first; malformed journals are skipped.
std::vector<TJournalRun> ReadJournalRuns(const std::string& Target);
// One run's journal (RunFolder ends with "/"); nullopt when it cannot be read.
std::optional<TJournalRun> ReadJournalRun(const std::string& RunFolder, std::uint32_t Id);
// Appends the undo mark to a run's journal; false when that failed.
bool MarkJournalUndone(const TJournalRun& Run);
// "finished", "stopped", "failed", "unfinished" (killed, or still going on).
std::string_view JournalEndName(TJournalEnd End);

// The journal of one run, fed by the file layer while installed as the thread's write observer.
// It starts with the first file or folder the run places below Target: older runs beyond
// KeepRuns - 1 are removed then and the run's folder made, so a run that writes nothing leaves
// no journal. A journal that cannot be started or cannot keep a file reports a warning; the run
// goes on.
class TRunJournal final : public TWriteObserver {
 public:
  TRunJournal(std::string Target, std::string Command, std::uint32_t KeepRuns);
  // A journal not finished is marked failed (the run left through an error).
  ~TRunJournal() override;
  TRunJournal(const TRunJournal&) = delete;
  TRunJournal& operator=(const TRunJournal&) = delete;

  // The run's end line.
  void Finish(bool Stopped, const TJournalCounts& Counts);
  // The run's id; 0 while nothing was journaled.
  std::uint32_t Id() const { return FId; }

  void BeforePlace(const std::string& target) override;
  void AfterPlace(const std::string& target, bool placed,
                  std::optional<std::uint64_t> hash) override;
  void FolderCreated(const std::string& folder) override;

 private:
  // The name below the target, or nullopt for a path outside it or inside the journal.
  std::optional<std::string> Relative(const std::string& path) const;
  bool Start();
  void Append(const std::string& line);
  void End(std::string_view state, const TJournalCounts& Counts);

  std::string FTarget;      // ending with "/"
  std::string FRealTarget;  // the same without links
  std::string FCommand;
  std::uint32_t FKeepRuns;
  std::int64_t FStarted;
  bool FFailed = false;  // the journal could not be started: nothing more is tried
  bool FEnded = false;
  std::uint32_t FId = 0;
  std::string FRunFolder;
  int FHandle = -1;
  std::uint32_t FKeptCount = 0;
  // The pending placement: its relative name, and the kept old file (empty: none existed).
  std::optional<std::string> FPending;
  std::string FPendingKept;
  bool FPendingUnkept = false;
};

}  // namespace parlovex
