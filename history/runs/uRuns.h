// The history runs: converting an ICQ 2003b table to XML or QIP history, merging an XML tree
// into another, merging a QIP folder into another, and converting XML history to QIP and back.
// Each run is a function of its context and returns its result; each has a file of its own
// (ConvertTableToXml.cpp, ConvertTableToQip.cpp, MergeXml.cpp, MergeQip.cpp, ConvertXmlToQip.cpp,
// ConvertQipToXml.cpp) over the frame of uRunFrame.h.
//
// Threading contract: a run may execute on any thread, also a worker thread while the window's
// thread goes on, and several runs may execute at once on different threads (on different target
// folders: two runs writing the same files race like two programs would). A run touches no
// process-wide state of its own: its run messages go to Context.Messages and its questions to
// Context.Questions, both called on the run's thread; a handler that shows a window must hand
// the question over to the window's thread and wait for the answer there. What the runs share is
// safe for that: the main log (locked), the message list (locked) and the file layer (no state).
// The caller frames a run (busy cursor before it, the end sound after it, also when it throws).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uMsg.h"
#include "framework/core/uTimeZone.h"
#include "framework/core/uTypes.h"
#include "history/models/uDateRange.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/models/uUser.h"
#include "history/runs/uRunJournal.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

// The settings a run reads. Folders end with "/"; file names are joined to them by concatenation.
// The paths are used as they are: the caller resolves what the user typed or a setting holds
// (ResolvePath) before the run, so that names found on disk are never expanded.
struct TRunPaths {
  std::string DBFSource;     // the ICQ 2003b table (Messages*.dbf)
  std::string XMLSource;     // source folder of the XML merge
  std::string TargetDir;     // target folder of XML history
  std::string SourceDirTXT;  // source folder of the QIP merge
  std::string TargetDirTXT;  // target folder of QIP text history
  std::string ContactList;   // contact list file; empty = none
  std::string UserName;      // heads the user's own messages in QIP files
  // The account number owning the history the QIP-to-XML run writes: its month files go below
  // TargetDir + OwnerNumber + "/", as the messenger keeps them.
  std::string OwnerNumber;
};

// Everything a run reads besides its files.
struct TRunContext {
  TRunPaths Paths;
  // Receives every run message of this run after it was logged; empty = log only.
  TRunMessageSink Messages;
  // Shows a question or error of this run (see TMessageDialogHandler); empty = every question
  // goes unanswered, which the file layer takes as Ignore.
  TMessageDialogHandler Questions;
  // Set by another thread (or a signal handler) to ask the run to stop; null = never. The run
  // looks between rows and between files: what it has written by then stays complete, the rest
  // is left as it was, and it ends with the warning "Run stopped by the user.".
  const std::atomic<bool>* StopRequested = nullptr;
  // Receives the run's phases and progress on the run's thread; empty = nothing is reported.
  TRunProgress Progress;
  // The code page of ANSI text (settings key "AnsiCharset" in "Options"): the table's ANSI
  // text, and XML files, QIP files and contact lists without a byte-order mark that are not
  // UTF-8; QIP files written in ANSI.
  TCharset Charset = kDefaultCharset;
  // Charset was chosen by the user (a code page given for the run, or the setting away from its
  // default). When not, a table whose rows hold their text twice (ANSI and Unicode) and show
  // another code page gives the run that one.
  bool CharsetChosen = false;
  // How QIP files are written (settings key "QIPEncoding" in "Options"); a target that is UTF-8
  // already stays UTF-8 either way.
  TQIPEncoding QIPEncoding = TQIPEncoding::Auto;
  // The table-to-QIP run takes the newest contact list of the table's owner (FindContactList)
  // instead of Paths.ContactList; when there is none, it warns and names contacts by number.
  bool ContactListAuto = false;
  // A preview: the run reads and decides everything but writes nothing (no file, no folder);
  // every file it would write goes to Planned instead, named relative to the target folder
  // (Paths.TargetDir or Paths.TargetDirTXT), and the writing messages are left out.
  bool DryRun = false;
  TWritePlanSink Planned;
  // The zone the table's TIME readings were taken in; the table-to-XML run then writes real
  // Unix times. nullptr = the reading counted as UTC. Owned by the caller.
  const TTimeZone* TableTimeZone = nullptr;
  // When another run holds the target folder: true waits for it (stoppable), false ends the run
  // at once with an error.
  bool WaitForTarget = true;
  // The run journal (uRunJournal) in the target folder the caller gave, so that undo can take
  // the run back; a preview keeps none. JournalCommand is what it records as the command;
  // KeepRuns how many runs the target keeps with this one.
  bool Journal = false;
  std::string JournalCommand;
  std::uint32_t KeepRuns = kDefaultKeepRuns;
  // The messages a run writes: one whose time lies outside is left out and counted
  // (LeftOutByRangeCount); no bound = every message. An XML file then is never copied whole.
  TDateRange DateRange;
};

// What a run did, the figures of its closing messages.
struct TRunResult {
  std::uint32_t ReadFileCount = 0;    // existing target files read
  std::uint32_t AddedCount = 0;       // messages added to the target
  std::uint32_t DuplicateCount = 0;   // messages skipped as already there
  std::uint32_t CopiedFileCount = 0;  // files the XML merge copied
  // Files that hold the run's result (copies included; an untouched file that already held it
  // counts), and of those the ones that did not exist before. In a preview: the planned ones.
  std::uint32_t WrittenFileCount = 0;
  std::uint32_t NewFileCount = 0;
  // Files the run should have written or copied but could not (each failure was reported); the
  // run reports "%1 files could not be written." at mlError when there are any.
  std::uint32_t FailedWriteCount = 0;
  // Live table rows not converted because a memo reference points outside the memo file.
  std::uint32_t BadMemoRowCount = 0;
  // Live table rows not converted because their TIME gives no date and time that exist.
  std::uint32_t BadTimeRowCount = 0;
  // QIP messages the target held with "?" for lost characters, now written with the full text.
  std::uint32_t RepairedCount = 0;
  // Messages of the source the date range left out (not written, not counted as duplicates).
  std::uint32_t LeftOutByRangeCount = 0;
  // The cross-format runs: messages the target format cannot hold at all (not written: a time
  // out of its range, a file no contact number names), and messages written without a part the
  // target format has no place for (a message type or data field in QIP, a sender name in XML).
  std::uint32_t UnfitMessageCount = 0;
  std::uint32_t StrippedMessageCount = 0;
  // The worst level among the run's messages and questions; mlNone when there were none.
  TMessageLevel WorstLevel = mlNone;
  // FileNameNumber(Paths.DBFSource) of the table runs and the XML merge, the owner's number.
  std::string OwnerNumber;
  // The run ended early on a stop request.
  bool Stopped = false;
  // Another run held the target and WaitForTarget was false: nothing was written and no target
  // file read (a table run has read its table).
  bool TargetBusy = false;
  // The table is none the run can convert (no dBase table, no column that holds data, its memo
  // file missing, columns missing, too large, not loaded whole); it was reported and nothing was
  // created, read or written.
  bool InputRejected = false;
};

// "Convert Source DBF to Target XML": every live row of Paths.DBFSource into the month files
// below Paths.TargetDir + the table's name less "Messages" + "/".
TRunResult ConvertTableToXml(const TRunContext& Context);
// "Convert Source DBF to QIP TXT": every live row into Paths.TargetDirTXT + number + ".txt",
// named by the contact list; Paths.UserName heads the user's own messages as given.
TRunResult ConvertTableToQip(const TRunContext& Context);
// "Merge Source XML to Target XML": every month file (NUMBER-MMYY.xml) below Paths.XMLSource that
// reads as history into the file of the same name below Paths.TargetDir, copying the files the
// target lacks (a month out of time order is written in order instead); other XML files are left
// out with a warning each.
TRunResult MergeXml(const TRunContext& Context);
// "Merge Source QIP TXT to Target QIP TXT": every text file of Paths.SourceDirTXT into the file
// of its contact in Paths.TargetDirTXT: a file named by a contact number into that number's
// file, any other into the file of the same name (ReadSourceQIPFiles); a target inside the
// source is not read as source.
TRunResult MergeQip(const TRunContext& Context);
// "Convert Source XML to QIP TXT": every month file (NUMBER-MMYY.xml) below Paths.XMLSource into
// the QIP file of its contact (the number of its name) in Paths.TargetDirTXT, named by
// Paths.ContactList; Paths.UserName heads the user's own messages. A message's type and data
// have no place in QIP text: the message is written with its text, and counted.
TRunResult ConvertXmlToQip(const TRunContext& Context);
// "Convert Source QIP TXT to Target XML": every QIP file of Paths.SourceDirTXT named by a contact
// number into the month files of that contact below Paths.TargetDir + Paths.OwnerNumber + "/".
// XML history holds no sender names (counted) and no times before 1970 or after 2106, nor files
// that no contact number names (reported and counted, not converted).
TRunResult ConvertQipToXml(const TRunContext& Context);
// Every run holds the advisory lock of its target folder (TargetDir, or TargetDirTXT for the QIP
// runs) from before it reads until it has written, creating the folder when missing.
// A run writes only inside the target folder it was given (TTargetBounds): a history file or
// folder of the target that is a symbolic link leading out of it is neither read nor written,
// reported once ("... leads out of the target folder ...") and counted among the files not
// written; links that stay inside are followed.
// Every run removes the stale temporary files of killed runs (RemoveStaleTemporaries) in its
// target folder before it writes there. A target file that did not read as history is kept as
// a backup before it is replaced. A table that does not load whole (memo file missing, table
// cut while read) is not converted and nothing is written. The table runs check and load the
// table before anything else: a file that is no message table is reported, and nothing is
// created (no target folder, no lock file). Rows that cannot be placed in time are reported,
// counted (BadTimeRowCount, "%1 rows without a valid time were not converted.") and not converted;
// so are rows whose memo reference is damaged (BadMemoRowCount, "%1 rows with a bad memo were
// not converted."). The messages of single rows show the first few of each kind and then one sum
// ("%1: ... and %2 more rows like it."). A folder the run cannot write in is reported once, with
// the files it kept out ("%1 cannot be written (%2): %3 files in it were not written."), and
// those files are not tried.
// A number a history file or the contact list holds that is not a whole number within its bounds
// is an error of that file (named with its line): a target file is then kept as a backup before
// it is replaced, a contact list is not used.

// The longest run of decimal digits at the end of FileName less its extension ("" when none).
std::string FileNameNumber(std::string_view FileName);

// The columns the table runs need (ID, USERID, SUBJECT, FOLDERID, EXTID, TIME, ALL, ALL2, in this
// order) that a table with these column names lacks.
std::vector<std::string> MissingTableColumns(std::span<const std::string> ColumnNames);

}  // namespace parlovex
