/*
 * Keeps the watched-file list in a function-local vector and, when a check runs, compares each
 * entry's recorded stamp with the file's current one. WatchFile, UnwatchOwner, UnwatchFile and
 * MarkWatchedFileChanged edit the list. CheckWatchedFiles and WatchApplicationActivated both lead
 * to RunCheck, which asks through MessageDialogButtons and then calls the entry's reload
 * procedure. gChecking and gCheckQueued turn an activation that arrives during a check into a
 * queued repeat rather than a nested check.
 */
#include "framework/core/uWatch.h"

#include <exception>
#include <vector>

#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/platform/uFileSystem.h"

namespace parlovex {

namespace {

// The list lives on the main thread only, like the windows that trigger its check.
std::vector<TWatchedFile>& WatchList() {
  // Created on first use and kept for the program's life; every function below reaches the list
  // only through WatchList.
  static std::vector<TWatchedFile> list;
  return list;
}

// True while WatchApplicationActivated runs a check; an activation arriving meanwhile sets
// gCheckQueued instead of starting a nested check.
bool gChecking = false;
bool gCheckQueued = false;

// Entries are matched by both name and owner, so a file watched by two owners has two entries,
// each with its own stamp and procedure, and each is asked about separately.
TWatchedFile* FindEntry(const std::string& fileName, const void* owner) {
  for (TWatchedFile& entry : WatchList()) {
    if (entry.FileName == fileName && entry.Owner == owner) return &entry;
  }
  return nullptr;
}

void RunCheck() {
  bool reloadAll = false;
  // Reload procedures may change the list, so the check walks a copy of the names and owners
  // and looks each entry up again before it uses it.
  std::vector<std::pair<std::string, const void*>> keys;
  for (const TWatchedFile& entry : WatchList()) keys.emplace_back(entry.FileName, entry.Owner);
  for (const auto& [fileName, owner] : keys) {
    TWatchedFile* entry = FindEntry(fileName, owner);
    if (entry == nullptr) continue;
    const TWatchStamp now = WatchStampOf(fileName);
    // A missing file is skipped without updating its stamp, so it is not asked about until it
    // exists again with a stamp other than the recorded one.
    if (!now.Exists || now == entry->LastWrite) continue;
    // The new stamp is recorded before asking, so an answer of No or No to All still keeps this
    // same change from being asked about again.
    entry->LastWrite = now;
    const bool byApplication = entry->ChangedByApplication;
    entry->ChangedByApplication = false;
    if (!reloadAll) {
      // Seconds plus a fraction of a second: 100 s and 250000000 ns give 100.25.
      const TDateTime modified =
          UnixTimeToLocalDateTime(static_cast<double>(now.Seconds) + now.Nanoseconds / 1e9);
      const std::string question = WatchQuestionText(modified, byApplication);
      const std::string params[] = {fileName};
      const TDlgButton answer = MessageDialogButtons(
          question, params, {mbYes, mbYesToAll, mbNo, mbNoToAll}, mlConfirmation);
      // No to All ends the whole check; files after this one keep their old stamps and are asked
      // about at the next check.
      if (answer == mbNoToAll) return;
      if (answer == mbYesToAll) reloadAll = true;
      if (answer != mbYes && answer != mbYesToAll) continue;
      entry = FindEntry(fileName, owner);  // the question may have let the list change
      if (entry == nullptr) continue;
    }
    // The procedure is copied out because it may take its own entry off the list during the call,
    // which would leave entry pointing at an erased element.
    const TWatchFileChanged onChanged = entry->OnChanged;
    if (!onChanged) continue;
    try {
      onChanged(fileName);
    } catch (const std::exception& e) {
      MainLogAdd(e.what(), mlError);
    }
  }
}

}  // namespace

TWatchStamp WatchStampOf(const std::string& fileName) {
  const TFileStatus status = FileStatus(fileName);
  if (status.Kind != fkFile) return {};
  return {true, status.ModifiedSeconds, status.ModifiedNanoseconds};
}

void WatchFile(std::string_view fileName, TWatchFileChanged onChanged, const void* owner) {
  const std::string name(fileName);
  // Watching again under the same name and owner re-records the current stamp, so a change made
  // before this call is not asked about.
  if (TWatchedFile* entry = FindEntry(name, owner)) {
    entry->LastWrite = WatchStampOf(name);
    entry->ChangedByApplication = false;
    entry->OnChanged = std::move(onChanged);
    return;
  }
  WatchList().push_back({WatchStampOf(name), name, false, std::move(onChanged), owner});
}

void UnwatchOwner(const void* owner) {
  std::erase_if(WatchList(), [owner](const TWatchedFile& e) { return e.Owner == owner; });
}

void UnwatchFile(std::string_view fileName) {
  std::erase_if(WatchList(), [fileName](const TWatchedFile& e) { return e.FileName == fileName; });
}

// Marks every entry of the name, whatever its owner; the mark is cleared when that entry's change
// is next asked about or when it is watched again.
void MarkWatchedFileChanged(std::string_view fileName) {
  for (TWatchedFile& entry : WatchList()) {
    if (entry.FileName == fileName) entry.ChangedByApplication = true;
  }
}

std::size_t WatchedFileCount() {
  return WatchList().size();
}

void CheckWatchedFiles() {
  RunCheck();
}

void WatchApplicationActivated() {
  // A re-entrant call only queues a repeat; the outer loop then runs RunCheck again, so changes
  // made while the question was open are still seen.
  if (gChecking) {
    gCheckQueued = true;
    return;
  }
  gChecking = true;
  do {
    gCheckQueued = false;
    try {
      RunCheck();
    } catch (...) {
      gChecking = false;
      throw;
    }
  } while (gCheckQueued);
  gChecking = false;
}

std::string WatchQuestionText(TDateTime modified, bool changedByApplication) {
  std::string text = "%1\nhas been modified ";
  text += DateTimeToText(modified, 0, nkLocale);
  text += " outside of the application";
  if (changedByApplication) text += " and with the application";
  text += "\nReload it?";
  return text;
}

}  // namespace parlovex
