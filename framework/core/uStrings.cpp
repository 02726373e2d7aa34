#include "framework/core/uStrings.h"

#include <algorithm>
#include <array>

#include "framework/core/uCharset.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

bool IsBlank(char ch) {
  return BlankChars.find(ch) != std::string_view::npos;
}

// Reads an optionally signed decimal number with wrap-around in the unsigned type U.
template <typename U>
U ReadNumber(std::string_view text, int& pos) {
  SkipSpaceTab(text, pos);
  bool negative = false;
  const int n = Length(text);
  while (pos <= n && (text[pos - 1] == '+' || text[pos - 1] == '-')) {
    if (text[pos - 1] == '-') negative = !negative;
    ++pos;
  }
  U value = 0;
  while (pos <= n && IsAsciiDigit(text[pos - 1])) {
    value = static_cast<U>(value * 10u + static_cast<U>(text[pos - 1] - '0'));
    ++pos;
  }
  return negative ? static_cast<U>(U{0} - value) : value;
}

}  // namespace

int FindInRange(std::string_view subStr, std::string_view text, int fromPos, int toPos) {
  if (subStr.empty() || subStr.size() > text.size()) return 0;
  const int last = Length(text) - Length(subStr) + 1;
  const auto clamp = [last](int p) { return p < 1 ? 1 : (p > last ? last : p); };
  fromPos = clamp(fromPos);
  toPos = clamp(toPos);
  const int step = fromPos <= toPos ? 1 : -1;
  for (int p = fromPos;; p += step) {
    if (text.compare(static_cast<std::size_t>(p - 1), subStr.size(), subStr) == 0) return p;
    if (p == toPos) break;
  }
  return 0;
}

int FindFrom(std::string_view subStr, std::string_view text, int fromPos) {
  return FindInRange(subStr, text, fromPos, Length(text));
}

bool StartsWith(std::string_view prefix, std::string_view text) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view suffix, std::string_view text) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string RemoveSuffix(std::string_view suffix, std::string_view text) {
  if (EndsWith(suffix, text)) text.remove_suffix(suffix.size());
  return std::string(text);
}

std::string RemoveFirstChars(std::string_view text, int n) {
  if (n <= 0) return std::string(text);
  if (n >= Length(text)) return {};
  return std::string(text.substr(static_cast<std::size_t>(n)));
}

std::string RemoveLastChars(std::string_view text, int n) {
  if (n <= 0) return std::string(text);
  if (n >= Length(text)) return {};
  return std::string(text.substr(0, text.size() - static_cast<std::size_t>(n)));
}

std::string RemoveChar(std::string_view text, char ch) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != ch) out += c;
  }
  return out;
}

void RemoveTrailing(std::string& text, char ch) {
  while (!text.empty() && text.back() == ch) text.pop_back();
}

std::string TrimLeadingBlanks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string TrimTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string TrimBlanks(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

void TrimLeadingBlanksInPlace(std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  text.erase(0, start);
}

void TrimTrailingBlanksInPlace(std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  text.resize(end);
}

void TrimBlanksInPlace(std::string& text) {
  TrimTrailingBlanksInPlace(text);
  TrimLeadingBlanksInPlace(text);
}

std::string Unquote(std::string_view text) {
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

char FirstCharOf(std::string_view text) {
  return text.empty() ? '\0' : text.front();
}

char LastCharOf(std::string_view text) {
  return text.empty() ? '\0' : text.back();
}

char CharAt(std::string_view text, int pos) {
  return pos >= 1 && pos <= Length(text) ? text[static_cast<std::size_t>(pos - 1)] : '\0';
}

std::string ReadToChar(std::string_view text, int& pos, char ch) {
  char found = '\0';
  return ReadToCharSet(text, pos, std::string_view(&ch, 1), found);
}

std::string ReadToCharSet(std::string_view text, int& pos, std::string_view chars, char& found) {
  found = '\0';
  if (pos < 1) pos = 1;
  if (pos > Length(text)) {
    pos = Length(text) + 1;
    return {};
  }
  const auto start = static_cast<std::size_t>(pos - 1);
  const std::size_t stop = text.find_first_of(chars, start);
  if (stop == std::string_view::npos) {
    pos = Length(text) + 1;
    return std::string(text.substr(start));
  }
  found = text[stop];
  pos = static_cast<int>(stop) + 2;
  return std::string(text.substr(start, stop - start));
}

std::string ReadTextLine(std::string_view text, int& pos) {
  char found = '\0';
  std::string line = ReadToCharSet(text, pos, "\r\n", found);
  if (found == '\r' && pos <= Length(text) && text[static_cast<std::size_t>(pos - 1)] == '\n') {
    ++pos;
  }
  return line;
}

void SkipSpaceTab(std::string_view text, int& pos) {
  if (pos < 1) pos = 1;
  while (pos <= Length(text) && (text[pos - 1] == ' ' || text[pos - 1] == '\t')) ++pos;
}

std::int32_t ReadInteger(std::string_view text, int& pos) {
  return static_cast<std::int32_t>(ReadNumber<std::uint32_t>(text, pos));
}

std::int64_t ReadInt64(std::string_view text, int& pos) {
  return static_cast<std::int64_t>(ReadNumber<std::uint64_t>(text, pos));
}

std::int32_t TextToIntegerLenient(std::string_view text) {
  int pos = 1;
  return ReadInteger(text, pos);
}

std::int64_t TextToInt64Lenient(std::string_view text) {
  int pos = 1;
  return ReadInt64(text, pos);
}

// A one-character text is upper-cased too (it is not emptied).
std::string CapitalizeFirst(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    char& c = out[i];
    if (i == 0 && IsAsciiLower(c)) {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (i > 0 && IsAsciiUpper(c)) {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string SpaceBeforeCapitals(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && IsAsciiUpper(text[i]) && IsAsciiLower(text[i - 1])) out += ' ';
    out += text[i];
  }
  return out;
}

std::string EnumDisplayName(std::string_view identifier, bool spaceBeforeCapitals) {
  const std::string name = RemoveFirstChars(identifier, 2);
  return spaceBeforeCapitals ? SpaceBeforeCapitals(name) : name;
}

std::vector<std::string> EnumDisplayNames(std::span<const std::string_view> identifiers,
                                          bool spaceBeforeCapitals) {
  std::vector<std::string> names;
  names.reserve(identifiers.size());
  for (const std::string_view identifier : identifiers) {
    names.push_back(EnumDisplayName(identifier, spaceBeforeCapitals));
  }
  return names;
}

std::vector<std::string> EnumDisplayNames(std::initializer_list<std::string_view> identifiers,
                                          bool spaceBeforeCapitals) {
  return EnumDisplayNames(
      std::span<const std::string_view>(identifiers.begin(), identifiers.size()),
      spaceBeforeCapitals);
}

std::string_view PluralSuffix(std::int64_t n) {
  return n == 1 || n == -1 ? "" : "s";
}

std::string RemoveAmpersands(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      ++i;
      if (i >= caption.size()) break;
    }
    out += caption[i];
  }
  return out;
}

// Letters are the ASCII letters.
std::string MakeIdentifier(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (const char c : text) {
    if (IsAsciiLower(c) || IsAsciiUpper(c) || IsAsciiDigit(c) || c == '_') out += c;
  }
  if (out.empty() || IsAsciiDigit(out.front())) out.insert(out.begin(), 'N');
  return out;
}

std::int32_t StringHash(std::string_view text) {
  std::uint32_t h = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = DecodeUtf8(text, pos);
    if (cp >= 0x10000) {
      h = h * 31u + (0xD800u + ((cp - 0x10000u) >> 10));
      h = h * 31u + (0xDC00u + ((cp - 0x10000u) & 0x3FFu));
    } else {
      h = h * 31u + cp;
    }
  }
  return static_cast<std::int32_t>(h);
}

void ReplaceAllInPlace(std::string& text, std::string_view oldText, std::string_view newText) {
  if (oldText.empty()) return;
  std::size_t pos = text.find(oldText);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (pos != std::string::npos) {
    out.append(text, start, pos - start);
    out += newText;
    start = pos + oldText.size();
    pos = text.find(oldText, start);
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
  std::string out(text);
  ReplaceAllInPlace(out, oldText, newText);
  return out;
}

std::string ReplaceMulti(std::string_view text, std::span<const std::string_view> olds,
                         std::span<const std::string_view> news) {
  std::vector<std::size_t> counts(olds.size(), 0);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    out += c;
    for (std::size_t k = 0; k < olds.size(); ++k) {
      const std::string_view pattern = olds[k];
      if (pattern.empty()) continue;
      if (c != pattern[counts[k]]) {
        counts[k] = 0;
        continue;
      }
      if (++counts[k] == pattern.size()) {
        out.resize(out.size() - pattern.size());
        if (k < news.size()) out += news[k];
        std::fill(counts.begin(), counts.end(), 0);
        break;
      }
    }
  }
  return out;
}

std::string ReplaceMulti(std::string_view text, std::initializer_list<std::string_view> olds,
                         std::initializer_list<std::string_view> news) {
  return ReplaceMulti(text, std::span<const std::string_view>(olds.begin(), olds.size()),
                      std::span<const std::string_view>(news.begin(), news.size()));
}

void ReplaceMultiInPlace(std::string& text, std::span<const std::string_view> olds,
                         std::span<const std::string_view> news) {
  text = ReplaceMulti(text, olds, news);
}

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    // Everything up to the next line-break character goes out as it is.
    std::size_t i = pos;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    out.append(text.data() + pos, i - pos);
    if (i == n) break;
    const bool last = i + 1 == n;
    if (text[i] == '\r') {
      out += '\r';
      if (!last && text[i + 1] != '\n') out += '\n';
    } else {
      if (!last && (i == 0 || text[i - 1] != '\r')) out += '\r';
      out += '\n';
    }
    pos = i + 1;
  }
  return out;
}

// The same result as ReplaceMulti with the five single-character patterns, in one pass.
std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t pos = 0;
  static constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'>', '<', '&', '"', '\''}) table[c] = true;
    return table;
  }();
  while (pos < text.size()) {
    std::size_t stop = pos;
    while (stop < text.size() && !kSpecial[static_cast<unsigned char>(text[stop])]) ++stop;
    out.append(text.substr(pos, stop - pos));
    if (stop == text.size()) break;
    switch (text[stop]) {
      case '>':
        out += "&gt;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += "&#039;";
    }
    pos = stop + 1;
  }
  return out;
}

TFilledText FillPlaceholders(std::string_view text, std::span<const std::string> args,
                             TPlaceholderRules rules) {
  TFilledText result;
  result.Text.reserve(text.size() + 16 * args.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t percent = text.find('%', i);
    if (percent == std::string_view::npos) break;
    result.Text.append(text, i, percent - i);
    std::size_t k = percent + 1;
    bool negative = false;
    if (rules.BlanksAndSign) {
      while (k < text.size() && text[k] == ' ') ++k;
      if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    }
    const std::size_t digits = k;
    std::uint64_t number = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      if (number < 1000000000ULL) number = number * 10 + static_cast<unsigned>(text[k] - '0');
      ++k;
    }
    if (k == digits) {  // no number: the "%" is plain text
      result.Text += '%';
      i = percent + 1;
      continue;
    }
    if (!negative && number >= 1 && number <= args.size()) {
      TFilledText::TParamRange range;
      range.Offset = result.Text.size();
      range.ParamIndex = static_cast<std::size_t>(number - 1);
      if (rules.Quote) result.Text += '\'';
      result.Text += args[range.ParamIndex];
      if (rules.Quote) result.Text += '\'';
      range.Length = result.Text.size() - range.Offset;
      result.Ranges.push_back(range);
    } else if (rules.KeepUnknown) {
      result.Text.append(text, percent, k - percent);
    } else {
      result.Text += '%';
    }
    i = k;
  }
  if (i < text.size()) result.Text.append(text, i);
  return result;
}

}  // namespace parlovex
