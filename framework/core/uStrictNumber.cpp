// Reading of the whole numbers stored in data files.
#include "framework/core/uStrictNumber.h"

#include <charconv>

#include "framework/core/uCharset.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

// The number of DecodeUtf8 steps that ShownNumberText keeps before it cuts the text.
constexpr std::size_t kShownCharacters = 40;

// Only bases 10 and 16 occur here; for base 16 both letter cases count, as from_chars accepts
// them.
bool IsDigitOf(char c, int base) {
  if (IsAsciiDigit(c)) return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::int64_t> ReadStrictNumber(std::string_view text, const TNumberField& field) {
  text = Trimmed(text);
  bool negative = false;
  // A "-" is taken only when Min is negative. Otherwise it stays in place and fails the digit
  // check below, so "-5" with Min 0 is refused.
  if (!text.empty() && (text.front() == '+' || (text.front() == '-' && field.Min < 0))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // size() > 2 requires at least one character after "0x". "0x" alone reads as decimal and fails
  // at the "x" because from_chars stops early.
  if (field.Hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars would take a sign of its own; only digits may follow here.
  if (text.empty() || !IsDigitOf(text.front(), base)) return std::nullopt;
  // The magnitude is read unsigned, so that the smallest Int64 reads too.
  std::uint64_t magnitude = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  constexpr std::uint64_t kLargestNegative = static_cast<std::uint64_t>(INT64_MAX) + 1;
  // The text "-9223372036854775808" gives a magnitude of INT64_MAX + 1, which passes only when the
  // number is negative.
  if (magnitude > (negative ? kLargestNegative : static_cast<std::uint64_t>(INT64_MAX)))
    return std::nullopt;
  const std::int64_t value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < field.Min || value > field.Max) return std::nullopt;
  return value;
}

std::string ShownNumberText(std::string_view text) {
  text = Trimmed(text);
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < text.size() && count < kShownCharacters; ++count)
    DecodeUtf8(text, pos);
  // Text that fits within the limit is returned whole, without "...".
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "...";
}

std::string StrictNumberError(std::string_view text, const TNumberField& field) {
  return "expected a whole number from " + std::to_string(field.Min) + " to " +
         std::to_string(field.Max) + ", found '" + ShownNumberText(text) + "'";
}

}  // namespace parlovex
