// Writing, reading and pruning the run journal of a target folder.
#include "history/runs/uRunJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "framework/core/uFileReport.h"
#include "framework/core/uHash64.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

// A file whose first complete line differs from this is not read as a journal.
constexpr std::string_view kJournalHeader = "parlovex-run-journal\t1";
constexpr std::string_view kJournalFile = "journal";

// Whole Unix seconds, the unit of the start, end and undone fields.
std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A folder as an absolute path without links, ending with "/".
std::string RealFolderOf(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(folder, error);
  // When the path cannot be resolved, the folder as given is used. Relative's second prefix test
  // then repeats its first.
  if (error) return WithSlash(folder);
  return WithSlash(path.string());
}

// Names may hold any byte but "/" and NUL: tabs, line ends and backslashes are escaped.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Backslashes are doubled so that Unescaped can tell an escaped tab from a name that really
  // holds a backslash followed by "t". Escaping tabs and line ends keeps Fields and the line split
  // exact.
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end is copied as it is, not read as an escape.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    // Any other escaped character stands for itself, so a doubled backslash gives one backslash.
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // Every tab splits the line and empty fields are kept: "a\t\tb" gives "a", "", "b". A line
    // without tabs gives one field, so f[0] always exists.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// True only when the whole text is a number that fits T. "12x", "" and overflowing text fail. The
// calling code then leaves the field at its previous value.
template <typename T>
bool Number(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The ids of the run folders below a journal's runs folder, oldest first.
std::vector<std::uint32_t> RunIds(const std::string& runsFolder) {
  std::vector<std::uint32_t> ids;
  DIR* dir = ::opendir(runsFolder.c_str());
  if (!dir) return ids;
  while (const dirent* entry = ::readdir(dir)) {
    std::uint32_t id = 0;
    const std::string_view name(entry->d_name);
    // Names starting with '0' are skipped, and so are ".", ".." and anything not a plain uint32.
    // Run ids therefore start at 1.
    if (!name.empty() && name[0] != '0' && Number(name, id)) ids.push_back(id);
  }
  ::closedir(dir);
  // Sorted as numbers so that run 10 follows run 9. Directory order gives no such guarantee.
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool WriteLine(int handle, const std::string& line) {
  std::size_t done = 0;
  // A write may take only part of the line. The loop goes on from where it stopped and retries on
  // EINTR.
  while (done < line.size()) {
    const ssize_t n = ::write(handle, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AppendLine(const std::string& fileName, const std::string& line) {
  // There is no O_CREAT here, so appending to a run whose journal file is gone fails instead of
  // creating a file without a header.
  const int handle = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (handle < 0) return false;
  const bool written = WriteLine(handle, line);
  // The file is closed even after a failed write. The result is true only when both the write and
  // the close succeeded.
  return ::close(handle) == 0 && written;
}

// A copy of a file that keeps its permissions and times: where a hard link cannot be made.
bool CopyKept(const std::string& from, const std::string& to, int& error) {
  std::error_code code;
  std::filesystem::copy_file(from, to, code);
  if (!code) {
    struct stat info {};
    if (::stat(from.c_str(), &info) == 0) {
      // Access and modification times are copied from the old file. A failure here is ignored and
      // the copy still counts.
      const timespec times[2] = {info.st_atim, info.st_mtim};
      ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return true;
  }
  // The error goes back to the caller for its warning, and any partial copy is removed.
  error = code.value();
  ::unlink(to.c_str());
  return false;
}

// The five counts in the order ReadJournalRun reads them back as fields 3 to 7 of the end line.
std::string CountsText(const TJournalCounts& c) {
  return std::to_string(c.Added) + "\t" + std::to_string(c.Duplicates) + "\t" +
         std::to_string(c.Written) + "\t" + std::to_string(c.Created) + "\t" +
         std::to_string(c.Failed);
}

}  // namespace

std::string_view JournalEndName(TJournalEnd End) {
  switch (End) {
    case TJournalEnd::jeFinished:
      return "finished";
    case TJournalEnd::jeStopped:
      return "stopped";
    case TJournalEnd::jeFailed:
      return "failed";
    default:
      return "unfinished";
  }
}

// ---- Reading -------------------------------------------------------------------------------

std::optional<TJournalRun> ReadJournalRun(const std::string& RunFolder, std::uint32_t Id) {
  TJournalRun run;
  run.Id = Id;
  run.Folder = WithSlash(RunFolder);
  const std::string fileName = run.Folder + std::string(kJournalFile);
  std::string text;
  {
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return std::nullopt;
    // The whole file is read in 64 KiB chunks, and interrupted reads are retried. A read error
    // stops reading with what was read so far.
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(handle, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(handle);
  }
  std::size_t start = 0;
  bool headerSeen = false;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // A line without its end was cut by a kill while it was written: it did not happen.
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!headerSeen) {
      if (line != kJournalHeader) return std::nullopt;
      headerSeen = true;
      continue;
    }
    // A line with an unknown key or the wrong number of fields is skipped, so one bad line does
    // not drop the run.
    const std::vector<std::string_view> f = Fields(line);
    const std::string_view key = f[0];
    if (key == "command" && f.size() == 2) {
      run.Command = Unescaped(f[1]);
    } else if (key == "start" && f.size() == 2) {
      Number(f[1], run.Started);
    } else if ((key == "create" || key == "unkept") && f.size() == 3) {
      TJournalEntry entry;
      entry.Kind = key == "create" ? TJournalEntryKind::jkCreated : TJournalEntryKind::jkUnkept;
      entry.Hash = Hash64FromText(f[1]);
      entry.Path = Unescaped(f[2]);
      run.Entries.push_back(std::move(entry));
    } else if (key == "replace" && f.size() == 4) {
      TJournalEntry entry;
      entry.Kind = TJournalEntryKind::jkReplaced;
      entry.Hash = Hash64FromText(f[1]);
      entry.Kept = Unescaped(f[2]);
      entry.Path = Unescaped(f[3]);
      run.Entries.push_back(std::move(entry));
    } else if (key == "folder" && f.size() == 2) {
      TJournalEntry entry;
      entry.Kind = TJournalEntryKind::jkFolder;
      entry.Path = Unescaped(f[1]);
      run.Entries.push_back(std::move(entry));
    } else if (key == "end" && f.size() == 8) {
      // Any state other than "finished" or "stopped" reads as failed, including the "failed" line
      // the destructor writes.
      run.End = f[1] == "finished"  ? TJournalEnd::jeFinished
                : f[1] == "stopped" ? TJournalEnd::jeStopped
                                    : TJournalEnd::jeFailed;
      Number(f[2], run.Ended);
      Number(f[3], run.Counts.Added);
      Number(f[4], run.Counts.Duplicates);
      Number(f[5], run.Counts.Written);
      Number(f[6], run.Counts.Created);
      Number(f[7], run.Counts.Failed);
    } else if (key == "undone" && f.size() == 2) {
      Number(f[1], run.Undone);
    }
  }
  // An empty file, or one without a single complete line, has no header and is not a run.
  if (!headerSeen) return std::nullopt;
  // The space the run holds: its kept files and the journal itself.
  DIR* dir = ::opendir(run.Folder.c_str());
  if (dir) {
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info {};
      // Only regular files are counted, and links are not followed. The figure is blocks times
      // 512, so it is the space allocated on disk rather than the file sizes.
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode))
        run.KeptBytes += static_cast<std::uint64_t>(info.st_blocks) * 512;
    }
    ::closedir(dir);
  }
  return run;
}

std::vector<TJournalRun> ReadJournalRuns(const std::string& Target) {
  std::vector<TJournalRun> runs;
  const std::string runsFolder = WithSlash(Target) + std::string(kJournalRunsFolder);
  // Runs whose journal cannot be read are left out, and the rest keep ascending id order.
  for (const std::uint32_t id : RunIds(runsFolder)) {
    std::optional<TJournalRun> run = ReadJournalRun(runsFolder + std::to_string(id) + "/", id);
    if (run) runs.push_back(std::move(*run));
  }
  return runs;
}

bool MarkJournalUndone(const TJournalRun& Run) {
  // Because AppendLine does not create the file, a run whose journal file is gone makes this
  // return false.
  return AppendLine(Run.Folder + std::string(kJournalFile),
                    "undone\t" + std::to_string(NowSeconds()) + "\n");
}

// ---- Writing -------------------------------------------------------------------------------

TRunJournal::TRunJournal(std::string Target, std::string Command, std::uint32_t KeepRuns)
    : FTarget(WithSlash(std::move(Target))),
      FRealTarget(RealFolderOf(FTarget)),
      FCommand(std::move(Command)),
      FKeepRuns(std::clamp<std::uint32_t>(KeepRuns, 1, kMaxKeepRuns)),
      FStarted(NowSeconds()) {}

TRunJournal::~TRunJournal() {
  // A journal that was started but has no end line is closed as "failed" with zero counts.
  if (FHandle >= 0 && !FEnded) End("failed", {});
  if (FHandle >= 0) ::close(FHandle);
}

std::optional<std::string> TRunJournal::Relative(const std::string& path) const {
  std::string rest;
  // The target as given is tried first, then its resolved form, so paths built either way map to
  // the same relative name.
  if (path.starts_with(FTarget))
    rest = path.substr(FTarget.size());
  else if (path.starts_with(FRealTarget))
    rest = path.substr(FRealTarget.size());
  else
    return std::nullopt;
  // The target itself and everything in the journal's folder are left out. For example,
  // ".parlovex" becomes ".parlovex/" here, so the journal never records its own files.
  if (rest.empty() || rest.starts_with(kJournalFolderName) || WithSlash(rest) == kJournalFolderName)
    return std::nullopt;
  return rest;
}

bool TRunJournal::Start() {
  // Calling this again is harmless. After a failure, FFailed stops later placements from retrying
  // and warning again.
  if (FHandle >= 0) return true;
  if (FFailed) return false;
  const std::string runsFolder = FTarget + std::string(kJournalRunsFolder);
  std::error_code error;
  std::filesystem::create_directories(runsFolder, error);
  int code = error.value();
  if (!code) {
    // The oldest runs go, so that with this one the target keeps FKeepRuns.
    std::vector<std::uint32_t> ids = RunIds(runsFolder);
    // FKeepRuns is at least 1 after the clamp, so keep cannot underflow. With FKeepRuns 20 and 25
    // old runs, i goes from 0 to 5, which removes 6 and leaves 19; this run makes 20. Removal
    // errors are not reported.
    const std::size_t keep = FKeepRuns - 1;
    for (std::size_t i = 0; i + keep < ids.size(); ++i)
      std::filesystem::remove_all(runsFolder + std::to_string(ids[i]), error);
    // The new id follows the highest existing one. A folder that already exists moves on to the
    // next id, and any other mkdir error ends the attempt.
    std::uint32_t id = ids.empty() ? 1 : ids.back() + 1;
    for (;; ++id) {
      FRunFolder = runsFolder + std::to_string(id) + "/";
      if (::mkdir(FRunFolder.c_str(), 0700) == 0) break;
      if (errno != EEXIST) {
        code = errno;
        break;
      }
    }
    if (!code) {
      // O_EXCL ensures that a journal file already present in the new folder is never reused.
      FHandle = ::open((FRunFolder + std::string(kJournalFile)).c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
      if (FHandle < 0) code = errno;
    }
    if (!code) {
      FId = id;
      // The header, the escaped command and the start time come before any entry line. The kill
      // check in ReadJournalRun relies on every line ending with "\n".
      Append(std::string(kJournalHeader) + "\ncommand\t" + Escaped(FCommand) + "\nstart\t" +
             std::to_string(FStarted) + "\n");
      return true;
    }
  }
  FFailed = true;
  // Reported only once per journal, since FFailed ends further attempts.
  CurrentRunReport().Add(TRunText::rtJournalNotStarted, {FTarget, SystemErrorText(code)});
  return false;
}

void TRunJournal::Append(const std::string& line) {
  // Without a handle, nothing is written and no error is kept.
  if (FHandle >= 0) WriteLine(FHandle, line);
}

void TRunJournal::End(std::string_view state, const TJournalCounts& Counts) {
  // Set before writing, so the destructor never adds a second end line.
  FEnded = true;
  Append("end\t" + std::string(state) + "\t" + std::to_string(NowSeconds()) + "\t" +
         CountsText(Counts) + "\n");
}

void TRunJournal::Finish(bool Stopped, const TJournalCounts& Counts) {
  // A journal that never started gets no end line, so a run that wrote nothing leaves no journal.
  if (FHandle < 0 || FEnded) return;
  End(Stopped ? "stopped" : "finished", Counts);
}

void TRunJournal::BeforePlace(const std::string& target) {
  // Each placement resets the pending state that the matching AfterPlace for the same target
  // consumes.
  FPending = Relative(target);
  FPendingKept.clear();
  FPendingUnkept = false;
  // A path outside the target, or a journal that cannot start, leaves nothing pending, so
  // AfterPlace records nothing.
  if (!FPending || !Start()) {
    FPending.reset();
    return;
  }
  // The old file stays reachable through a second name in the run's folder; the rename then
  // only takes the target's name from it.
  const std::string kept = std::to_string(FKeptCount + 1) + ".kept";
  const std::string keptPath = FRunFolder + kept;
  if (::link(target.c_str(), keptPath.c_str()) == 0) {
    FPendingKept = kept;
    ++FKeptCount;
    return;
  }
  int code = errno;
  // With no old file, FPendingKept stays empty and AfterPlace writes a "create" line.
  if (code == ENOENT) return;  // nothing there yet: the file is created
  // These errors mean no hard link can be made here, for example across file systems or past the
  // link limit, so a copy is tried instead.
  if (code == EXDEV || code == EPERM || code == EMLINK || code == ENOTSUP || code == EOPNOTSUPP) {
    if (CopyKept(target, keptPath, code)) {
      FPendingKept = kept;
      ++FKeptCount;
      return;
    }
  }
  // Any other error, or a failed copy, makes the entry "unkept": the file is replaced without a
  // copy of its old content.
  FPendingUnkept = true;
  CurrentRunReport().Add(TRunText::rtJournalNotKept, {target, SystemErrorText(code)});
}

void TRunJournal::AfterPlace(const std::string& target, bool placed,
                             std::optional<std::uint64_t> hash) {
  if (!FPending) return;
  const std::string relative = std::move(*FPending);
  FPending.reset();
  // When the placement did not happen, the kept file is removed and its number is taken back, so
  // the next kept file reuses it.
  if (!placed) {
    if (!FPendingKept.empty()) {
      ::unlink((FRunFolder + FPendingKept).c_str());
      --FKeptCount;
    }
    return;
  }
  // Without a given hash, the placed file is read. If that yields nothing too, "-" marks the
  // missing checksum.
  if (!hash) hash = FileHash64(target);
  const std::string hashText = hash ? Hash64Text(*hash) : std::string("-");
  if (!FPendingKept.empty())
    Append("replace\t" + hashText + "\t" + Escaped(FPendingKept) + "\t" + Escaped(relative) + "\n");
  else
    Append(std::string(FPendingUnkept ? "unkept\t" : "create\t") + hashText + "\t" +
           Escaped(relative) + "\n");
}

void TRunJournal::FolderCreated(const std::string& folder) {
  const std::optional<std::string> relative = Relative(folder);
  // A created folder can be what starts the journal, just as a placed file can.
  if (!relative || !Start()) return;
  // Folders are written with a trailing "/", which tells them apart from files in the entries.
  Append("folder\t" + Escaped(WithSlash(*relative)) + "\n");
}

}  // namespace parlovex
