// One run as a front end asks for it: which of the runs, on which paths, with which options.
// The window and the command line both build a TRunRequest and turn it into the run's context,
// so that the defaults and the paths each run reads are decided in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/uCharset.h"
#include "framework/core/uTimeZone.h"
#include "history/models/uDateRange.h"
#include "history/runs/uRunJournal.h"
#include "history/runs/uRuns.h"

namespace parlovex {

// The runs.
enum TRunKind : std::uint8_t {
  rkConvertTableToXml,  // ConvertTableToXml
  rkConvertTableToQip,  // ConvertTableToQip
  rkMergeXml,           // MergeXml
  rkMergeQip,           // MergeQip
  rkConvertXmlToQip,    // ConvertXmlToQip
  rkConvertQipToXml     // ConvertQipToXml
};

// The run reads an ICQ 2003b table (else a source folder).
bool ReadsTable(TRunKind Kind);
// The run writes QIP text files (else XML history).
bool WritesQip(TRunKind Kind);

// The run reads XML history (else a table or QIP text).
bool ReadsXml(TRunKind Kind);

// Runs the run of Kind (on the calling thread, as the run functions do).
TRunResult RunOfKind(TRunKind Kind, const TRunContext& Context);

struct TRunRequest {
  TRunKind Kind = rkConvertTableToXml;
  // The table file of the table runs, the source folder of the merges; the target folder. As the
  // run uses them: resolved, folders ending with "/".
  std::string Source;
  std::string Target;
  // The contact list file of the QIP runs; empty = none. ContactListAuto: the table-to-QIP run
  // looks for its owner's newest one instead.
  std::string ContactList;
  bool ContactListAuto = false;
  // Heads the user's own messages in QIP files (see DefaultUserName).
  std::string UserName;
  // The account number the QIP-to-XML run writes below (see AccountNumberInPath).
  std::string OwnerNumber;
  // The messages the run writes; no bound = all.
  TDateRange DateRange;
  // As in TRunContext.
  TCharset Charset = kDefaultCharset;
  bool CharsetChosen = false;
  TQIPEncoding QIPEncoding = TQIPEncoding::Auto;
  bool DryRun = false;
  bool WaitForTarget = true;
  bool Journal = false;
  std::string JournalCommand;
  std::uint32_t KeepRuns = kDefaultKeepRuns;
  const TTimeZone* TableTimeZone = nullptr;

  // The context of the run: the paths of its kind and the options; the handlers (messages,
  // questions, progress, planned writes) and the stop flag are left for the caller to set.
  TRunContext Context() const;
};

// The user name of the QIP runs when none was given: the environment's USERNAME, else USER
// (GetEnv gives a variable's value, "" when unset).
std::string DefaultUserName(const std::function<std::string(const char*)>& GetEnv);

}  // namespace parlovex
