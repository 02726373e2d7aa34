// The four history runs: converting an ICQ 2003b table to XML or QIP history, merging an XML tree
// into another and merging a QIP folder into another. Each run is a function of its context and
// returns its result.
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
#include <string>
#include <string_view>

#include "framework/core/uMsg.h"
#include "framework/core/uTypes.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"

namespace parlovex {

// Tags of the run procedure's three menu items. Bit 0 set selects the XML merge.
inline constexpr int kTagDBFToXML = 0;
inline constexpr int kTagMergeXML = 1;
inline constexpr int kTagDBFToQIP = 2;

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
  // When another run holds the target folder: true waits for it (stoppable), false ends the run
  // at once with an error.
  bool WaitForTarget = true;
};

// What a run did, the figures of its closing messages.
struct TRunResult {
  std::uint32_t ReadFileCount = 0;    // existing target files read
  std::uint32_t AddedCount = 0;       // messages added to the target
  std::uint32_t DuplicateCount = 0;   // messages skipped as already there
  std::uint32_t CopiedFileCount = 0;  // files the XML merge copied
  // The worst level among the run's messages and questions; mlNone when there were none.
  TMessageLevel WorstLevel = mlNone;
  // FileNameNumber(Paths.DBFSource) of the table runs and the XML merge, the owner's number.
  std::string OwnerNumber;
  // The run ended early on a stop request.
  bool Stopped = false;
  // Another run held the target and WaitForTarget was false: nothing was read or written.
  bool TargetBusy = false;
};

// "Convert Source DBF to Target XML": every live row of Paths.DBFSource into the month files
// below Paths.TargetDir + the table's name less "Messages" + "/".
TRunResult ConvertTableToXml(const TRunContext& Context);
// "Convert Source DBF to QIP TXT": every live row into Paths.TargetDirTXT + number + ".txt",
// named by the contact list; Paths.UserName heads the user's own messages as given.
TRunResult ConvertTableToQip(const TRunContext& Context);
// "Merge Source XML to Target XML": every XML file below Paths.XMLSource into the file of the
// same name below Paths.TargetDir, copying the files the target lacks.
TRunResult MergeXml(const TRunContext& Context);
// "Merge Source QIP TXT to Target QIP TXT": every text file of Paths.SourceDirTXT into the file
// of its contact in Paths.TargetDirTXT.
TRunResult MergeQip(const TRunContext& Context);
// The run of the run procedure's menu item Tag (kTagDBFToXML, kTagMergeXML, kTagDBFToQIP).
TRunResult RunForTag(int Tag, const TRunContext& Context);
// Every run holds the advisory lock of its target folder (TargetDir, or TargetDirTXT for the QIP
// runs) from before it reads until it has written, creating the folder when missing.
// Every run: an error that ends it (a rejected number in a history file, a bad contact list
// number) leaves through an exception after the clean-up; nothing has been written then.

// The longest run of decimal digits at the end of FileName less its extension ("" when none).
std::string FileNameNumber(std::string_view FileName);

}  // namespace parlovex
