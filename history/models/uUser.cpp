// One contact's QIP history: ordered insertion with duplicate suppression, and what a QIP header
// shows of a time.
#include "history/models/uUser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "framework/core/uStrings.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uCalendar.h"

namespace parlovex {

namespace {

constexpr std::int64_t kMSecsPerDay = 86'400'000;
// 0001-01-01 and 9999-12-31 23:59:59.999: the dates a header can show.
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958465.99999999;

// Date and time of day as a header shows them. Like the classic date-time split, the time is
// rounded to the millisecond; the day is the integral part and the time of day is taken from
// the magnitude of the fraction (so negative values count backwards by whole days only).
struct TSplitTime {
  std::int64_t Day;        // days since 1899-12-30
  std::int32_t MSecOfDay;  // 0 .. 86,399,999
};

TSplitTime SplitTime(TDateTime time) {
  if (!std::isfinite(time)) time = 0;
  time = std::clamp(time, kMinDateTime, kMaxDateTime);
  const std::int64_t total = std::llround(time * static_cast<double>(kMSecsPerDay));
  const std::int64_t msec = total % kMSecsPerDay;
  return {total / kMSecsPerDay, static_cast<std::int32_t>(msec < 0 ? -msec : msec)};
}

void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

void AppendQIPDateText(std::string& out, TDateTime time) {
  const TCivilDate date = CivilFromDayNumber(SplitTime(time).Day);
  if (date.Day >= 10) out += static_cast<char>('0' + date.Day / 10);
  out += static_cast<char>('0' + date.Day % 10);
  out += '/';
  AppendTwoDigits(out, date.Month);
  out += '/';
  // The clamped range keeps the year within 1..9999.
  const auto year = static_cast<int>(date.Year);
  AppendTwoDigits(out, year / 100);
  AppendTwoDigits(out, year % 100);
}

void AppendQIPTimeText(std::string& out, TDateTime time) {
  const std::int32_t seconds = SplitTime(time).MSecOfDay / 1000;
  AppendTwoDigits(out, seconds / 3600);
  out += ':';
  AppendTwoDigits(out, seconds / 60 % 60);
  out += ':';
  AppendTwoDigits(out, seconds % 60);
}

namespace {

// True when NormalizeLineBreaks would return the text unchanged: every CR is followed by LF
// or ends the text, and every LF follows a CR or ends the text.
bool LineBreaksAreNormal(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    if (p + 1 < end && p[1] != '\n') return false;
  }
  for (const char* p = begin; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    if (p + 1 < end && (p == begin || p[-1] != '\r')) return false;
  }
  return true;
}

}  // namespace

std::string NormalizeMessageText(std::string_view text) {
  if (text == "\t") return {};
  std::string result = NormalizeLineBreaks(text);
  TrimTrailingBlanksInPlace(result);
  return result;
}

void NormalizeMessageTextInPlace(std::string& text) {
  if (text == "\t") {
    text.clear();
    return;
  }
  if (!LineBreaksAreNormal(text)) text = NormalizeLineBreaks(text);
  TrimTrailingBlanksInPlace(text);
  // Texts are kept for the whole run: a string grown piece by piece gives back its spare room.
  if (text.capacity() > text.size() + text.size() / 8 + 32) text.shrink_to_fit();
}

bool IsNormalMessageText(std::string_view text) {
  return text != "\t" && LineBreaksAreNormal(text) &&
         (text.empty() || BlankChars.find(text.back()) == std::string_view::npos);
}

std::string QIPDateText(TDateTime time) {
  std::string out;
  AppendQIPDateText(out, time);
  return out;
}

std::string QIPTimeText(TDateTime time) {
  std::string out;
  AppendQIPTimeText(out, time);
  return out;
}

std::int64_t QIPWholeSecond(TDateTime time) {
  const TSplitTime split = SplitTime(time);
  const std::int64_t second = split.MSecOfDay / 1000;
  return split.Day * 86400 + (split.Day < 0 ? -second : second);
}

namespace {

// The first block of a contact's texts; blocks double up to kMaxTextBlock. A text of more than a
// quarter of that gets a block of its own size.
constexpr std::size_t kFirstTextBlock = 4 * 1024;
constexpr std::size_t kMaxTextBlock = 64 * 1024;

// The event's text as a contact keeps it. A text already normal (another contact's, for one) is
// taken without a copy; any other is normalised into Storage.
std::string_view NormalTextOf(const TUserEventView& event, std::string& storage) {
  if (event.Normal || IsNormalMessageText(event.Text)) return event.Text;
  storage = NormalizeMessageText(event.Text);
  return storage;
}

}  // namespace

std::string_view TUserTexts::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > FLeft) {
    if (text.size() > kMaxTextBlock / 4) {
      FBlocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
      char* const own = FBlocks.back().get();
      std::memcpy(own, text.data(), text.size());
      // The current block keeps its room for the texts behind.
      return {own, text.size()};
    }
    FNextBlockSize =
        FNextBlockSize == 0 ? kFirstTextBlock : std::min(FNextBlockSize * 2, kMaxTextBlock);
    // A text longer than the block's step still fits the block made for it.
    const std::size_t blockSize = std::max(FNextBlockSize, text.size());
    FBlocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    FFree = FBlocks.back().get();
    FLeft = blockSize;
  }
  char* const kept = FFree;
  std::memcpy(kept, text.data(), text.size());
  FFree += text.size();
  FLeft -= text.size();
  return {kept, text.size()};
}

void TUserTexts::Swap(TUserTexts& other) noexcept {
  std::swap(FBlocks, other.FBlocks);
  std::swap(FFree, other.FFree);
  std::swap(FLeft, other.FLeft);
  std::swap(FNextBlockSize, other.FNextBlockSize);
}

TUser::TUser(std::int64_t id, std::string name) : FId(id), FName(std::move(name)) {}

namespace {

std::uint64_t KeyHash(bool incoming, TDateTime time, std::string_view text) {
  const std::uint64_t textHash = std::hash<std::string_view>{}(text);
  const auto second = static_cast<std::uint64_t>(QIPWholeSecond(time));
  std::uint64_t h = textHash ^ ((second * 2 + (incoming ? 1 : 0)) * 0x9E3779B97F4A7C15ull);
  // Final mix, so that the upper bits that choose the slot depend on every input bit.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

constexpr std::uint64_t kSlotIndexMask = 0xFFFFFFFFull;

}  // namespace

void TUser::GrowKeys() const {
  if (FKeys.empty() && !FStore.empty()) {
    // The index was given back: built again from the events, with room for one more.
    std::size_t size = 64;
    while ((FStore.size() + 1) * 2 > size) size *= 2;
    std::vector<std::uint64_t> keys(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t index = 0; index < FStore.size(); ++index) {
      const TStoredEvent& event = FStore[index];
      const std::uint64_t tag = KeyHash(event.Incoming, event.Time, TextOf(event)) >> 32;
      std::size_t pos = static_cast<std::size_t>(tag) & mask;
      while (keys[pos] != 0) pos = (pos + 1) & mask;
      keys[pos] = (tag << 32) | (static_cast<std::uint64_t>(index) + 1);
    }
    FKeys = std::move(keys);
    return;
  }
  std::vector<std::uint64_t> keys(FKeys.empty() ? 64 : FKeys.size() * 2, 0);
  const std::size_t mask = keys.size() - 1;
  for (const std::uint64_t slot : FKeys) {
    if (slot == 0) continue;
    std::size_t pos = static_cast<std::size_t>(slot >> 32) & mask;
    while (keys[pos] != 0) pos = (pos + 1) & mask;
    keys[pos] = slot;
  }
  FKeys = std::move(keys);
}

void TUser::ReleaseDuplicateIndex() {
  FKeys = {};
}

std::uint32_t TUser::NameIndex(std::string_view name) {
  if (name.empty()) return 0;
  if (FNames.empty()) FNames.emplace_back();
  if (const auto it = FNameIndexes.find(name); it != FNameIndexes.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(FNames.size());
  const std::string_view kept = FTexts.Keep(name);
  FNames.push_back(kept);
  FNameIndexes.emplace(kept, index);
  return index;
}

TUserEventView TUser::ViewOf(const TStoredEvent& event) const {
  TUserEventView view(event.Time, TextOf(event),
                      event.Name == 0 ? std::string_view() : FNames[event.Name], event.Incoming,
                      event.NameRead);
  view.Normal = true;
  return view;
}

bool TUser::AddEvent(const TUserEventView& event) {
  const TDateTime time = std::isfinite(event.Time) ? event.Time : 0;
  std::string normalized;
  const std::string_view text = NormalTextOf(event, normalized);

  // A duplicate is found before the event is stored, so that the store only ever grows.
  if ((FStore.size() + 1) * 2 > FKeys.size()) GrowKeys();
  const std::uint64_t tag = KeyHash(event.Incoming, time, text) >> 32;
  const std::int64_t second = QIPWholeSecond(time);
  const std::size_t mask = FKeys.size() - 1;
  std::size_t pos = static_cast<std::size_t>(tag) & mask;
  for (; FKeys[pos] != 0; pos = (pos + 1) & mask) {
    const std::uint64_t slot = FKeys[pos];
    if ((slot >> 32) != tag) continue;
    TStoredEvent& kept = FStore[static_cast<std::size_t>((slot & kSlotIndexMask) - 1)];
    if (kept.Incoming == event.Incoming && QIPWholeSecond(kept.Time) == second &&
        TextOf(kept) == text) {
      if (event.NameRead) {
        kept.Name = NameIndex(event.Name);
        kept.NameRead = true;
      }
      return false;
    }
  }
  const auto index = static_cast<std::uint32_t>(FStore.size());
  FKeys[pos] = (tag << 32) | (static_cast<std::uint64_t>(index) + 1);
  const std::string_view kept = FTexts.Keep(text);
  FStore.push_back(
      {time, kept.data(), kept.size(), NameIndex(event.Name), event.Incoming, event.NameRead});

  // Inserting after every event of a time not greater than its own keeps the events sorted by
  // (Time, arrival); an event at or after the last one simply extends that order.
  if (FOrderSorted && !FOrder.empty() && FStore[FOrder.back()].Time > time) FOrderSorted = false;
  FOrder.push_back(index);
  return true;
}

bool TUser::AddEvent(std::unique_ptr<TUserEvent> event) {
  return event ? AddEvent(TUserEventView(*event)) : false;
}

void TUser::SortOrder() const {
  if (FOrderSorted) return;
  std::sort(FOrder.begin(), FOrder.end(), [this](std::uint32_t a, std::uint32_t b) {
    const TDateTime ta = FStore[a].Time;
    const TDateTime tb = FStore[b].Time;
    return ta < tb || (ta == tb && a < b);
  });
  FOrderSorted = true;
}

TUserEventView TUser::Event(std::size_t index) const {
  SortOrder();
  return ViewOf(FStore[FOrder.at(index)]);
}

std::vector<TUserEvent> TUser::Events() const {
  SortOrder();
  std::vector<TUserEvent> events;
  events.reserve(FOrder.size());
  for (const std::uint32_t index : FOrder) {
    const TUserEventView view = ViewOf(FStore[index]);
    TUserEvent& event = events.emplace_back();
    event.Time = view.Time;
    event.Text.assign(view.Text);
    event.Name.assign(view.Name);
    event.Incoming = view.Incoming;
    event.NameRead = view.NameRead;
  }
  return events;
}

std::optional<TQIPEncoding> QIPEncodingByName(std::string_view name) {
  const std::string key = AsciiLower(name);
  if (key == "utf8") return TQIPEncoding::Utf8;
  for (std::size_t i = 0; i < kQIPEncodingNames.size(); ++i)
    if (key == kQIPEncodingNames[i]) return static_cast<TQIPEncoding>(i);
  return std::nullopt;
}

bool TUser::Contains(const TUserEventView& event) const {
  if (FStore.empty()) return false;
  if (FKeys.empty()) GrowKeys();
  const TDateTime time = std::isfinite(event.Time) ? event.Time : 0;
  std::string normalized;
  const std::string_view text = NormalTextOf(event, normalized);
  const std::uint64_t tag = KeyHash(event.Incoming, time, text) >> 32;
  const std::int64_t second = QIPWholeSecond(time);
  const std::size_t mask = FKeys.size() - 1;
  for (std::size_t pos = static_cast<std::size_t>(tag) & mask; FKeys[pos] != 0;
       pos = (pos + 1) & mask) {
    const std::uint64_t slot = FKeys[pos];
    if ((slot >> 32) != tag) continue;
    const TStoredEvent& known = FStore[static_cast<std::size_t>((slot & kSlotIndexMask) - 1)];
    if (known.Incoming == event.Incoming && QIPWholeSecond(known.Time) == second &&
        TextOf(known) == text) {
      return true;
    }
  }
  return false;
}

void TUser::Reserve(std::size_t count) {
  FOrder.reserve(count);
}

std::vector<TUserEvent> TUser::ReleaseEvents() {
  std::vector<TUserEvent> events = Events();
  ClearEvents();
  return events;
}

void TUser::ClearEvents() {
  FStore = {};
  FOrder = {};
  FOrderSorted = true;
  FKeys = {};
  FNames = {};
  FNameIndexes = {};
  FTexts.Clear();
}

void TUser::TakeEventsOf(TUser& other) {
  if (&other == this) return;
  FStore = std::exchange(other.FStore, {});
  FOrder = std::exchange(other.FOrder, {});
  FOrderSorted = std::exchange(other.FOrderSorted, true);
  FKeys = std::exchange(other.FKeys, {});
  FTexts = std::move(other.FTexts);
  FNames = std::exchange(other.FNames, {});
  FNameIndexes = std::exchange(other.FNameIndexes, {});
}

std::string_view TUser::HeaderName(const TUserEventView& event, std::string_view incomingName,
                                   std::string_view ownName) const {
  if (event.NameRead && !(event.Incoming && !FName.empty())) return event.Name;
  return event.Incoming ? incomingName : ownName;
}

}  // namespace parlovex
