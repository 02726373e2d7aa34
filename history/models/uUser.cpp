// One contact's QIP history: ordered insertion with duplicate suppression, QIP headers, reading
// and writing one contact's text file.
#include "history/models/uUser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "framework/core/uFile.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uStrings.h"
#include "framework/platform/uAscii.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

std::string UserName;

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

void AppendDateText(std::string& out, TDateTime time) {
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

void AppendTimeText(std::string& out, TDateTime time) {
  const std::int32_t seconds = SplitTime(time).MSecOfDay / 1000;
  AppendTwoDigits(out, seconds / 3600);
  out += ':';
  AppendTwoDigits(out, seconds / 60 % 60);
  out += ':';
  AppendTwoDigits(out, seconds % 60);
}

// A date read from a header plus the time of day read from it, as the header meant it.
TDateTime ComposeDateTime(TDateTime date, TDateTime timeOfDay) {
  return date < 0 ? date - timeOfDay : date + timeOfDay;
}

int TwoDigits(const char* p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// The usual header "... (hh:mm:ss d/mm/yyyy)" with a valid time and date, read directly; the
// same value as the general reading below. Anything else gives nothing.
std::optional<TDateTime> ParsePlainHeader(std::string_view line) {
  const std::size_t open = line.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(open + 1);
  const std::size_t close = rest.find(')');
  // The brackets close the line (blanks may follow).
  if (close == std::string_view::npos ||
      rest.find_first_not_of(" \t", close + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string_view inner = rest.substr(0, close);
  // "hh:mm:ss " then "d/mm/yyyy" or "dd/mm/yyyy".
  if (inner.size() != 18 && inner.size() != 19) return std::nullopt;
  const char* t = inner.data();
  if (!IsAsciiDigit(t[0]) || !IsAsciiDigit(t[1]) || t[2] != ':' || !IsAsciiDigit(t[3]) ||
      !IsAsciiDigit(t[4]) || t[5] != ':' || !IsAsciiDigit(t[6]) || !IsAsciiDigit(t[7]) ||
      t[8] != ' ') {
    return std::nullopt;
  }
  const char* d = t + 9;
  int day = d[0] - '0';
  if (!IsAsciiDigit(d[0])) return std::nullopt;
  if (inner.size() == 19) {
    if (!IsAsciiDigit(d[1])) return std::nullopt;
    day = TwoDigits(d);
    ++d;
  }
  if (d[1] != '/' || !IsAsciiDigit(d[2]) || !IsAsciiDigit(d[3]) || d[4] != '/' ||
      !IsAsciiDigit(d[5]) || !IsAsciiDigit(d[6]) || !IsAsciiDigit(d[7]) || !IsAsciiDigit(d[8])) {
    return std::nullopt;
  }
  const int hour = TwoDigits(t);
  const int minute = TwoDigits(t + 3);
  const int second = TwoDigits(t + 6);
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const std::optional<TDateTime> date =
      TryEncodeDate(TwoDigits(d + 5) * 100 + TwoDigits(d + 7), TwoDigits(d + 2), day);
  if (!date) return std::nullopt;
  const TDateTime timeOfDay =
      static_cast<TDateTime>((hour * 3600 + minute * 60 + second) * 1000) / 86'400'000.0;
  return ComposeDateTime(*date, timeOfDay);
}

// Digits only, as a number; nothing for an empty text or any other character.
std::optional<int> DigitsValue(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "h:mm" or "h:mm:ss" (one or two digits of hours; ":" or, as some locales write it, ".") as
// seconds of the day.
std::optional<int> ClockSeconds(std::string_view text) {
  const std::size_t first = text.find_first_of(":.");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(separator, start);
    if (count == parts.size()) return std::nullopt;
    parts[count++] = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count < 2) return std::nullopt;
  // Minutes and seconds have two digits; -1 marks a part that is no number.
  const int hour = DigitsValue(parts[0], 2).value_or(-1);
  const int minute = parts[1].size() == 2 ? DigitsValue(parts[1], 2).value_or(-1) : -1;
  int second = 0;
  if (count == 3) second = parts[2].size() == 2 ? DigitsValue(parts[2], 2).value_or(-1) : -1;
  if (hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return hour * 3600 + minute * 60 + second;
}

// "d/mm/yyyy" (also with "." or "-", one or two digits of day and month) or "yyyy-mm-dd".
std::optional<TDateTime> HeaderDate(std::string_view text) {
  const std::size_t first = text.find_first_of("/.-");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  const std::size_t second = text.find(separator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view a = text.substr(0, first);
  const std::string_view b = text.substr(first + 1, second - first - 1);
  const std::string_view c = text.substr(second + 1);
  const bool yearFirst = a.size() == 4;
  const std::optional<int> year = DigitsValue(yearFirst ? a : c, 4);
  const std::optional<int> month = DigitsValue(b, 2);
  const std::optional<int> day = DigitsValue(yearFirst ? c : a, 2);
  if (!year || !month || !day || (yearFirst ? c : a).empty() || (yearFirst ? a : c).size() != 4)
    return std::nullopt;
  return TryEncodeDate(*year, *month, *day);
}

// The time and date of a header line "Name (hh:mm:ss d/mm/yyyy)"; nothing when the line is no
// header. The general form also takes the forms of other locales ("h.mm", no seconds, an AM/PM
// marker before or after the time, "." or "-" in the date); the brackets must close the line.
std::optional<TDateTime> ParseHeader(std::string_view line) {
  if (const std::optional<TDateTime> plain = ParsePlainHeader(line)) return *plain;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (!line.ends_with(')')) return std::nullopt;
  const std::size_t open = line.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view inner = line.substr(open + 1, line.size() - open - 2);
  // [marker] time [marker] date
  std::array<std::string_view, 3> words;
  std::size_t count = 0;
  for (std::size_t at = 0; at < inner.size();) {
    if (inner[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t blank = std::min(inner.find(' ', at), inner.size());
    if (count == words.size()) return std::nullopt;
    words[count++] = inner.substr(at, blank - at);
    at = blank;
  }
  if (count < 2) return std::nullopt;
  const std::optional<TDateTime> date = HeaderDate(words[count - 1]);
  if (!date) return std::nullopt;
  // The time is the first word, or the second one behind a marker (which has no digits).
  const std::size_t timeIndex =
      count == 3 && words[0].find_first_of("0123456789") == std::string_view::npos ? 1 : 0;
  std::optional<int> seconds = ClockSeconds(words[timeIndex]);
  if (!seconds) return std::nullopt;
  if (count == 3) {
    // The marker has no digits; "PM" (any case, dots allowed) moves 1..11 o'clock by 12 hours,
    // "AM" moves 12 o'clock to 0; other markers leave the hours as written.
    const std::string_view marker = words[timeIndex == 0 ? 1 : 0];
    std::string letters;
    for (const char c : marker) {
      if (IsAsciiDigit(c)) return std::nullopt;
      if (c != '.') letters += AsciiLower(c);
    }
    const int hour = *seconds / 3600;
    if (letters == "pm" && hour >= 1 && hour <= 11) *seconds += 12 * 3600;
    if (letters == "am" && hour == 12) *seconds -= 12 * 3600;
  }
  const TDateTime timeOfDay = static_cast<TDateTime>(*seconds * 1000) / 86'400'000.0;
  return ComposeDateTime(*date, timeOfDay);
}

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

std::string QIPDateText(TDateTime time) {
  std::string out;
  AppendDateText(out, time);
  return out;
}

std::string QIPTimeText(TDateTime time) {
  std::string out;
  AppendTimeText(out, time);
  return out;
}

std::int64_t QIPWholeSecond(TDateTime time) {
  const TSplitTime split = SplitTime(time);
  const std::int64_t second = split.MSecOfDay / 1000;
  return split.Day * 86400 + (split.Day < 0 ? -second : second);
}

TUser::TUser(std::int64_t id, std::string name) : FId(id), FName(std::move(name)) {}

namespace {

std::uint64_t KeyHash(const TUserEvent& event) {
  const std::uint64_t text = std::hash<std::string_view>{}(event.Text);
  const auto second = static_cast<std::uint64_t>(QIPWholeSecond(event.Time));
  std::uint64_t h = text ^ ((second * 2 + (event.Incoming ? 1 : 0)) * 0x9E3779B97F4A7C15ull);
  // Final mix, so that the upper bits that choose the slot depend on every input bit.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

constexpr std::uint64_t kSlotIndexMask = 0xFFFFFFFFull;

}  // namespace

bool TUser::SameKey(std::uint32_t a, std::uint32_t b) const {
  const TUserEvent& x = FStore[a];
  const TUserEvent& y = FStore[b];
  return x.Incoming == y.Incoming && QIPWholeSecond(x.Time) == QIPWholeSecond(y.Time) &&
         x.Text == y.Text;
}

void TUser::GrowKeys() {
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

bool TUser::AddEvent(TUserEvent event) {
  if (!std::isfinite(event.Time)) event.Time = 0;
  NormalizeMessageTextInPlace(event.Text);

  // The candidate takes the next index; it stays only when it is no duplicate.
  if ((FStore.size() + 1) * 2 > FKeys.size()) GrowKeys();
  const auto index = static_cast<std::uint32_t>(FStore.size());
  const std::uint64_t tag = KeyHash(event) >> 32;
  FStore.push_back(std::move(event));
  const std::size_t mask = FKeys.size() - 1;
  std::size_t pos = static_cast<std::size_t>(tag) & mask;
  for (; FKeys[pos] != 0; pos = (pos + 1) & mask) {
    const std::uint64_t slot = FKeys[pos];
    const auto kept = static_cast<std::uint32_t>((slot & kSlotIndexMask) - 1);
    if ((slot >> 32) == tag && SameKey(kept, index)) {
      if (FStore[index].NameRead) {
        FStore[kept].Name = std::move(FStore[index].Name);
        FStore[kept].NameRead = true;
      }
      FStore.pop_back();
      return false;
    }
  }
  FKeys[pos] = (tag << 32) | (static_cast<std::uint64_t>(index) + 1);

  // Inserting after every event of a time not greater than its own keeps the events sorted by
  // (Time, arrival); an event at or after the last one simply extends that order.
  if (FOrderSorted && !FOrder.empty() && FStore[FOrder.back()].Time > FStore[index].Time) {
    FOrderSorted = false;
  }
  FOrder.push_back(index);
  return true;
}

bool TUser::AddEvent(std::unique_ptr<TUserEvent> event) {
  return event ? AddEvent(std::move(*event)) : false;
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

const TUserEvent& TUser::Event(std::size_t index) const {
  SortOrder();
  return FStore[FOrder.at(index)];
}

std::vector<TUserEvent> TUser::Events() const {
  SortOrder();
  std::vector<TUserEvent> events;
  events.reserve(FOrder.size());
  for (const std::uint32_t index : FOrder) events.push_back(FStore[index]);
  return events;
}

std::optional<TQIPEncoding> QIPEncodingByName(std::string_view name) {
  const std::string key = AsciiLower(name);
  if (key == "utf8") return TQIPEncoding::Utf8;
  for (std::size_t i = 0; i < kQIPEncodingNames.size(); ++i)
    if (key == kQIPEncodingNames[i]) return static_cast<TQIPEncoding>(i);
  return std::nullopt;
}

bool TUser::Contains(const TUserEvent& event) const {
  if (FKeys.empty()) return false;
  TUserEvent probe;
  probe.Incoming = event.Incoming;
  probe.Time = std::isfinite(event.Time) ? event.Time : 0;
  probe.Text = event.Text;
  NormalizeMessageTextInPlace(probe.Text);
  const std::uint64_t tag = KeyHash(probe) >> 32;
  const std::size_t mask = FKeys.size() - 1;
  for (std::size_t pos = static_cast<std::size_t>(tag) & mask; FKeys[pos] != 0;
       pos = (pos + 1) & mask) {
    const std::uint64_t slot = FKeys[pos];
    if ((slot >> 32) != tag) continue;
    const TUserEvent& known = FStore[static_cast<std::size_t>((slot & kSlotIndexMask) - 1)];
    if (known.Incoming == probe.Incoming &&
        QIPWholeSecond(known.Time) == QIPWholeSecond(probe.Time) && known.Text == probe.Text) {
      return true;
    }
  }
  return false;
}

namespace {

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A line made only of the characters of a separator line: the start of one, cut off.
bool IsSeparatorPiece(std::string_view line) {
  return !line.empty() && line.find_first_not_of("-<>") == std::string_view::npos;
}

// True when the file's last line has no line break behind it: the file was cut off in it.
bool LastLineUnended(TFile& file) {
  const std::int64_t unit = file.Charset() == fcUTF16LE ? 2 : 1;
  if (file.FileSize() < unit || !file.Seek(file.FileSize() - unit)) return false;
  char last[2] = {};
  if (!file.BlockRead(last, static_cast<std::size_t>(unit))) return false;
  return last[0] != '\n' || (unit == 2 && last[1] != '\0');
}

}  // namespace

bool TUser::FromQIP(std::string_view fileName, TCharset charset, TQIPEncoding* encoding,
                    bool* readAsHistory) {
  if (readAsHistory) *readAsHistory = false;
  TFile file;
  file.SetAnsiCharset(charset);
  file.SetDetectUtf8(true);
  if (!file.Open(fileName, fmReadOnly, kFileFlagSequentialScan)) return false;
  if (encoding) *encoding = file.Charset() == fcAnsi ? TQIPEncoding::Ansi : TQIPEncoding::Utf8;
  // Lines (counted from 1) of text in front of the first message.
  std::uint64_t strayFirst = 0;
  std::uint64_t strayLast = 0;
  std::uint64_t lineNumber = 0;
  bool anyMessage = false;

  std::optional<TUserEvent> current;
  // A separator line waits for the next line: only a valid header makes it start a message.
  std::string separator;
  bool separatorWaits = false;
  // Where the current text stood before its last line, and whether that line (with the
  // separator in front of it) may be the beginning of a block cut off by the end of the file.
  std::size_t lastTextMark = 0;
  bool lastLineOpensBlock = false;
  const auto addText = [&](std::string_view text, std::uint64_t at) {
    if (current) {
      current->Text += text;
      current->Text += "\r\n";
    } else if (!IsBlankLine(text)) {
      if (strayFirst == 0) strayFirst = at;
      strayLast = at;
    }
  };
  std::string line;
  while (file.Readln(line)) {
    ++lineNumber;
    lastTextMark = current ? current->Text.size() : 0;
    lastLineOpensBlock = false;
    if (separatorWaits) {
      separatorWaits = false;
      if (const std::optional<TDateTime> time = ParseHeader(line)) {
        if (current) AddEvent(std::move(*current));
        current.emplace();
        current->Incoming = separator == kQIPIncomingSeparator;
        current->Time = *time;
        // The name is everything in front of the time in brackets, less the blank before them.
        std::string_view name = std::string_view(line).substr(0, line.rfind('('));
        if (name.ends_with(' ')) name.remove_suffix(1);
        current->Name.assign(name);
        current->NameRead = true;
        anyMessage = true;
        continue;
      }
      // A separator line inside a message (a quoted chat log): it is text like the next line.
      addText(separator, lineNumber - 1);
      lastLineOpensBlock = true;
    }
    if (line == kQIPIncomingSeparator || line == kQIPOutgoingSeparator) {
      separator = line;
      separatorWaits = true;
      continue;
    }
    if (IsSeparatorPiece(line)) lastLineOpensBlock = true;
    addText(line, lineNumber);
  }
  // A file cut off inside a block: a separator without its header, or a last line without its
  // line break. What was cut off before the header was complete is no text of the message in
  // front of it, so that message still equals its copies elsewhere.
  std::uint64_t cutLine = 0;
  if (separatorWaits) {
    cutLine = lineNumber;
  } else if (lineNumber > 0 && LastLineUnended(file)) {
    cutLine = lineNumber;
    if (lastLineOpensBlock && current) current->Text.resize(lastTextMark);
  }
  if (current) AddEvent(std::move(*current));
  file.Close();
  if (strayFirst != 0) {
    AddRunMessage(kMsgQIPStrayText,
                  {std::string(fileName), std::to_string(strayFirst), std::to_string(strayLast)},
                  mlWarning);
  }
  if (cutLine != 0) {
    AddRunMessage(kMsgQIPCutOff, {std::string(fileName), std::to_string(cutLine)}, mlWarning);
  }
  if (readAsHistory)
    *readAsHistory = strayFirst == 0 && cutLine == 0 && (anyMessage || lineNumber == 0);
  return true;
}

std::string TUser::ToQIP() const {
  return QIPText(UserName);
}

std::string TUser::QIPText(std::string_view ownName) const {
  if (FStore.empty()) return {};
  SortOrder();
  const std::string incomingName = IncomingName();
  std::size_t size = 0;
  for (const TUserEvent& event : FStore) size += event.Text.size();
  size += FStore.size() *
          (kQIPIncomingSeparator.size() + std::max(incomingName.size(), ownName.size()) + 32);
  std::string out;
  out.reserve(size);
  for (const std::uint32_t index : FOrder) {
    const TUserEvent& event = FStore[index];
    out += event.Incoming ? kQIPIncomingSeparator : kQIPOutgoingSeparator;
    out += "\r\n";
    const std::string_view name = HeaderName(event, incomingName, ownName);
    if (!name.empty()) {
      out += name;
      out += ' ';
    }
    out += '(';
    AppendTimeText(out, event.Time);
    out += ' ';
    AppendDateText(out, event.Time);
    out += ")\r\n";
    out += event.Text;
    out += "\r\n\r\n";
  }
  return out;
}

std::string_view TUser::HeaderName(const TUserEvent& event, std::string_view incomingName,
                                   std::string_view ownName) const {
  if (event.NameRead && !(event.Incoming && !FName.empty())) return event.Name;
  return event.Incoming ? incomingName : ownName;
}

bool TUser::ToQIP(std::string_view fileName) const {
  return ToQIP(fileName, UserName);
}

bool TUser::ToQIP(std::string_view fileName, std::string_view ownName) const {
  return ToQIP(fileName, ownName, TQIPEncoding::Ansi, kDefaultCharset);
}

bool TUser::ToQIP(std::string_view fileName, std::string_view ownName, TQIPEncoding encoding,
                  TCharset charset) const {
  const std::string text = QIPText(ownName);
  return !text.empty() && WriteTextFile(fileName, text, false,
                                        encoding == TQIPEncoding::Utf8 ? fcUTF8 : fcAnsi, charset);
}

}  // namespace parlovex
