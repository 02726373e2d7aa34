// A time zone of the system's zone database (TZif files below /usr/share/zoneinfo, or TZDIR),
// read once into memory, so that readings can be converted on any thread without touching the
// process-wide zone (TZ, tzset).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {

class TTimeZone {
 public:
  // The zone of an IANA name ("Europe/Prague", "UTC"). Nothing when the name is no zone name
  // (empty, absolute, with "." components or odd characters) or no zone file of that name
  // exists or can be read. Folder: the zone database; empty = TZDIR, else /usr/share/zoneinfo.
  static std::optional<TTimeZone> Load(std::string_view Name, std::string_view Folder = {});
  // The zone from the bytes of a TZif file; nothing when they are not one, or a damaged one: an
  // offset beyond 26 hours, a rule at its end that does not read or whose values lie beyond
  // any zone's.
  static std::optional<TTimeZone> FromTZif(std::string_view Bytes);

  // Offset from UTC in seconds at a Unix time.
  std::int32_t OffsetAt(std::int64_t UnixTime) const;
  // The Unix time of a wall-clock reading in this zone, the reading given as seconds counted as
  // if it were UTC. A reading that occurs twice (clocks turned back) is taken as the first one;
  // a reading that never occurs (clocks turned forward) is taken with the offset before the
  // change, which moves it forward by the change like a clock that was not turned.
  std::int64_t ToUnixTime(std::int64_t WallSeconds) const;

 private:
  // A rule "std offset [dst [offset][,start[/time],end[/time]]]", for times after the last
  // transition.
  struct TRule {
    std::int32_t StdOffset = 0;  // seconds east of UTC
    std::int32_t DstOffset = 0;
    bool HasDst = false;
    struct TDate {
      // Mm.w.d; Jn (day 1 to 365, February 29 never counted); n (day 0 to 365)
      enum TKind : std::uint8_t { dkMonthWeekDay, dkJulianNoLeap, dkJulian } Kind = dkMonthWeekDay;
      int Month = 0, Week = 0, Day = 0;
      std::int32_t Time = 7200;  // local seconds after midnight
    } Start, End;
  };
  static std::optional<TRule> ParseRule(std::string_view Text);
  // The local midnight (days since the epoch) of a rule's date in a year.
  static std::int64_t RuleDayOf(const TRule::TDate& Date, std::int64_t Year);
  std::int32_t RuleOffsetAt(const TRule& Rule, std::int64_t UnixTime) const;

  std::vector<std::int64_t> FTransitions;  // Unix times, ascending
  std::vector<std::int32_t> FOffsets;      // the offset from each transition on
  std::int32_t FInitialOffset = 0;         // before the first transition
  std::optional<TRule> FRule;
};

}  // namespace parlovex
