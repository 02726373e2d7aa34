// Writing of the contact registry as QIP text files, one per contact.
#include "history/writers/uQIPFiles.h"

#include <cstdint>

#include "framework/core/uFiles.h"
#include "framework/core/uOutputFormat.h"
#include "history/models/uRunMessage.h"

namespace parlovex {

void WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead) {
  for (std::size_t i = 0; i < Users.Count(); ++i) {
    TUser& user = Users[i];
    const std::string fileName = QIPFileName(TargetDirTXT, user.Id());
    if (!TargetsRead && user.Count() > 0 && FileExists(fileName)) user.FromQIP(fileName);
    user.ToQIP(fileName, Users.UserName);
  }
  const auto count = static_cast<std::int64_t>(Users.Count());
  AddRunMessage("Writing " + Int64ToText(count, 0, nkLocale) + " txt files to " + TargetDirTXT,
                mlInformation);
}

}  // namespace parlovex
