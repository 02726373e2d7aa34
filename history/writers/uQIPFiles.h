// Writing of the contact registry as QIP text files, one per contact.
#pragma once

#include <cstdint>
#include <string>

#include "history/models/uQIPTarget.h"
#include "history/models/uRunProgress.h"
#include "history/models/uUsers.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

// Writes every contact to its file (QIPFileName), merging the existing file first
// (MergeQIPTarget with Options) unless TargetsRead says ReadTargetQIPFiles already did, and
// reports "Writing N txt files to ...". A target that did not read as QIP history
// (TUser::TargetReadFailed) is copied to a backup first, with a Warning. Returns the files
// written (a file that already held the text counts), created and failed; a file leading out
// of the run's target (WriteStaysInTarget) is left alone and counts as failed. With Preview nothing
// is written and nothing reported: every file that would change goes to Preview instead, its
// Added taken from AddedByUser (by contact index) when that is long enough. Meter (optional)
// goes through the contacts as the phase "Writing files" (TargetsRead) or "Merging" and may stop
// between two files; N then counts the contacts done. When the folder admits no new files, the
// files are not tried but counted against it in Blocked (reported by the caller), or else in a
// list of its own that is reported before "Writing".
TWriteTally WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead = false,
                          const TWritePlanSink* Preview = nullptr,
                          const std::vector<std::uint32_t>& AddedByUser = {},
                          const TQIPTextOptions& Options = {}, TRunMeter* Meter = nullptr,
                          TBlockedFolders* Blocked = nullptr);

}  // namespace parlovex
