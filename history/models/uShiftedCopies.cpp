// Counting added messages that are moved copies of messages the target held.
#include "history/models/uShiftedCopies.h"

#include <algorithm>
#include <map>
#include <string>

#include "framework/core/uHash64.h"

namespace parlovex {

namespace {

constexpr std::int64_t kMaxShift = 14 * 3600;
// Every zone offset in use is a multiple of a quarter hour; only whole hours and the 30 and 45
// minute offsets count.
bool IsZoneShift(std::int64_t offset) {
  const std::int64_t minutes = (offset < 0 ? -offset : offset) % 3600 / 60;
  return offset != 0 && offset % 60 == 0 && (minutes == 0 || minutes == 30 || minutes == 45) &&
         offset >= -kMaxShift && offset <= kMaxShift;
}

}  // namespace

std::uint64_t TShiftedCopies::Key(std::string_view Contact, bool Incoming, std::string_view Text) {
  THash64 hash;
  hash.Add(Contact);
  const char separator[2] = {'\0', Incoming ? '1' : '0'};
  hash.Add(separator, sizeof separator);
  hash.Add(Text);
  return hash.Value();
}

void TShiftedCopies::AddExisting(std::uint64_t Key, std::int64_t Time) {
  FExisting[Key].push_back(Time);
}

void TShiftedCopies::AddNew(std::uint64_t Key, std::int64_t Time) {
  ++FAdded;
  if (FExisting.contains(Key)) FNew.emplace_back(Key, Time);
}

std::optional<TShiftedCopies::TFinding> TShiftedCopies::Find() {
  if (FNew.empty()) return std::nullopt;
  for (auto& [key, times] : FExisting) std::sort(times.begin(), times.end());
  std::map<std::int64_t, std::uint32_t> counts;
  std::vector<std::int64_t> seen;
  for (const auto& [key, time] : FNew) {
    const std::vector<std::int64_t>& times = FExisting.find(key)->second;
    seen.clear();
    for (auto it = std::lower_bound(times.begin(), times.end(), time - kMaxShift);
         it != times.end() && *it <= time + kMaxShift; ++it) {
      const std::int64_t offset = time - *it;
      if (IsZoneShift(offset) && std::find(seen.begin(), seen.end(), offset) == seen.end()) {
        seen.push_back(offset);
        ++counts[offset];
      }
    }
  }
  TFinding best;
  for (const auto& [offset, count] : counts)
    if (count > best.Count) best = {count, offset};
  if (best.Count == 0 || std::uint64_t{best.Count} * 2 < FAdded) return std::nullopt;
  return best;
}

std::string ShiftText(std::int64_t Offset) {
  const std::int64_t minutes = (Offset < 0 ? -Offset : Offset) / 60;
  std::string text = Offset < 0 ? "-" : "+";
  text += std::to_string(minutes / 60);
  // Appended piece by piece: GCC 12 at -O3 flags "text" + std::string with a false -Wrestrict.
  if (minutes % 60) {
    text += ':';
    text += std::to_string(minutes % 60);
  }
  text += minutes == 60 ? " hour" : " hours";
  return text;
}

}  // namespace parlovex
