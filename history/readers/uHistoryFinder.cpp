// The search for old histories: one walk over the search roots, each folder judged by the names
// and first bytes of what it holds.
#include "history/readers/uHistoryFinder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "framework/platform/uAscii.h"
#include "framework/platform/uFileSystem.h"
#include "framework/platform/uMask.h"
#include "history/models/uSection.h"
#include "history/readers/uDBF.h"

namespace parlovex {

namespace {

namespace fs = std::filesystem;

// An empty path becomes "/", and a path that already ends with "/" is returned as it is, so every
// root and folder in this file ends with exactly one added slash.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// An empty name is not all digits, so a folder named "" never counts as an owner's number.
bool AllDigits(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiDigit(c); });
}

// The last part of a folder name that ends with "/".
std::string FolderName(const std::string& folder) {
  // Drops the final slash and keeps what follows the last remaining one: "/a/History/" gives
  // "History"; with no slash left, rfind gives npos and npos + 1 is 0, so the whole name is kept.
  const std::string bare = folder.substr(0, folder.size() - 1);
  return bare.substr(bare.rfind('/') + 1);
}

// "/a/History/" gives "/a/", and "/x/" gives "/"; a folder with no other slash, such as
// "History/", has no parent and gives "".
std::string ParentOf(const std::string& folder) {
  const std::string bare = folder.substr(0, folder.size() - 1);
  const auto slash = bare.rfind('/');
  return slash == std::string::npos ? std::string() : bare.substr(0, slash + 1);
}

// The digits that end a file name less its extension.
std::string TrailingNumber(const std::string& fileName) {
  // With no dot, rfind gives npos and the whole name is the stem: "Messages123456.dbf" gives
  // "123456", while "Messages.dbf" gives "".
  std::string stem = fileName.substr(0, fileName.rfind('.'));
  std::size_t start = stem.size();
  while (start > 0 && IsAsciiDigit(stem[start - 1])) --start;
  return stem.substr(start);
}

// At least one character must stand before the dot, so ".txt" alone does not match; the name's end
// is lowered before the comparison, so the extension must be passed in lower case.
bool HasExtension(const std::string& name, std::string_view extension) {
  return name.size() > extension.size() + 1 && name[name.size() - extension.size() - 1] == '.' &&
         AsciiLower(name.substr(name.size() - extension.size())) == extension;
}

// A QIP history file starts with a line of dashes that ends with the direction of its first
// message.
bool LooksLikeQipHistory(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  char head[40] = {};
  in.read(head, sizeof head);
  // A file shorter than the 40 bytes read is never taken as QIP history.
  if (in.gcount() < static_cast<std::streamsize>(sizeof head)) return false;
  std::size_t start = 0;
  // Only the first byte of the mark is tested; skipping 3 bytes still leaves the 30 dashes within
  // the 40 bytes read (bytes 3 to 32).
  if (static_cast<unsigned char>(head[0]) == 0xEF) start = 3;  // a UTF-8 byte-order mark
  return std::all_of(head + start, head + start + 30, [](char c) { return c == '-'; });
}

// The row count in the header of a dBase table.
std::uint64_t TableRowCount(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() < 8) return 0;
  // Bytes 4 to 7 of the header form a little-endian 32-bit count; a header shorter than 8 bytes
  // gives 0.
  return std::uint64_t{head[4]} | std::uint64_t{head[5]} << 8 | std::uint64_t{head[6]} << 16 |
         std::uint64_t{head[7]} << 24;
}

TFoundHistory Found(THistoryKind kind, const std::string& path, const std::string& owner = {}) {
  TFoundHistory found;
  found.Kind = kind;
  found.Path = path;
  found.Owner = owner;
  return found;
}

struct TFolderEntries {
  std::vector<std::string> Files;    // names
  std::vector<std::string> Folders;  // names, not through links, not hidden
};

// An unreadable folder gives no entries, and an error while listing keeps the names read before
// it; both lists come back sorted byte by byte.
TFolderEntries ListEntries(const std::string& folder) {
  TFolderEntries entries;
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code kindError;
    // symlink_status does not follow a link, so a link to a folder is neither entered nor listed
    // as a folder.
    const fs::file_status own = it->symlink_status(kindError);
    if (kindError) continue;
    if (fs::is_directory(own)) {
      if (!name.starts_with('.')) entries.Folders.push_back(name);
    } else if (fs::is_regular_file(it->status(kindError)) && !kindError) {
      entries.Files.push_back(name);
    }
  }
  std::sort(entries.Files.begin(), entries.Files.end());
  std::sort(entries.Folders.begin(), entries.Folders.end());
  return entries;
}

// Walks each root depth first with its own stack, judging every folder once and collecting finds
// in FResult; FTrees and FTreeOwners let month files from many contact folders add up into one XML
// tree entry.
class TFinder {
 public:
  // FLimits and FProgress are held by reference, so the caller's objects must outlive Run; the
  // time limit starts counting at construction.
  TFinder(const TFindLimits& limits, const std::atomic<bool>* stop, const TFindProgress& progress)
      : FLimits(limits),
        FStop(stop),
        FProgress(progress),
        FDeadline(std::chrono::steady_clock::now() + limits.MaxTime) {}

  TFindResult Run(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
      std::vector<std::pair<std::string, int>> pending{{WithSlash(root), 0}};
      while (!pending.empty()) {
        // The stop flag and the deadline are checked before each folder, so a stopped or timed-out
        // search still returns every find made so far.
        if (FStop != nullptr && FStop->load()) {
          FResult.Stopped = true;
          return std::move(FResult);
        }
        if (std::chrono::steady_clock::now() >= FDeadline) {
          FResult.TimedOut = true;
          return std::move(FResult);
        }
        auto [folder, depth] = std::move(pending.back());
        pending.pop_back();
        // A folder path reached a second time, for example from two overlapping roots, is skipped
        // and not counted.
        if (!FSeen.insert(folder).second) continue;
        ++FResult.FolderCount;
        if (FProgress) FProgress(folder, FResult.FolderCount, FResult.Found.size());
        const TFolderEntries entries = ListEntries(folder);
        Judge(folder, entries);
        // With MaxDepth 9, a folder at depth 9 is still judged, but its sub-folders are not
        // entered.
        if (depth >= FLimits.MaxDepth) continue;
        // Reversed, so that the folders are entered in name order.
        for (auto it = entries.Folders.rbegin(); it != entries.Folders.rend(); ++it)
          pending.emplace_back(folder + *it + "/", depth + 1);
      }
    }
    return std::move(FResult);
  }

 private:
  void Judge(const std::string& folder, const TFolderEntries& entries) {
    // Text files and month files are summed into these two entries and only pushed afterwards, if
    // any file was added.
    TFoundHistory qip = Found(hkQipFolder, folder);
    TFoundHistory months = Found(hkXmlTree, {});
    bool qipChecked = false, qipFiles = false;
    for (const std::string& name : entries.Files) {
      const std::string path = folder + name;
      if (MatchesMask(name, "messages*.dbf")) {
        const TTableFileCheck check = CheckTableFile(path);
        // Only tables that check as tkTable or tkMemoMissing are kept; any other result drops the
        // file silently.
        if (check.Kind != tkTable && check.Kind != tkMemoMissing) continue;
        TFoundHistory table = Found(hkTable, path, TrailingNumber(name));
        table.MessageCount = TableRowCount(path);
        AddFile(table, path);
        FResult.Found.push_back(std::move(table));
      } else if (HasExtension(name, "clb") || HasExtension(name, "cl")) {
        TFoundHistory list = Found(hkContactList, path, TrailingNumber(name));
        AddFile(list, path);
        FResult.Found.push_back(std::move(list));
      } else if (IsSectionFileName(name)) {
        AddFile(months, path);
      } else if (HasExtension(name, "txt")) {
        // One file decides: a QIP folder holds nothing but its contacts' files.
        if (!qipChecked) {
          qipChecked = true;
          // The first ".txt" file in name order decides for the whole folder, so later text files
          // are never opened.
          qipFiles = LooksLikeQipHistory(path);
        }
        if (qipFiles) AddFile(qip, path);
      }
    }
    if (qip.FileCount > 0) {
      const std::string parent = ParentOf(folder);
      // A folder such as ".../123456/History/" (any case of "history") takes "123456" as its
      // owner; otherwise the owner stays empty.
      if (AsciiLower(FolderName(folder)) == "history" && !parent.empty() &&
          AllDigits(FolderName(parent)))
        qip.Owner = FolderName(parent);
      FResult.Found.push_back(std::move(qip));
    }
    if (months.FileCount > 0) AddMonths(folder, months);
  }

  // Month files in a contact folder: counted to their tree, the folder of owner folders when
  // the owner's folder is named by a number, else the owner's folder.
  void AddMonths(const std::string& folder, const TFoundHistory& months) {
    // For ".../HistoryDB/123456/555/", the owner folder is ".../HistoryDB/123456/"; because
    // "123456" is all digits, the tree is ".../HistoryDB/" at owner-folder level, with owner
    // "123456". For ".../Profile/555/", the tree is ".../Profile/" at contact-folder level.
    const std::string owner = ParentOf(folder);
    if (owner.empty()) return;
    const std::string ownerParent = ParentOf(owner);
    const bool ownerNamed = AllDigits(FolderName(owner)) && !ownerParent.empty();
    const std::string root = ownerNamed ? ownerParent : owner;
    // FTrees keeps the index of the tree's entry in FResult.Found, not a reference: Found only
    // grows by push_back, so the index stays valid while the vector reallocates.
    auto [at, added] = FTrees.try_emplace(root, FResult.Found.size());
    if (added) {
      TFoundHistory tree = Found(hkXmlTree, root);
      tree.Level = ownerNamed ? xlOwnerFolders : xlContactFolders;
      FResult.Found.push_back(std::move(tree));
    }
    TFoundHistory& tree = FResult.Found[at->second];
    tree.FileCount += months.FileCount;
    tree.Size += months.Size;
    tree.LastChange = std::max(tree.LastChange, months.LastChange);
    if (ownerNamed) {
      const std::string number = FolderName(owner);
      // Each owner number is appended once per tree, e.g. "123456, 777".
      if (FTreeOwners[root].insert(number).second)
        tree.Owner += (tree.Owner.empty() ? "" : ", ") + number;
    }
  }

  static void AddFile(TFoundHistory& found, const std::string& path) {
    // Size and time come from FileStatus; LastChange keeps the newest modification seen.
    const TFileStatus status = FileStatus(path);
    ++found.FileCount;
    found.Size += status.Size;
    found.LastChange = std::max(found.LastChange, status.ModifiedSeconds);
  }

  const TFindLimits& FLimits;
  const std::atomic<bool>* FStop;
  const TFindProgress& FProgress;
  const std::chrono::steady_clock::time_point FDeadline;
  TFindResult FResult;
  // Folder paths already judged, spelled exactly as they were queued.
  std::set<std::string> FSeen;
  std::map<std::string, std::size_t> FTrees;
  std::map<std::string, std::set<std::string>> FTreeOwners;
};

void AddExisting(std::vector<std::string>& roots, const std::string& folder) {
  if (FolderExists(folder)) roots.push_back(WithSlash(folder));
}

// The prefixes below Folder, each one level down.
void AddPrefixes(std::vector<std::string>& roots, const std::string& folder) {
  // Each non-hidden sub-folder's "drive_c/" is added if it exists; a missing prefix folder lists
  // nothing.
  for (const std::string& name : ListEntries(folder).Folders)
    AddExisting(roots, folder + name + "/drive_c/");
}

}  // namespace

std::vector<std::string> HistorySearchRoots(const std::string& Home,
                                            const std::vector<std::string>& MountRoots) {
  std::vector<std::string> roots;
  // Home comes first, so its finds come before those of the Wine prefixes and the mounts; its
  // hidden folders are reached only through the explicit entries below.
  if (!Home.empty()) {
    const std::string home = WithSlash(Home);
    AddExisting(roots, home);
    AddExisting(roots, home + ".wine/drive_c/");
    AddPrefixes(roots, home + ".local/share/wineprefixes/");
    AddPrefixes(roots, home + ".local/share/bottles/bottles/");
    AddPrefixes(roots, home + ".PlayOnLinux/wineprefix/");
    AddPrefixes(roots, home + ".cxoffice/");
  }
  // An empty MountRoots falls back to the three usual mount folders.
  const std::vector<std::string> mounts =
      MountRoots.empty() ? std::vector<std::string>{"/media", "/run/media", "/mnt"} : MountRoots;
  for (const std::string& mount : mounts) AddExisting(roots, mount);
  return roots;
}

TFindResult FindHistories(const std::vector<std::string>& Roots, const TFindLimits& Limits,
                          const std::atomic<bool>* StopRequested, const TFindProgress& Progress) {
  // A fresh finder per call, so no visited folders or trees carry over between searches.
  return TFinder(Limits, StopRequested, Progress).Run(Roots);
}

TXmlTreeLevel XmlTreeLevel(const std::string& Folder) {
  auto holdsMonths = [](const std::string& folder) {
    const TFolderEntries entries = ListEntries(folder);
    return std::any_of(entries.Files.begin(), entries.Files.end(),
                       [](const std::string& name) { return IsSectionFileName(name); });
  };
  const std::string folder = WithSlash(Folder);
  const std::vector<std::string> children = ListEntries(folder).Folders;
  // A month file one level down wins over one two levels down, so contact folders are reported
  // before owner folders are tried.
  for (const std::string& child : children)
    if (holdsMonths(folder + child + "/")) return xlContactFolders;
  for (const std::string& child : children)
    for (const std::string& grandchild : ListEntries(folder + child + "/").Folders)
      if (holdsMonths(folder + child + "/" + grandchild + "/")) return xlOwnerFolders;
  return xlNone;
}

std::vector<std::string> MatchingPaths(const std::string& Pattern) {
  // Without "*" or "?", the pattern is returned unchanged if it exists, with no sorting or slash
  // handling.
  if (Pattern.find_first_of("*?") == std::string::npos) {
    if (FileStatus(Pattern).Kind != fkNone) return {Pattern};
    return {};
  }
  const bool folderWanted = Pattern.ends_with('/');
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= Pattern.size();) {
    const auto slash = std::min(Pattern.find('/', start), Pattern.size());
    parts.push_back(Pattern.substr(start, slash - start));
    start = slash + 1;
  }
  // An absolute pattern starts from "/", a relative one from "", which is listed as ".".
  std::vector<std::string> current{Pattern.starts_with('/') ? "/" : ""};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) continue;
    std::vector<std::string> next;
    for (const std::string& base : current) {
      if (part.find_first_of("*?") == std::string::npos) {
        // Plain parts are appended without checking that they exist; the final FileStatus test
        // drops any path that does not.
        next.push_back(base + part + "/");
        continue;
      }
      const TFolderEntries entries = ListEntries(base.empty() ? "." : base);
      // Hidden folders and folder links never match a wildcard part, because ListEntries leaves
      // them out; files of any name can match.
      for (const auto* names : {&entries.Folders, &entries.Files})
        for (const std::string& name : *names)
          if (MatchesMask(name, part)) next.push_back(base + name + "/");
    }
    current = std::move(next);
  }
  std::vector<std::string> found;
  for (std::string& path : current) {
    // The slash added to each part is removed unless the pattern itself ended with "/".
    if (!folderWanted) path.pop_back();
    if (FileStatus(path).Kind != fkNone) found.push_back(std::move(path));
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace parlovex
