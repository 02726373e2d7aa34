// The QIP text writer: one contact's history rendered as QIP text and written to its file, and
// the contact registry written as QIP text files, one per contact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uCharset.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

// The whole history of user as QIP text (UTF-8), each message headed by TUser::HeaderName with
// ownName for the user's own messages. Empty without events.
std::string QIPText(const TUser& user, std::string_view ownName);
// Writes QIPText(user, ownName) to fileName, as UTF-8 with its byte-order mark (Utf8) or in
// charset (Ansi); writes nothing when there are no events, and leaves a file with the same
// content untouched. True when the file now holds the history (false without events or when the
// write failed).
bool ToQIP(const TUser& user, std::string_view fileName, std::string_view ownName,
           TQIPEncoding encoding = TQIPEncoding::Ansi, TCharset charset = kDefaultCharset);

// Writes User to FileName as User.FilePlan says (nothing without events; an unchanged file stays
// untouched), reporting first, once, the characters the code page could not hold, why the file
// became UTF-8 and the messages repaired. True when the file holds the text afterwards.
bool WriteQIPTarget(const TUser& User, const std::string& FileName, std::string_view OwnName,
                    TRunReport& Report);

// Writes every contact to its file (QIPFileName), its existing file merged in before (the
// target merge of the runs), and reports "Writing N txt files to ...". A target that did not
// read as QIP history (TUser::TargetReadFailed) is copied to a backup first, with a Warning.
// Returns the files written (a file that already held the text counts), created and failed; a
// file leading out of the run's target (WriteStaysInTarget) is left alone and counts as failed.
// With Preview nothing is written and nothing reported: every file that would change goes to
// Preview instead, its Added taken from AddedByUser (by contact index) when that is long enough.
// Meter (optional) goes through the contacts as the phase "Writing files" and may stop between
// two files; N then counts the contacts done. When the folder admits no new files, the files are
// not tried but counted against it in Blocked (reported by the caller), or else in a list of its
// own that is reported before "Writing". Users.UserName heads the user's own messages.
TWriteTally WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TRunReport& Report,
                          const TWritePlanSink* Preview = nullptr,
                          const std::vector<std::uint32_t>& AddedByUser = {},
                          TRunMeter* Meter = nullptr, TBlockedFolders* Blocked = nullptr);

}  // namespace parlovex
