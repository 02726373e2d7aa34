// The contact registry of the QIP-writing runs: contacts of the contact list first, then contacts
// in the order first met.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/models/uUser.h"

namespace parlovex {

// Counts of a QIP conversion measured against the target files.
struct TQIPCounters {
  std::uint32_t AddedCount = 0;      // messages that the target files did not hold
  std::uint32_t DuplicateCount = 0;  // messages skipped: already in the table or in the target
  std::uint32_t ReadFileCount = 0;   // existing target files read
  std::uint32_t RepairedCount = 0;   // "?" copies in the target files replaced by the full text
  std::vector<std::uint32_t> AddedByUser;  // AddedCount of each contact, by registry index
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
  // The contact of the QIP file named FileName (TUser::FileName), a new one when there is none.
  // Such contacts are kept apart from the numbered ones: FindOrAddUser never returns them.
  TUser& FindOrAddFile(const std::string& FileName);

  std::size_t Count() const { return FUsers.size(); }
  // The name heading the user's own messages when the contacts are written.
  std::string UserName;
  TUser& operator[](std::size_t Index) { return *FUsers[Index]; }

 private:
  std::vector<std::unique_ptr<TUser>> FUsers;
  std::unordered_map<std::int64_t, TUser*> FFirstById;
  std::unordered_map<std::string, TUser*> FByFileName;
};

// FindOrAddUser(Id).AddEvent(NewEvent); true when the event was inserted, false for a duplicate.
bool AddUserEvent(TUsers& Users, TUserEvent NewEvent, std::int64_t Id);

// The QIP file of a contact: TargetDirTXT + Id + ".txt".
std::string QIPFileName(const std::string& TargetDirTXT, std::int64_t Id);
// The QIP file of User: TargetDirTXT + its FileName, else QIPFileName of its Id.
std::string QIPFileName(const std::string& TargetDirTXT, const TUser& User);

}  // namespace parlovex
