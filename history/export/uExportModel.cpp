// The export's history model: times as text, order and file keys of the contacts.
#include "history/export/uExportModel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/platform/uAscii.h"
#include "framework/platform/uCalendar.h"

namespace parlovex {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// The size of a block of TExportTexts; a text longer than a quarter of it gets a block of its own.
constexpr std::size_t kTextBlockSize = std::size_t{1} << 20;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

// Numbers compare by value (shorter first, as they carry no leading zeros), then the others.
bool ContactBefore(const TExportContact& a, const TExportContact& b) {
  const bool aNumber = AllDigits(a.Number);
  const bool bNumber = AllDigits(b.Number);
  if (aNumber != bNumber) return aNumber;
  if (aNumber && a.Number.size() != b.Number.size()) return a.Number.size() < b.Number.size();
  if (a.Number != b.Number) return a.Number < b.Number;
  return a.Key < b.Key;
}

// The direction and the text with every line break as LF: what tells two messages of the same
// second apart.
std::string MessageKey(const TExportMessage& Message) {
  std::string key(1, Message.Incoming ? 'i' : 'o');
  key.reserve(Message.Text.size() + 1);
  const std::string_view text = Message.Text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      key += '\n';
    } else {
      key += text[i];
    }
  }
  return key;
}

}  // namespace

std::string_view TExportTexts::Keep(std::string_view Text) {
  if (Text.empty()) return {};
  char* at = nullptr;
  if (Text.size() > kTextBlockSize / 4) {
    // A long text gets a block of its own, placed before the block being filled.
    auto block = std::make_unique_for_overwrite<char[]>(Text.size());
    at = block.get();
    FBlocks.insert(FBlocks.empty() ? FBlocks.end() : FBlocks.end() - 1, std::move(block));
  } else {
    if (Text.size() > FSize - FUsed) {
      FBlocks.push_back(std::make_unique_for_overwrite<char[]>(kTextBlockSize));
      FSize = kTextBlockSize;
      FUsed = 0;
    }
    at = FBlocks.back().get() + FUsed;
    FUsed += Text.size();
  }
  std::memcpy(at, Text.data(), Text.size());
  return {at, Text.size()};
}

std::string_view ExportSourceTitle(TExportSourceKind Kind) {
  static constexpr std::array<std::string_view, 4> kTitles{"nothing", "ICQ 2003b table",
                                                           "ICQ XML history", "QIP history"};
  return kTitles[Kind];
}

std::string_view ExportSourceKey(TExportSourceKind Kind) {
  static constexpr std::array<std::string_view, 4> kKeys{"", "icq-table", "icq-xml", "qip"};
  return kKeys[Kind];
}

std::string ExportTimeText(std::int64_t Time, char Separator) {
  const std::int64_t days = FloorDiv(Time, kSecondsPerDay);
  const std::int64_t second = Time - days * kSecondsPerDay;
  const TCivilDate date = CivilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d%c%02lld:%02lld:%02lld",
                static_cast<long long>(date.Year), date.Month, date.Day, Separator,
                static_cast<long long>(second / 3600), static_cast<long long>(second / 60 % 60),
                static_cast<long long>(second % 60));
  return text;
}

std::int64_t ExportYear(std::int64_t Time) {
  return CivilFromDays(FloorDiv(Time, kSecondsPerDay)).Year;
}

std::string SafeFileKey(std::string_view Name) {
  std::string key;
  key.reserve(Name.size());
  for (const char c : Name) {
    const bool kept = IsAsciiAlnum(c) || c == '-' || c == '_' || (c == '.' && !key.empty());
    key += kept ? c : '_';
  }
  if (key.empty()) key.push_back('_');
  return key;
}

void OrderExportHistory(TExportHistory& History) {
  for (TExportContact& contact : History.Contacts) {
    std::vector<TExportMessage>& messages = contact.Messages;
    std::stable_sort(
        messages.begin(), messages.end(),
        [](const TExportMessage& a, const TExportMessage& b) { return a.Time < b.Time; });
    // Copies can only be among messages of the same second: each such group is looked through
    // once with a set of its texts; a lone message costs nothing.
    std::size_t kept = 0;
    std::unordered_set<std::string> seen;
    for (std::size_t begin = 0; begin < messages.size();) {
      std::size_t end = begin + 1;
      while (end < messages.size() && messages[end].Time == messages[begin].Time) ++end;
      seen.clear();
      for (std::size_t i = begin; i < end; ++i) {
        if (end - begin > 1 && !seen.insert(MessageKey(messages[i])).second) {
          ++History.Duplicates;
          continue;
        }
        if (kept != i) messages[kept] = std::move(messages[i]);
        ++kept;
      }
      begin = end;
    }
    messages.resize(kept);
  }
  for (TExportContact& contact : History.Contacts)
    if (contact.Key.empty()) contact.Key = SafeFileKey(contact.Number);
  std::stable_sort(History.Contacts.begin(), History.Contacts.end(), ContactBefore);
  // Two file names may come to the same key; names are compared without letter case, as some
  // file systems do.
  std::unordered_set<std::string> taken;
  for (TExportContact& contact : History.Contacts) {
    const std::string base = contact.Key;
    for (int n = 2; !taken.insert(AsciiLower(contact.Key)).second; ++n)
      contact.Key = base + "-" + std::to_string(n);
  }
}

}  // namespace parlovex
