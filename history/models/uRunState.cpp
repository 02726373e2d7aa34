/*
 * Implements the section table of a run: sections are appended to a deque, and two hash maps index
 * them by UID, Year and Month and by file name, each map storing deque indices. Lookups go through
 * the maps, and FreeSections clears the maps and the deque together.
 */
#include "history/models/uRunState.h"

#include <functional>
#include <utility>

namespace parlovex {

std::size_t TRunState::TKeyHash::operator()(const TKey& Key) const noexcept {
  // Year and Month are packed below the scrambled UID: Year 3, Month 5 gives 3 << 8 | 5 = 773.
  const std::uint64_t Mixed = static_cast<std::uint64_t>(Key.UID) * 0x9E3779B97F4A7C15ULL ^
                              (static_cast<std::uint64_t>(Key.Year) << 8 | Key.Month);
  return std::hash<std::uint64_t>{}(Mixed);
}

std::size_t TRunState::TNameHash::operator()(std::string_view Name) const noexcept {
  // Transparent with std::equal_to<>, so FByName is searched by string_view without building a
  // std::string.
  return std::hash<std::string_view>{}(Name);
}

void TRunState::Reset() {
  FreeSections();
  AddedCount = 0;
  DuplicateCount = 0;
  ReadFileCount = 0;
}

TSection& TRunState::AddSection(TSection Section) {
  const std::size_t Index = FSections.size();
  // A deque's push_back keeps references to earlier sections valid, which the returned references
  // rely on.
  FSections.push_back(std::move(Section));
  TSection& Added = FSections.back();
  // The first section of a key wins, as a scan in creation order would find it.
  FByKey.try_emplace(TKey{Added.UID, Added.Year, Added.Month}, Index);
  // Only the first section with a given file name gets an entry, matching FByKey's try_emplace.
  if (FByName.find(std::string_view(Added.FileName)) == FByName.end())
    FByName.emplace(Added.FileName, Index);
  return Added;
}

TSection* TRunState::FindSection(std::int64_t UID, std::uint8_t Year, std::uint8_t Month) {
  const auto Found = FByKey.find(TKey{UID, Year, Month});
  return Found == FByKey.end() ? nullptr : &FSections[Found->second];
}

TSection* TRunState::FindSectionByName(std::string_view FileName) {
  const auto Found = FByName.find(FileName);
  return Found == FByName.end() ? nullptr : &FSections[Found->second];
}

void TRunState::FreeSections() {
  FByKey.clear();
  FByName.clear();
  FSections.clear();
}

void FreeSections(TRunState& State) {
  State.FreeSections();
}

}  // namespace parlovex
