// The second half of every run that writes QIP text: the existing target file of each contact
// merged into the registry the run has filled (so that nothing the file cannot hold is lost
// silently and a second run adds nothing), then every contact's file that gained messages
// written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "history/models/uRunProgress.h"
#include "history/models/uTargetBounds.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/runs/uRunFrame.h"
#include "history/writers/uBlockedFolders.h"

namespace parlovex {

// How a run reads and writes QIP text.
struct TQIPTextOptions {
  TCharset Charset = kDefaultCharset;          // ANSI text without a byte-order mark
  TQIPEncoding Encoding = TQIPEncoding::Auto;  // files that are not UTF-8 already
};

// What merging one target file did.
struct TQIPTargetCounts {
  bool Read = false;             // the target file existed and was read
  std::uint32_t Added = 0;       // messages of the contact the file did not hold
  std::uint32_t Duplicates = 0;  // messages of the contact skipped as already there
  std::uint32_t Repaired = 0;    // "?" copies in the file replaced by a message's full text
};

// Merges the existing file FileName (when there is one) into User and decides how the file is
// written (User.FilePlan). A file with a Unicode byte-order mark, or UTF-8 without one, stays
// UTF-8; otherwise Options.Encoding holds. Auto writes the code page when it holds every text and
// name of the file, and UTF-8 when it does not or when the file is new and a source file of the
// contact (User.SourceUtf8) is UTF-8; FilePlan.Utf8Reason says why.
// An Ansi file can hold only what its code page can: the contact's messages are compared with the
// file's in that form (so "??????" read back from the file is the message that was written as
// it), and the characters lost in the messages added are counted. A file written with every
// character takes a message that differs from one of the file only by "?" where the code page
// cannot hold its characters as the same message, and its full text replaces that copy
// (Repaired). ANSI bytes that would read back as UTF-8 make the file UTF-8 instead. OwnName heads
// the user's own messages.
TQIPTargetCounts MergeQIPTarget(TUser& User, const std::string& FileName, std::string_view OwnName,
                                const TQIPTextOptions& Options, TRunReport& Report);

// Merges the existing target file of every contact (QIPFileName) into the registry, leaving out
// a file that leads out of the run's target (WriteStaysInTarget), counting what the registry
// adds to the target files (the conversion's summary), and plans how each file is written
// (MergeQIPTarget). Counters receive the figures. Meter (optional) goes through the contacts as
// the phase "Merging" and may stop between two files.
void ReadTargetQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TQIPCounters& Counters,
                        TRunReport& Report, const TQIPTextOptions& Options = {},
                        TRunMeter* Meter = nullptr);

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
