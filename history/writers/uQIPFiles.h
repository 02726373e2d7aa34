// Writing of the contact registry as QIP text files, one per contact.
#pragma once

#include <string>

#include "history/models/uQIPTarget.h"
#include "history/models/uUsers.h"

namespace parlovex {

// Writes every contact to TargetDirTXT + Id + ".txt", merging the existing file first
// (MergeQIPTarget with Options) unless TargetsRead says ReadTargetQIPFiles already did, and
// reports "Writing N txt files to ...".
void WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead = false,
                   const TQIPTextOptions& Options = {});

}  // namespace parlovex
