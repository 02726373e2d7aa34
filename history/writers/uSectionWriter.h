// Writing of sections as ICQ 5-6.1 XML history files, and the final write of a run's changed
// sections.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "history/models/uRunProgress.h"
#include "history/models/uRunState.h"
#include "history/models/uSection.h"

namespace parlovex {

// The whole text of a section file (without the byte-order mark): "<root>", the version line,
// the events, "</root>", every line ending with CR LF.
std::string SectionXMLText(const TSection& Section);
// Writes SectionXMLText as UTF-8 with byte-order mark; an identical file is left untouched.
// The folder must exist. False when the write failed (the file layer has reported it).
bool WriteSectionXML(std::string_view FileName, const TSection& Section);

// Writes every changed section of the table under BaseFolder (ending with "/"), named by its
// FileName when UseStoredNames, else by SectionFileName, and reports
// "Writing N/M xml files to BaseFolder". Returns the number of files written (unchanged files
// left untouched count as written). Meter (optional) goes through the sections as the phase
// "Writing files" and may stop between two files.
std::uint32_t WriteChangedSections(const TRunState& State, std::string_view BaseFolder,
                                   bool UseStoredNames, TRunMeter* Meter = nullptr);

}  // namespace parlovex
