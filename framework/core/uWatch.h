// Files watched for changes made by other programs. The list is checked when the application
// becomes active: for each watched file whose last write time changed, the user is asked whether
// to reload it, and the file's owner reloads it.
//
// The window program calls WatchApplicationActivated from its application-state change; the core
// itself never waits for or polls anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/core/uTypes.h"

namespace parlovex {

// Called with the file name when the user chose to reload the file.
using TWatchFileChanged = std::function<void(const std::string& fileName)>;

// The last write time of a file to the nanosecond; Exists is false for a missing file.
struct TWatchStamp {
  bool Exists = false;
  std::int64_t Seconds = 0;
  std::int32_t Nanoseconds = 0;
  bool operator==(const TWatchStamp&) const = default;
};
TWatchStamp WatchStampOf(const std::string& fileName);

struct TWatchedFile {
  TWatchStamp LastWrite;  // as recorded when the file was put on the list or last asked about
  std::string FileName;
  bool ChangedByApplication = false;  // the application wrote the file too since it was recorded
  TWatchFileChanged OnChanged;
  const void* Owner = nullptr;  // lets an owner take all of its entries off the list
};

// Puts a file on the list with its current last write time (an entry of the same name and
// owner is replaced).
void WatchFile(std::string_view fileName, TWatchFileChanged onChanged, const void* owner);
// Takes every entry of this owner off the list.
void UnwatchOwner(const void* owner);
// Takes every entry of this file name off the list.
void UnwatchFile(std::string_view fileName);
// Marks that the application itself changed the file (mentioned in the question).
void MarkWatchedFileChanged(std::string_view fileName);
std::size_t WatchedFileCount();

// The check: for each watched file that exists and whose last write time differs from the
// recorded one, records the new time and asks "Reload it?" with "&Yes", "Yes to &All", "&No" and
// "N&o to All". An answer of Yes reloads the file, Yes to All reloads it and every further
// changed file without asking, No (or no answer) skips it and No to All ends the check. An
// error raised by a reload is logged and the check goes on.
void CheckWatchedFiles();

// The application became active. Runs the check; an activation that arrives while a check is
// running (from inside the question) queues one more check, run when the first one ends.
void WatchApplicationActivated();

// The question about a file, the file name being its parameter %1: "%1", LF, "has been modified
// <time> outside of the application" (+ " and with the application"), LF, "Reload it?".
std::string WatchQuestionText(TDateTime modified, bool changedByApplication);

}  // namespace parlovex
