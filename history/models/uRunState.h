// The run state of the XML runs: the table of sections in creation order and the run counters.
// One object per run, owned by the run; nothing here is global.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "history/models/uSection.h"

namespace parlovex {

// AddedCount and DuplicateCount come from TEventCounters and are maintained by InsertEvent; the
// other counters by the runs.
class TRunState : public TEventCounters {
 public:
  std::uint32_t ReadFileCount = 0;    // existing target section files read
  std::uint32_t CopiedFileCount = 0;  // files copied by the merge run

  // Empties the table and sets AddedCount, DuplicateCount and ReadFileCount to 0
  // (CopiedFileCount belongs to the merge path, which resets it itself).
  void Reset();

  std::size_t SectionCount() const { return FSections.size(); }
  TSection& Section(std::size_t Index) { return FSections[Index]; }
  const TSection& Section(std::size_t Index) const { return FSections[Index]; }
  // Every section in creation order. References stay valid until FreeSections / Reset.
  const std::deque<TSection>& Sections() const { return FSections; }

  // Appends a section at the end of the table and returns it. Its UID, Year, Month and FileName
  // identify it from now on and must not be changed.
  TSection& AddSection(TSection Section);

  // The first section in creation order with this UID, Year and Month; nullptr when none.
  TSection* FindSection(std::int64_t UID, std::uint8_t Year, std::uint8_t Month);
  // The first section in creation order with this FileName; nullptr when none.
  TSection* FindSectionByName(std::string_view FileName);

  // Releases every section and empties the table; the counters stay.
  void FreeSections();

 private:
  struct TKey {
    std::int64_t UID;
    std::uint8_t Year;
    std::uint8_t Month;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TKey& Key) const noexcept;
  };
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view Name) const noexcept;
  };

  std::deque<TSection> FSections;
  std::unordered_map<TKey, std::size_t, TKeyHash> FByKey;
  std::unordered_map<std::string, std::size_t, TNameHash, std::equal_to<>> FByName;
};

// Releases every section and empties the table.
void FreeSections(TRunState& State);

}  // namespace parlovex
