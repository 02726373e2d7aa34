// Reading of the contact list and of QIP folders into the contact registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/models/uRunProgress.h"
#include "history/models/uUsers.h"

namespace parlovex {

// Fills the registry from a contact list (TAB, comma or semicolon separated; field 1 the number,
// field 2 the name). Nothing happens for an empty FileName. A number that cannot be read raises
// the number reader's conversion error.
void ReadContactList(TUsers& Users, const std::string& FileName);

// The newest entry matching OwnerNumber + "*.*" in the folder "Contact List/" two levels above the
// table's folder; Current when nothing is found (the listing reports its failure).
std::string FindDefaultContactList(std::string_view DBFSource, std::string_view OwnerNumber,
                                   std::string_view Current);

// Reads every "*.TXT" entry of SourceDirTXT (sub-folders too) into the contact named by its file
// name (0 when the name is no number). Meter (optional) goes through the files as the phase
// "Reading history files" and may stop the reading between two files.
void ReadSourceQIPFiles(TUsers& Users, const std::string& SourceDirTXT, TRunMeter* Meter = nullptr);

// Merges the existing target file of every contact into the registry, counting what the registry
// adds to the target files (the conversion's summary). Counters receive the figures. Meter
// (optional) goes through the contacts as the phase "Merging" and may stop between two files.
void ReadTargetQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TQIPCounters& Counters,
                        TRunMeter* Meter = nullptr);

}  // namespace parlovex
