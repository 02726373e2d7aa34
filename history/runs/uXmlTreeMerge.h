// The merge of an XML history tree into another: every month file of the source into the file
// of the same name in the target, copying the files the target lacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/uCharset.h"
#include "history/models/uDateRange.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/models/uRunState.h"
#include "history/models/uSection.h"
#include "history/runs/uRuns.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

// Merges every month file below Paths.XMLSource into the section of the same name below
// Paths.TargetDir (read from the target when it is there), copying the files the target lacks
// (planned to Preview instead in a preview); copies that failed, or that Blocked keeps out, are
// added to Failed. Other XML files are left out with a warning each; a target inside the source
// is not read as source. With a Range that limits, only its messages are merged (a file is then
// never copied whole, but written from the messages it adds); LeftOut counts the others.
void MergeXmlTree(const TRunPaths& Paths, TCharset Charset, TRunState& State,
                  const TWritePlanSink* Preview, std::uint32_t& Failed, TRunMeter& Meter,
                  TBlockedFolders& Blocked, TRunReport& Report, const TDateRange& Range = {},
                  std::uint32_t* LeftOut = nullptr);

// Reads every month file below Source (sub-folders too, not the folder Target when it lies
// inside) as MergeXmlTree reads its sources, and hands each file that reads as history to Take
// with its name relative to Source; other XML files are left out with a warning each. Meter goes
// through the files as the phase "Reading history files" and may stop between two files.
void ReadXmlTree(const std::string& Source, const std::string& Target, TCharset Charset,
                 TRunMeter& Meter, TRunReport& Report,
                 const std::function<void(const std::string& Name, TSection& Section)>& Take);

}  // namespace parlovex
