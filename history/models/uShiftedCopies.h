// Telling a repeated conversion with another time zone by what it adds: messages equal to
// messages the target already held in contact, direction and text, moved by whole hours (up to
// 14) or by a 30 or 45 minute zone offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace parlovex {

class TShiftedCopies {
 public:
  // The key of a message: its contact, direction and text.
  static std::uint64_t Key(std::string_view Contact, bool Incoming, std::string_view Text);
  // A message the target held before the run, and one the run added (times in seconds).
  void AddExisting(std::uint64_t Key, std::int64_t Time);
  void AddNew(std::uint64_t Key, std::int64_t Time);
  // AddNew for a message whose key is not needed: while the target held nothing, no key is.
  void CountNew() { ++FAdded; }
  bool HasExisting() const { return !FExisting.empty(); }

  struct TFinding {
    std::uint32_t Count = 0;  // added messages that are copies moved by Offset
    std::int64_t Offset = 0;  // seconds the copies lie after the messages already there
  };
  // The offset most added messages are moved copies by, when that holds for at least half of
  // them; nullopt otherwise. Each added message is compared with the messages of its key within
  // 14 hours, so the work grows with the messages, not with their square.
  std::optional<TFinding> Find();

 private:
  std::unordered_map<std::uint64_t, std::vector<std::int64_t>> FExisting;
  std::vector<std::pair<std::uint64_t, std::int64_t>> FNew;  // those with a key held before
  std::uint64_t FAdded = 0;
};

// "+1 hour", "-5 hours", "+5:30 hours", "-0:45 hours".
std::string ShiftText(std::int64_t Offset);

}  // namespace parlovex
