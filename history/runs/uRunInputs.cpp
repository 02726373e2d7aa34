// Where a run's target lies within its source, and which contact list it reads.
#include "history/runs/uRunInputs.h"

#include <filesystem>
#include <system_error>

#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/readers/uContacts.h"

namespace parlovex {

namespace {

// A folder as an absolute path without links, ending with "/".
std::string RealFolder(const std::string& Folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(Folder, error);
  if (error) path = std::filesystem::absolute(Folder, error).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text + "/";
}

}  // namespace

std::string TargetInsideSource(const std::string& Source, const std::string& Target) {
  const std::string realSource = RealFolder(Source);
  const std::string realTarget = RealFolder(Target);
  if (realTarget.size() <= realSource.size() || !realTarget.starts_with(realSource)) return {};
  AddRunMessage(kMsgTargetInsideSource, {Target}, mlWarning);
  return realTarget.substr(realSource.size());
}

std::string RunContactList(const TRunContext& Context, const std::string& OwnerNumber) {
  const TRunPaths& Paths = Context.Paths;
  std::string contactList = Paths.ContactList;
  if (Context.ContactListAuto) {
    contactList = FindContactList(Paths.DBFSource, OwnerNumber);
    if (contactList.empty())
      AddRunMessage(kMsgNoContactListFound, {ContactListFolder(Paths.DBFSource)}, mlWarning);
  }
  return contactList;
}

}  // namespace parlovex
