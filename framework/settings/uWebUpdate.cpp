#include "framework/settings/uWebUpdate.h"

#include <cstddef>

#include "framework/core/uInputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

std::int32_t ReadPart(std::string_view text) {
  if (text.empty()) return 0;
  // Problems go to a private list, so that an unreadable part reads as the default 0 instead of
  // raising a conversion error.
  TParserMessages messages;
  return TextToInteger(text, false, 0, 0, 2147483647, 1, &messages);
}

bool IsSuffixChar(char c) {
  return IsAsciiAlnum(c) || c == '.' || c == '-' || c == '_';
}

// 1 to 4 dotted runs of digits, then optionally "+" and a suffix.
bool IsVersionPattern(std::string_view text) {
  std::size_t pos = 0;
  int parts = 0;
  while (true) {
    const std::size_t start = pos;
    while (pos < text.size() && IsAsciiDigit(text[pos])) ++pos;
    if (pos == start) return false;
    ++parts;
    if (pos == text.size()) return parts <= 4;
    if (text[pos] == '+') break;
    if (text[pos] != '.' || parts == 4) return false;
    ++pos;
  }
  for (++pos; pos < text.size(); ++pos) {
    if (!IsSuffixChar(text[pos])) return false;
  }
  return parts <= 4;
}

TVersionText Rejected(TVersionTextError error, std::string text) {
  TVersionText result;
  result.Error = error;
  result.ErrorText = std::move(text);
  return result;
}

}  // namespace

TVersionParts VersionParts(std::string_view text) {
  TVersionParts parts{0, 0, 0, 0};
  if (text == "N/A") return parts;
  std::size_t pos = 0;
  // Each part ends at the next "." or "+"; a "+" ends the version ("1.0.47.32+git", "1.2+beta"),
  // and dotted parts after Build are not read.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t end = text.find_first_of(".+", pos);
    if (end == std::string_view::npos) end = text.size();
    parts[i] = ReadPart(text.substr(pos, end - pos));
    if (end == text.size() || text[end] == '+') break;
    pos = end + 1;
  }
  return parts;
}

int CompareVersions(std::string_view remote, std::string_view local) {
  const TVersionParts r = VersionParts(remote);
  const TVersionParts l = VersionParts(local);
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] != l[i]) return r[i] < l[i] ? -1 : 1;
  }
  return 0;
}

TVersionText CheckVersionText(std::string_view body) {
  using enum TVersionTextError;
  // The size is judged on what arrived, before trimming, so that a huge body of blanks is
  // refused as well.
  if (body.size() > kMaxVersionTextSize) {
    return Rejected(
        veTooLong, "Version text is longer than " + std::to_string(kMaxVersionTextSize) + " bytes");
  }
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!body.empty() && isBlank(body.front())) body.remove_prefix(1);
  while (!body.empty() && isBlank(body.back())) body.remove_suffix(1);
  if (body.empty()) return Rejected(veEmpty, "Version text is empty");
  for (char c : body) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return Rejected(veBinary, "Version text is not plain text");
  }
  if (body != "N/A" && !IsVersionPattern(body)) {
    return Rejected(veNoVersion, "Version text is not a version number");
  }
  TVersionText result;
  result.Version = std::string(body);
  return result;
}

}  // namespace parlovex
