// The variant value of a table cell, its text, and the decoding of stored fields.
#include "history/readers/uDBFCell.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace parlovex {

// Skips blanks and one sign, then reads digits up to the first other character. Digits go into a
// 64-bit unsigned value until the next digit would overflow it, then into a double. The result is
// an int32 when it fits, otherwise a double: "  -42" gives -42, and "3000000000" gives 3e9.
TVariant FieldInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  bool wide = false;
  double big = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // value * 10 + digit must stay at most the maximum, so this tests value against (max - digit)
    // / 10 before multiplying.
    if (!wide && value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      wide = true;
      big = static_cast<double>(value);
    }
    if (wide) {
      big = big * 10 + digit;
    } else {
      value = value * 10 + static_cast<std::uint64_t>(digit);
    }
  }
  if (!wide) {
    // The magnitude is clamped to the int64 range only for the int32 range test; a result outside
    // int32 becomes a double built from the unclamped value.
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(std::min<std::uint64_t>(value, 1ULL << 63))
                 : static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
    if (signedValue >= INT32_MIN && signedValue <= INT32_MAX) {
      return static_cast<std::int32_t>(signedValue);
    }
    big = static_cast<double>(value);
  }
  return negative ? -big : big;
}

// Returns 0 for empty text, text that does not start with a digit or point after its sign, or text
// that from_chars rejects, since value keeps its 0 then.
double FieldDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only digits or a point may start the number (from_chars would also take "inf" and "nan").
  if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0;
  double value = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  // ".5" is parsed as "0.5", and "-.5" gives -0.5.
  if (*first == '.') {
    // from_chars needs a digit in front of the point.
    std::string withZero(1, '0');
    withZero.append(first, last);
    std::from_chars(withZero.data(), withZero.data() + withZero.size(), value,
                    std::chars_format::general);
  } else {
    std::from_chars(first, last, value, std::chars_format::general);
  }
  return negative ? -value : value;
}

// Only for windows-1250: each byte from 128 up is replaced by its table entry at byte - 128, and
// lower bytes stay. Any other charset returns the bytes unchanged.
std::string FieldByteText(std::string_view field, TCharset charset) {
  static const auto& toAnsi = CodePageTable[cpWindows1250][cpIBM852];
  std::string text(field);
  if (charset != TCharset::Windows1250) return text;
  for (char& ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 128) ch = static_cast<char>(toAnsi[byte - 128]);
  }
  return text;
}

// Only a one-byte "F" is false; empty, "T", "f" and longer fields are all true.
bool FieldBoolean(std::string_view field) {
  return !(field.size() == 1 && field[0] == 'F');
}

// Takes whole 16-bit units up to the first zero unit. An odd last byte is dropped, so a 5-byte
// field yields at most 2 units.
TWideText FieldWideText(std::string_view field) {
  std::size_t units = 0;
  while (units < field.size() / 2 && (field[2 * units] != 0 || field[2 * units + 1] != 0)) ++units;
  return TWideText{Utf16LEToUtf8(field.substr(0, 2 * units))};
}

TVarType VarType(const TVariant& value) {
  // The variant's alternatives are taken by position; index 0 and anything beyond 5 count as
  // empty.
  switch (value.index()) {
    case 1:
      return vtInteger;
    case 2:
      return vtDouble;
    case 3:
      return vtBoolean;
    case 4:
      return vtByteString;
    case 5:
      return vtWideString;
    default:
      return vtEmpty;
  }
}

std::string VarToText(const TVariant& value) {
  return VarToText(value, kDefaultCharset);
}

std::string VarToText(const TVariant& value, TCharset charset) {
  switch (value.index()) {
    case 1:
      return std::to_string(std::get<std::int32_t>(value));
    case 2: {
      const double number = std::get<double>(value);
      char buffer[64];
      // Doubles use up to 15 significant digits in general form, so 1e20 becomes "1e+20".
      const auto result =
          std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
      return std::string(buffer, result.ptr);
    }
    case 3:
      return std::get<bool>(value) ? "True" : "False";
    case 4:
      return AnsiToUtf8(std::get<std::string>(value), charset);
    case 5:
      return std::get<TWideText>(value).Utf8;
    default:
      return {};
  }
}

}  // namespace parlovex
