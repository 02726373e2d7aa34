// Writing of the contact registry as QIP text files, one per contact.
#include "history/writers/uQIPFiles.h"

#include <cstdint>

#include "framework/core/uFiles.h"
#include "framework/core/uOutputFormat.h"
#include "history/models/uRunMessage.h"

namespace parlovex {

std::uint32_t WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead) {
  std::uint32_t failed = 0;
  for (std::size_t i = 0; i < Users.Count(); ++i) {
    TUser& user = Users[i];
    const std::string fileName = QIPFileName(TargetDirTXT, user.Id());
    if (!TargetsRead && user.Count() > 0 && FileExists(fileName)) {
      bool asHistory = false;
      user.TargetReadFailed = !user.FromQIP(fileName, &asHistory) || !asHistory;
    }
    if (user.Count() == 0) continue;
    // A target that did not read as QIP history is kept before it is replaced; when that
    // fails it stays as it is.
    if (user.TargetReadFailed && FileExists(fileName)) {
      const std::string backup = BackupFile(fileName);
      if (backup.empty()) {
        ++failed;
        continue;
      }
      AddRunMessage(
          "Replacing %1, which did not read as a history file; the old file is kept as %2.",
          {fileName, backup}, mlWarning);
    }
    if (!user.ToQIP(fileName, Users.UserName)) ++failed;
  }
  const auto count = static_cast<std::int64_t>(Users.Count());
  AddRunMessage("Writing " + Int64ToText(count, 0, nkLocale) + " txt files to " + TargetDirTXT,
                mlInformation);
  return failed;
}

}  // namespace parlovex
