// What the final writes of a run did, and what they would do in a preview that writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace parlovex {

enum class TWriteKind { wkCreate, wkUpdate, wkCopy };

// One file a preview would write.
struct TPlannedWrite {
  TWriteKind Kind = TWriteKind::wkCreate;
  std::string FileName;     // relative to the folder the writer was given, "/" separated
  std::uint32_t Added = 0;  // messages the file gains (0 for a copy)
  // QIP messages whose "?" copy in the file is replaced by their full text.
  std::uint32_t Repaired = 0;
};

// Receives the planned writes of a preview in the order they would happen.
using TWritePlanSink = std::function<void(const TPlannedWrite&)>;

// Files a write step wrote: only files whose content changed on disk count; a file that
// already held the same content was left alone and is Unchanged.
struct TWriteTally {
  std::uint32_t Written = 0;
  std::uint32_t Created = 0;  // of Written, files that did not exist before
  std::uint32_t Failed = 0;   // files that should have been written but could not be
  std::uint32_t Unchanged = 0;
  std::uint32_t Added = 0;  // messages the written files gained
};

}  // namespace parlovex
