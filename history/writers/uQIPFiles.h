// Writing of the contact registry as QIP text files, one per contact.
#pragma once

#include <cstdint>
#include <string>

#include "history/models/uUsers.h"

namespace parlovex {

// Writes every contact to TargetDirTXT + Id + ".txt", merging the existing file first unless
// TargetsRead says ReadTargetQIPFiles already did, and reports "Writing N txt files to ...". A
// target that did not read as QIP history (TUser::TargetReadFailed) is copied to a backup
// first, with a Warning. Returns the number of files that could not be written.
std::uint32_t WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT,
                            bool TargetsRead = false);

}  // namespace parlovex
