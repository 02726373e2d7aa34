/*
 * Matches file names against wildcard masks after turning both into sequences of whole UTF-8
 * characters, so "?" takes one character rather than one byte. Characters packs each character's
 * bytes into one number and lowers ASCII letters. Match walks name and mask, remembering only the
 * last star. MatchesMask accepts the all-matching masks at once and, for a name without a dot,
 * retries a mask ending in ".*" without those two characters.
 */
#include "framework/platform/uMask.h"

#include <cstdint>
#include <vector>

namespace parlovex {

namespace {

// Splits UTF-8 text into characters (a malformed byte counts as one character), ASCII letters
// folded to lower case.
std::vector<std::uint32_t> Characters(std::string_view text) {
  std::vector<std::uint32_t> result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four. Anything
    // else, such as a stray continuation byte, counts as one.
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 1;
    // A sequence cut short by the end of text, or holding a byte that is not 10xxxxxx, falls back
    // to one byte, so the following byte starts a new character.
    if (i + length > text.size()) length = 1;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 1;
    std::uint32_t value = 0;
    // The bytes are packed big-endian into one value, so equal sequences give equal values; only
    // single-byte ASCII capitals are folded.
    for (std::size_t k = 0; k < length; ++k)
      value = (value << 8) | static_cast<unsigned char>(text[i + k]);
    if (value >= 'A' && value <= 'Z') value += 'a' - 'A';
    result.push_back(value);
    i += length;
  }
  return result;
}

constexpr std::uint32_t kStar = '*';
constexpr std::uint32_t kQuestion = '?';

// Classic wildcard matching with one backtracking point: linear in practice, never recursive.
bool Match(const std::vector<std::uint32_t>& name, const std::vector<std::uint32_t>& mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == kQuestion || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == kStar) {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == kStar) ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  const auto nameChars = Characters(name);
  const auto maskChars = Characters(mask);
  if (Match(nameChars, maskChars)) return true;
  // "stem.*" also matches a name without an extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    // Drops the final '.' and '*', so "readme.*" becomes "readme" and matches "readme".
    const std::vector<std::uint32_t> stem(maskChars.begin(), maskChars.end() - 2);
    return Match(nameChars, stem);
  }
  return false;
}

}  // namespace parlovex
