// Reading of the whole numbers stored in data files (history files, contact lists): digits, a sign
// and the field's bounds, nothing else. Numbers typed by the user go through uInputFormat instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parlovex {

// The bounds and form of one kind of number in a file.
struct TNumberField {
  std::int64_t Min = 0;
  std::int64_t Max = INT64_MAX;
  // Also "0x" followed by hexadecimal digits (the version of an XML history file).
  bool Hex = false;
};

// The number in text: blanks, TABs and line breaks around it, an optional "+" (or "-" when
// Field.Min is negative), then decimal digits (or "0x" and hexadecimal digits with Field.Hex).
// Nothing when the text is anything else (empty, an expression, a fraction, grouping commas,
// trailing letters) or the value lies outside Field.Min..Field.Max.
std::optional<std::int64_t> ReadStrictNumber(std::string_view text, const TNumberField& field);

// The text as an error message shows it: without the blanks around it and, when long, cut to its
// first 40 characters followed by "...".
std::string ShownNumberText(std::string_view text);

// Why ReadStrictNumber refused the text, naming what was expected:
// "expected a whole number from 0 to 255, found 'abc'".
std::string StrictNumberError(std::string_view text, const TNumberField& field);

}  // namespace parlovex
