// The contact registry of the QIP-writing runs: contacts of the contact list first, then contacts
// in the order first met; reading contact lists and source QIP folders, writing QIP files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/uUser.h"

namespace parlovex {

class TUser;

// Counts of a QIP conversion measured against the target files.
struct TQIPCounters {
  std::uint32_t AddedCount = 0;      // messages that the target files did not hold
  std::uint32_t DuplicateCount = 0;  // messages skipped: already in the table or in the target
  std::uint32_t ReadFileCount = 0;   // existing target files read
};

class TUsers {
 public:
  TUsers();
  ~TUsers();
  TUsers(const TUsers&) = delete;
  TUsers& operator=(const TUsers&) = delete;

  // The first contact whose Id equals Id; a new contact with an empty name when there is none.
  TUser& FindOrAddUser(std::int64_t Id);
  // Appends a contact without looking for its Id (a contact list may name an Id twice; the first
  // one keeps receiving the events).
  TUser& Append(std::int64_t Id, std::string Name);

  std::size_t Count() const { return FUsers.size(); }
  TUser& operator[](std::size_t Index) { return *FUsers[Index]; }

 private:
  std::vector<std::unique_ptr<TUser>> FUsers;
  std::unordered_map<std::int64_t, TUser*> FFirstById;
};

// FindOrAddUser(Id).AddEvent(NewEvent); true when the event was inserted, false for a duplicate.
bool AddUserEvent(TUsers& Users, TUserEvent NewEvent, std::int64_t Id);

// Fills the registry from a contact list (TAB, comma or semicolon separated; field 1 the number,
// field 2 the name). Nothing happens for an empty FileName. A number that cannot be read raises
// the number reader's conversion error.
void ReadContactList(TUsers& Users, const std::string& FileName);

// The newest entry matching OwnerNumber + "*.*" in the folder "Contact List/" two levels above the
// table's folder; Current when nothing is found (the listing reports its failure).
std::string FindDefaultContactList(std::string_view DBFSource, std::string_view OwnerNumber,
                                   std::string_view Current);

// Reads every "*.TXT" entry of SourceDirTXT (sub-folders too) into the contact named by its file
// name (0 when the name is no number).
void ReadSourceQIPFiles(TUsers& Users, const std::string& SourceDirTXT);

// Merges the existing target file of every contact into the registry, counting what the registry
// adds to the target files (the conversion's summary). Counters receive the figures.
void ReadTargetQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TQIPCounters& Counters);

// Writes every contact to TargetDirTXT + Id + ".txt", merging the existing file first unless
// TargetsRead says ReadTargetQIPFiles already did, and reports "Writing N txt files to ...".
void WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead = false);

}  // namespace parlovex
