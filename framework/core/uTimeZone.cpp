#include "framework/core/uTimeZone.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "framework/platform/uAscii.h"
#include "framework/platform/uCalendar.h"
#include "framework/platform/uSystem.h"

namespace parlovex {

namespace {

// Zone names are paths below the database: only letters, digits, "_", "-", "+" and "/"
// between components that do not begin with "." (so the name cannot leave the folder).
bool IsZoneName(std::string_view Name) {
  if (Name.empty() || Name.size() > 255 || Name.front() == '/' || Name.back() == '/') return false;
  bool componentStart = true;
  for (const char c : Name) {
    if (c == '/') {
      if (componentStart) return false;
      componentStart = true;
      continue;
    }
    const bool plain = IsAsciiAlnum(c) || c == '_' || c == '-' || c == '+';
    if (!plain) return false;
    componentStart = false;
  }
  return true;
}

std::int64_t BigEndian(std::string_view Bytes, std::size_t At, std::size_t Size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < Size; ++i)
    value = (value << 8) | static_cast<unsigned char>(Bytes[At + i]);
  if (Size == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return static_cast<std::int64_t>(value);
}

std::int64_t YearOf(std::int64_t UnixTime) {
  std::int64_t days = UnixTime / 86400;
  if (UnixTime % 86400 < 0) --days;
  return CivilFromDays(days).Year;
}

// The local midnight (as days since the epoch) of day d (0 = Sunday) of week w (5 = last) of
// month m of a year.
std::int64_t RuleDay(std::int64_t Year, int Month, int Week, int Day) {
  const std::int64_t first = DaysFromCivil(Year, Month, 1);
  const int firstWeekday = static_cast<int>(((first % 7) + 7 + 4) % 7);  // 1970-01-01: Thursday
  std::int64_t day = first + (Day - firstWeekday + 7) % 7 + 7 * (Week - 1);
  const int nextMonth = Month == 12 ? 1 : Month + 1;
  const std::int64_t end = DaysFromCivil(Month == 12 ? Year + 1 : Year, nextMonth, 1);
  while (day >= end) day -= 7;
  return day;
}

// Hours of the offsets of a rule (POSIX), and of its change times (the zone database's
// extension, RFC 8536).
constexpr int kMaxOffsetHours = 24;
constexpr int kMaxRuleTimeHours = 167;
// The offsets of a zone file's local time types lie within these (RFC 8536, 3.2); the zone
// database has none beyond about 16 hours. Larger ones are no zone's.
constexpr std::int32_t kMinTypeOffset = -89999;
constexpr std::int32_t kMaxTypeOffset = 93599;

// Parsing of the POSIX TZ string at the end of a TZif file.
class TRuleText {
 public:
  explicit TRuleText(std::string_view Text) : FText(Text) {}
  bool AtEnd() const { return FPos >= FText.size(); }
  bool Take(char c) {
    if (AtEnd() || FText[FPos] != c) return false;
    ++FPos;
    return true;
  }
  bool Name() {
    if (Take('<')) {
      while (!AtEnd() && FText[FPos] != '>') ++FPos;
      return Take('>');
    }
    const std::size_t start = FPos;
    while (!AtEnd() && IsAsciiLetter(FText[FPos])) ++FPos;
    return FPos - start >= 3;
  }
  bool Number(int& Value) {
    const std::size_t start = FPos;
    Value = 0;
    while (!AtEnd() && FText[FPos] >= '0' && FText[FPos] <= '9' && FPos - start < 6)
      Value = Value * 10 + (FText[FPos++] - '0');
    return FPos > start;
  }
  // [+-]hh[:mm[:ss]] in seconds, with at most MaxHours hours and minutes and seconds below 60:
  // a value beyond them is no zone's and would only overflow later arithmetic.
  bool Time(std::int32_t& Seconds, int MaxHours) {
    int sign = 1;
    if (Take('-'))
      sign = -1;
    else
      Take('+');
    int h = 0, m = 0, s = 0;
    if (!Number(h) || h > MaxHours) return false;
    if (Take(':') && (!Number(m) || m > 59)) return false;
    if (Take(':') && (!Number(s) || s > 59)) return false;
    Seconds = sign * (h * 3600 + m * 60 + s);
    return true;
  }
  // Peeks whether an offset follows.
  bool OffsetFollows() const {
    return !AtEnd() &&
           (FText[FPos] == '+' || FText[FPos] == '-' || (FText[FPos] >= '0' && FText[FPos] <= '9'));
  }

 private:
  std::string_view FText;
  std::size_t FPos = 0;
};

}  // namespace

std::optional<TTimeZone::TRule> TTimeZone::ParseRule(std::string_view Text) {
  TRuleText t(Text);
  TRule rule;
  std::int32_t offset = 0;
  // POSIX offsets count west of UTC.
  if (!t.Name() || !t.Time(offset, kMaxOffsetHours)) return std::nullopt;
  rule.StdOffset = -offset;
  if (t.AtEnd()) return rule;
  if (!t.Name()) return std::nullopt;
  rule.HasDst = true;
  rule.DstOffset = rule.StdOffset + 3600;
  if (t.OffsetFollows()) {
    if (!t.Time(offset, kMaxOffsetHours)) return std::nullopt;
    rule.DstOffset = -offset;
  }
  // Without dates the rule of the zone database's own reader holds: the United States' since
  // 2007.
  if (t.AtEnd()) {
    rule.Start = {TRule::TDate::dkMonthWeekDay, 3, 2, 0, 7200};
    rule.End = {TRule::TDate::dkMonthWeekDay, 11, 1, 0, 7200};
    return rule;
  }
  for (TRule::TDate* date : {&rule.Start, &rule.End}) {
    if (!t.Take(',')) return std::nullopt;
    if (t.Take('M')) {
      date->Kind = TRule::TDate::dkMonthWeekDay;
      if (!t.Number(date->Month) || !t.Take('.') || !t.Number(date->Week) || !t.Take('.') ||
          !t.Number(date->Day))
        return std::nullopt;
      if (date->Month < 1 || date->Month > 12 || date->Week < 1 || date->Week > 5 || date->Day > 6)
        return std::nullopt;
    } else if (t.Take('J')) {
      date->Kind = TRule::TDate::dkJulianNoLeap;
      if (!t.Number(date->Day) || date->Day < 1 || date->Day > 365) return std::nullopt;
    } else {
      date->Kind = TRule::TDate::dkJulian;
      if (!t.Number(date->Day) || date->Day > 365) return std::nullopt;
    }
    if (t.Take('/') && !t.Time(date->Time, kMaxRuleTimeHours)) return std::nullopt;
  }
  if (!t.AtEnd()) return std::nullopt;
  return rule;
}

std::optional<TTimeZone> TTimeZone::FromTZif(std::string_view Bytes) {
  constexpr std::size_t kHeader = 44;
  auto counts = [&Bytes](std::size_t At, std::int64_t(&c)[6]) {
    if (Bytes.size() < At + kHeader || Bytes.substr(At, 4) != "TZif") return false;
    for (int i = 0; i < 6; ++i) c[i] = BigEndian(Bytes, At + 20 + 4 * i, 4);
    return std::all_of(std::begin(c), std::end(c), [](std::int64_t v) { return v >= 0; });
  };
  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  std::int64_t c[6];
  if (!counts(0, c)) return std::nullopt;
  const char version = Bytes[4];
  std::size_t at = 0;
  std::size_t timeSize = 4;
  auto blockSize = [&timeSize](const std::int64_t(&n)[6]) {
    return static_cast<std::size_t>(n[3] * static_cast<std::int64_t>(timeSize) + n[3] + n[4] * 6 +
                                    n[5] + n[2] * (timeSize + 4) + n[1] + n[0]);
  };
  if (version >= '2') {
    // The second header and its 64-bit data follow the 32-bit data.
    at = kHeader + blockSize(c);
    timeSize = 8;
    if (!counts(at, c)) return std::nullopt;
  }
  const std::int64_t timecnt = c[3], typecnt = c[4];
  if (typecnt == 0) return std::nullopt;
  std::size_t p = at + kHeader;
  if (Bytes.size() < p + blockSize(c)) return std::nullopt;

  TTimeZone zone;
  std::vector<std::int32_t> typeOffsets(static_cast<std::size_t>(typecnt));
  const std::size_t typesAt = p + static_cast<std::size_t>(timecnt) * (timeSize + 1);
  for (std::size_t i = 0; i < typeOffsets.size(); ++i) {
    typeOffsets[i] = static_cast<std::int32_t>(BigEndian(Bytes, typesAt + 6 * i, 4));
    if (typeOffsets[i] < kMinTypeOffset || typeOffsets[i] > kMaxTypeOffset) return std::nullopt;
  }
  zone.FTransitions.reserve(static_cast<std::size_t>(timecnt));
  zone.FOffsets.reserve(static_cast<std::size_t>(timecnt));
  for (std::int64_t i = 0; i < timecnt; ++i) {
    const std::size_t index = static_cast<unsigned char>(
        Bytes[p + static_cast<std::size_t>(timecnt) * timeSize + static_cast<std::size_t>(i)]);
    if (index >= typeOffsets.size()) return std::nullopt;
    const std::int64_t when =
        BigEndian(Bytes, p + static_cast<std::size_t>(i) * timeSize, timeSize);
    if (!zone.FTransitions.empty() && when <= zone.FTransitions.back()) return std::nullopt;
    zone.FTransitions.push_back(when);
    zone.FOffsets.push_back(typeOffsets[index]);
  }
  // Before the first transition the first type holds (RFC 8536, 3.2).
  zone.FInitialOffset = typeOffsets[0];
  if (version >= '2') {
    const std::size_t footer = p + blockSize(c);
    if (Bytes.size() > footer + 1 && Bytes[footer] == '\n') {
      const std::size_t end = Bytes.find('\n', footer + 1);
      if (end != std::string_view::npos) {
        const std::string_view text = Bytes.substr(footer + 1, end - footer - 1);
        // A rule that does not read is a damaged file, not a zone without a rule.
        if (!text.empty() && !(zone.FRule = ParseRule(text))) return std::nullopt;
      }
    }
  }
  return zone;
}

std::optional<TTimeZone> TTimeZone::Load(std::string_view Name, std::string_view Folder) {
  if (!IsZoneName(Name)) return std::nullopt;
  std::string folder(Folder);
  if (folder.empty()) folder = EnvironmentValue("TZDIR");
  if (folder.empty()) folder = "/usr/share/zoneinfo";
  if (folder.back() != '/') folder += '/';
  std::ifstream in(folder + std::string(Name), std::ios::binary);
  if (!in) return std::nullopt;
  // Zone files are a few kilobytes; anything far larger is not one. Read to the end in pieces,
  // so that only what the file holds is allocated.
  constexpr std::size_t kMaxZoneFile = 1 << 20;
  std::string bytes;
  char piece[4096];
  while (bytes.size() < kMaxZoneFile && in.read(piece, sizeof piece).gcount() > 0)
    bytes.append(piece, static_cast<std::size_t>(in.gcount()));
  return FromTZif(bytes);
}

std::int64_t TTimeZone::RuleDayOf(const TRule::TDate& Date, std::int64_t Year) {
  switch (Date.Kind) {
    case TRule::TDate::dkJulianNoLeap:
      // Day 60 is March 1 in every year.
      return DaysFromCivil(Year, 1, 1) + Date.Day - 1 +
             (IsLeapYear(Year) && Date.Day >= 60 ? 1 : 0);
    case TRule::TDate::dkJulian:
      return DaysFromCivil(Year, 1, 1) + Date.Day;
    case TRule::TDate::dkMonthWeekDay:
      break;
  }
  return RuleDay(Year, Date.Month, Date.Week, Date.Day);
}

std::int32_t TTimeZone::RuleOffsetAt(const TRule& Rule, std::int64_t UnixTime) const {
  if (!Rule.HasDst) return Rule.StdOffset;
  const std::int64_t year = YearOf(UnixTime + Rule.StdOffset);
  // Start is given in standard time, end in daylight time.
  const std::int64_t start = RuleDayOf(Rule.Start, year) * 86400 + Rule.Start.Time - Rule.StdOffset;
  const std::int64_t end = RuleDayOf(Rule.End, year) * 86400 + Rule.End.Time - Rule.DstOffset;
  const bool dst = start < end ? (UnixTime >= start && UnixTime < end)
                               : (UnixTime >= start || UnixTime < end);  // southern hemisphere
  return dst ? Rule.DstOffset : Rule.StdOffset;
}

std::int32_t TTimeZone::OffsetAt(std::int64_t UnixTime) const {
  if (FTransitions.empty() || UnixTime < FTransitions.front())
    return FTransitions.empty() && FRule ? RuleOffsetAt(*FRule, UnixTime) : FInitialOffset;
  if (UnixTime >= FTransitions.back() && FRule) return RuleOffsetAt(*FRule, UnixTime);
  const auto after = std::upper_bound(FTransitions.begin(), FTransitions.end(), UnixTime);
  return FOffsets[static_cast<std::size_t>(after - FTransitions.begin()) - 1];
}

std::int64_t TTimeZone::ToUnixTime(std::int64_t WallSeconds) const {
  // Offsets change at most a few times a year, so the offsets a day before and a day after
  // are the only ones the reading can have been taken with.
  const std::int32_t before = OffsetAt(WallSeconds - 86400);
  const std::int32_t after = OffsetAt(WallSeconds + 86400);
  std::optional<std::int64_t> best;
  for (const std::int32_t offset : {before, after}) {
    const std::int64_t candidate = WallSeconds - offset;
    if (OffsetAt(candidate) == offset && (!best || candidate < *best)) best = candidate;
  }
  return best ? *best : WallSeconds - before;
}

}  // namespace parlovex
