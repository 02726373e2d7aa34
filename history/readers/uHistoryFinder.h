// Looking for the histories of the old messengers on this computer: the home folder, the Wine
// prefixes and the mounted disks, for ICQ 2003b tables, ICQ 5 - 6.1 XML history trees, QIP
// history folders and contact lists; and the expansion of a path written with "*".
//
// Threading contract: FindHistories touches no shared state; it may run on a worker thread
// while another thread sets its stop flag. Progress is called on the searching thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace parlovex {

enum THistoryKind : std::uint8_t {
  hkTable,        // an ICQ 2003b message table (Messages*.dbf)
  hkXmlTree,      // a folder of ICQ 5 - 6.1 XML history
  hkQipFolder,    // a QIP history folder of per-contact text files
  hkContactList,  // an ICQ 2003b (.clb) or QIP (.cl) contact list
};

// How deep an XML history tree starts: a folder of owner folders (HistoryDB), or one owner's
// folder of contact folders; xlNone: no month file below it at either depth.
enum TXmlTreeLevel : std::uint8_t { xlNone, xlContactFolders, xlOwnerFolders };

struct TFoundHistory {
  THistoryKind Kind = hkTable;
  std::string Path;                // the file, or the folder ending with "/"
  std::string Owner;               // the owner's number(s), ", " between; "" when not known
  std::uint64_t MessageCount = 0;  // a table's rows; 0 where not counted
  std::uint32_t FileCount = 0;     // the history files of a folder
  std::uint64_t Size = 0;          // bytes, the folder's history files together
  std::int64_t LastChange = 0;     // Unix seconds of the newest file
  TXmlTreeLevel Level = xlNone;    // hkXmlTree only
};

struct TFindLimits {
  // Folders deeper than this below a search root are not entered.
  int MaxDepth = 9;
  // The search ends after this long with what it found so far.
  std::chrono::milliseconds MaxTime{30000};
};

struct TFindResult {
  std::vector<TFoundHistory> Found;  // in the order found
  std::uint64_t FolderCount = 0;     // folders looked into
  bool Stopped = false;              // the stop flag was set
  bool TimedOut = false;             // MaxTime was reached
};

// Called for each folder entered with the folder, the folders looked into and the finds so far.
using TFindProgress =
    std::function<void(const std::string& Folder, std::uint64_t Folders, std::size_t Finds)>;

// Where the histories may be, the existing ones in this order: Home (its hidden folders are
// left to the entries below), the Wine prefixes' "drive_c" (~/.wine, ~/.local/share/wineprefixes/*,
// Bottles ~/.local/share/bottles/bottles/*, PlayOnLinux ~/.PlayOnLinux/wineprefix/*, CrossOver
// ~/.cxoffice/*), then each of MountRoots ("/media", "/run/media", "/mnt" when empty). Each
// ends with "/".
std::vector<std::string> HistorySearchRoots(const std::string& Home,
                                            const std::vector<std::string>& MountRoots = {});

// Searches Roots (see HistorySearchRoots) for histories. Folders entered through a symbolic
// link and hidden folders are skipped, so that no folder is searched twice and no loop holds
// the search.
TFindResult FindHistories(const std::vector<std::string>& Roots, const TFindLimits& Limits = {},
                          const std::atomic<bool>* StopRequested = nullptr,
                          const TFindProgress& Progress = {});

// The level of the XML history tree in Folder (ending with "/").
TXmlTreeLevel XmlTreeLevel(const std::string& Folder);

// The existing paths a path written with "*" or "?" in any of its parts stands for (letter case
// ignored in those parts), sorted; the path itself when it holds none and exists; else none.
std::vector<std::string> MatchingPaths(const std::string& Pattern);

}  // namespace parlovex
