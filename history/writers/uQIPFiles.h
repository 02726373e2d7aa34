// Writing of the contact registry as QIP text files, one per contact.
#pragma once

#include <string>

#include "history/models/uRunProgress.h"
#include "history/models/uUsers.h"

namespace parlovex {

// Writes every contact to TargetDirTXT + Id + ".txt", merging the existing file first unless
// TargetsRead says ReadTargetQIPFiles already did, and reports "Writing N txt files to ...".
// Meter (optional) goes through the contacts as the phase "Writing files" (TargetsRead) or
// "Merging" and may stop between two files; N then counts the contacts done.
void WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead = false,
                   TRunMeter* Meter = nullptr);

}  // namespace parlovex
