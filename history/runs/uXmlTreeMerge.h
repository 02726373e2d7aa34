// The merge of an XML history tree into another: every month file of the source into the file
// of the same name in the target, copying the files the target lacks.
#pragma once

#include <cstdint>

#include "framework/core/uCharset.h"
#include "history/models/uRunProgress.h"
#include "history/models/uRunState.h"
#include "history/runs/uRuns.h"
#include "history/writers/uBlockedFolders.h"
#include "history/writers/uWritePlan.h"

namespace parlovex {

// Merges every month file below Paths.XMLSource into the section of the same name below
// Paths.TargetDir (read from the target when it is there), copying the files the target lacks
// (planned to Preview instead in a preview); copies that failed, or that Blocked keeps out, are
// added to Failed. Other XML files are left out with a warning each; a target inside the source
// is not read as source.
void MergeXmlTree(const TRunPaths& Paths, TCharset Charset, TRunState& State,
                  const TWritePlanSink* Preview, std::uint32_t& Failed, TRunMeter& Meter,
                  TBlockedFolders& Blocked);

}  // namespace parlovex
