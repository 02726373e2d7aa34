// Writing of the contact registry as QIP text files, one per contact.
#include "history/writers/uQIPFiles.h"

#include <cstdint>

#include "framework/core/uFiles.h"
#include "framework/core/uOutputFormat.h"
#include "history/models/uRunMessage.h"

namespace parlovex {

void WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead,
                   TRunMeter* Meter) {
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(TargetsRead ? rpWritingFiles : rpMerging, Users.Count());
  std::size_t done = 0;
  for (; done < Users.Count(); ++done) {
    if (!meter.Next(done)) break;
    TUser& user = Users[done];
    const std::string fileName = QIPFileName(TargetDirTXT, user.Id());
    if (!TargetsRead && user.Count() > 0 && FileExists(fileName)) user.FromQIP(fileName);
    user.ToQIP(fileName, Users.UserName);
  }
  meter.End();
  const auto count = static_cast<std::int64_t>(done);
  AddRunMessage("Writing " + Int64ToText(count, 0, nkLocale) + " txt files to " + TargetDirTXT,
                mlInformation);
}

}  // namespace parlovex
