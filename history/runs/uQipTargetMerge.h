// The second half of every run that writes QIP text: the existing target files merged into the
// registry the run has filled, then every contact's file that gained messages written.
#pragma once

#include <cstdint>
#include <string>

#include "history/models/uTargetBounds.h"
#include "history/models/uUsers.h"
#include "history/readers/uContacts.h"
#include "history/runs/uRunFrame.h"
#include "history/writers/uBlockedFolders.h"

namespace parlovex {

struct TQipTargetMerge {
  std::string Target;    // the target folder, ending with "/"
  TQIPTextOptions Text;  // how the target files are read and new text is encoded
  // Copies the run already left out while reading its source; counted with the target's.
  std::uint32_t SourceDuplicates = 0;
  // Whether the run names the target files it read ("Read N files of ...").
  bool SayFilesRead = true;
};

// Merges Merge.Target into Users, reports the counts, writes what gained messages (or, in a
// preview, plans it) and ends the run through Frame. The counts of the result the run keeps of
// its own (left out by the range, bad rows, ...) must be set before. Blocked collects the
// folders that admit no new files and is reported here.
TRunResult MergeIntoQipTarget(TRunFrame& Frame, TTargetBounds& Bounds, TUsers& Users,
                              const TQipTargetMerge& Merge, TBlockedFolders& Blocked);

}  // namespace parlovex
