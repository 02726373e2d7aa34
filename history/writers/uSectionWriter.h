// Writing of sections as ICQ 5-6.1 XML history files, and the final write of a run's changed
// sections.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/models/uRunState.h"
#include "history/models/uSection.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

// The whole text of a section file (without the byte-order mark): "<root>", the version line,
// the events, "</root>", every line ending with CR LF. Texts and data values go in as
// AppendWellFormedXMLText makes them, so that every standard XML reader reads the file.
std::string SectionXMLText(const TSection& Section);
// Writes SectionXMLText as UTF-8 with byte-order mark; an identical file is left untouched.
// The folder must exist. False when the write failed (the file layer has reported it).
bool WriteSectionXML(std::string_view FileName, const TSection& Section);

// Writes every changed section of the table under BaseFolder (ending with "/"), named by its
// FileName when UseStoredNames, else by SectionFileName, and reports
// "Writing N/M xml files to BaseFolder". Returns the number of files written (unchanged files
// left untouched count as written), and adds them to Tally when given. A section whose file did
// not read as history (ReadFailed) has that file copied to a backup first (with a Warning); when
// the backup fails the file is left alone. A file leading out of the run's target
// (WriteStaysInTarget) is left alone as well. Tally->Failed counts the changed sections not
// written.
// With Preview nothing is written and nothing reported: every file that would change goes to
// Preview instead. Meter (optional) goes through the sections as the phase "Writing files" and
// may stop between two files. A file whose folder admits no new files is not tried but counted
// against that folder in Blocked (the run's, reported by the run), or else in a list of its own
// that is reported before "Writing".
// Everything is reported to Report.
std::uint32_t WriteChangedSections(const TRunState& State, std::string_view BaseFolder,
                                   bool UseStoredNames, TRunReport& Report,
                                   TWriteTally* Tally = nullptr,
                                   const TWritePlanSink* Preview = nullptr,
                                   TRunMeter* Meter = nullptr, TBlockedFolders* Blocked = nullptr);

}  // namespace parlovex
