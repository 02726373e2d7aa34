// The contact registry: lookup by number, keeping the first contact of a number.
#include "history/models/uUsers.h"

#include <utility>

namespace parlovex {

// Each contact is owned through a unique_ptr in FUsers, so references handed out stay valid as
// more are added. FFirstById and FByFileName point into FUsers: FindOrAddUser and FindOrAddFile
// look there first and append a contact only on a miss.
TUsers::TUsers() = default;
TUsers::~TUsers() = default;

TUser& TUsers::FindOrAddUser(std::int64_t Id) {
  if (const auto it = FFirstById.find(Id); it != FFirstById.end()) return *it->second;
  return Append(Id, std::string());
}

TUser& TUsers::Append(std::int64_t Id, std::string Name) {
  FUsers.push_back(std::make_unique<TUser>(Id, std::move(Name)));
  TUser& user = *FUsers.back();
  // try_emplace leaves an existing entry alone, so a second Append of Id 5 adds a contact that
  // lookups never return.
  FFirstById.try_emplace(Id, &user);  // the first contact of an Id keeps receiving its events
  return user;
}

TUser& TUsers::FindOrAddFile(const std::string& FileName) {
  if (const auto it = FByFileName.find(FileName); it != FByFileName.end()) return *it->second;
  // Never entered in FFirstById, so FindOrAddUser(0) cannot return this contact.
  FUsers.push_back(std::make_unique<TUser>(0, std::string()));
  TUser& user = *FUsers.back();
  user.FileName = FileName;
  FByFileName.emplace(FileName, &user);
  return user;
}

bool AddUserEvent(TUsers& Users, TUserEvent NewEvent, std::int64_t Id) {
  return Users.FindOrAddUser(Id).AddEvent(std::move(NewEvent));
}

std::string QIPFileName(const std::string& TargetDirTXT, std::int64_t Id) {
  // No separator is added: "out/" and Id 42 give "out/42.txt".
  return TargetDirTXT + std::to_string(Id) + ".txt";
}

std::string QIPFileName(const std::string& TargetDirTXT, const TUser& User) {
  return User.FileName.empty() ? QIPFileName(TargetDirTXT, User.Id())
                               : TargetDirTXT + User.FileName;
}

}  // namespace parlovex
