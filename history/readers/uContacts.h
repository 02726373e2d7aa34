// Reading of the contact list and of QIP folders into the contact registry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/uCharset.h"
#include "history/models/uQIPTarget.h"
#include "history/models/uRunProgress.h"
#include "history/models/uUsers.h"

namespace parlovex {

// Fills the registry from a contact list (TAB, comma or semicolon separated; field 1 the number,
// field 2 the name; an empty number field names contact 0). Nothing happens for an empty
// FileName. A number field that is not a whole number of 0..2^63-1 (ReadStrictNumber) is an
// error naming the file and its line, and then no contact of the list is used. A file without a
// byte-order mark is UTF-8 when its bytes are, else in Charset. True when the list was used.
bool ReadContactList(TUsers& Users, const std::string& FileName,
                     TCharset Charset = kDefaultCharset);

// The folder "Contact List/" two levels above the table's folder.
std::string ContactListFolder(std::string_view DBFSource);
// The newest entry matching OwnerNumber + "*.*" in ContactListFolder(DBFSource); Current when
// nothing is found (the listing reports its failure).
std::string FindDefaultContactList(std::string_view DBFSource, std::string_view OwnerNumber,
                                   std::string_view Current);
// The same without a report: empty when the folder is missing or holds no match.
std::string FindContactList(std::string_view DBFSource, std::string_view OwnerNumber);

// Reads every "*.TXT" entry of SourceDirTXT (sub-folders too, but not the entries below
// SkipFolder, a folder relative to SourceDirTXT ending with "/") into the contact of its file
// name: the number a name less its extension plainly is ("555.txt"), else the contact of that
// file name (TUsers::FindOrAddFile), whose file keeps the name. A name that is no valid UTF-8 or
// holds a control character is not read (a Warning names it). The contacts with a UTF-8 source
// file are marked (TUser::SourceUtf8); ANSI files are read in Charset. Meter (optional) goes
// through the files as the phase "Reading history files" and may stop the reading between two
// files.
void ReadSourceQIPFiles(TUsers& Users, const std::string& SourceDirTXT,
                        TCharset Charset = kDefaultCharset, TRunMeter* Meter = nullptr,
                        const std::string& SkipFolder = {});

// Reads the same files as ReadSourceQIPFiles (with its warnings, the same phase on Meter) one
// contact at a time: every file of a contact is read into a fresh TUser when the listing reaches
// the contact's first file, the contact is handed to Each, and it is gone once Each returns. The
// contacts come in the order ReadSourceQIPFiles adds them, so memory holds one contact's history
// instead of all of them.
void ForEachSourceQIPContact(const std::string& SourceDirTXT, TCharset Charset, TRunMeter* Meter,
                             const std::string& SkipFolder,
                             const std::function<void(TUser& Contact)>& Each);

// Merges the existing target file of every contact (QIPFileName) into the registry, leaving out
// a file that leads out of the run's target (WriteStaysInTarget), counting what the registry
// adds to the target files (the conversion's summary), and plans how each file is written
// (MergeQIPTarget). Counters receive the figures. Meter (optional) goes through the contacts as
// the phase "Merging" and may stop between two files.
void ReadTargetQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TQIPCounters& Counters,
                        const TQIPTextOptions& Options = {}, TRunMeter* Meter = nullptr);

}  // namespace parlovex
