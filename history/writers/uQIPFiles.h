// Writing of the contact registry as QIP text files, one per contact.
#pragma once

#include <string>

#include "history/models/uUsers.h"

namespace parlovex {

// Writes every contact to TargetDirTXT + Id + ".txt", merging the existing file first unless
// TargetsRead says ReadTargetQIPFiles already did, and reports "Writing N txt files to ...".
void WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead = false);

}  // namespace parlovex
