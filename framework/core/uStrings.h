// String helpers shared by the whole program: searching and cutting, trimming, line breaks,
// replacing, small parsing steps and display names.
//
// Strings are UTF-8. Positions are 1-based byte positions, 0 meaning "not found"; an int& pos
// parameter is a cursor that the function advances. Single characters (char) are bytes, so
// character arguments are meant to be ASCII. Where a function exists both as a copy and in place,
// the in-place form carries the suffix InPlace.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {

// NUL, TAB, LF, VT, CR and blank; FF is not in it.
inline constexpr std::string_view BlankChars{"\0\t\n\v\r ", 6};

// Digit values of the bytes: '0'..'9' -> 0..9, 'A'..'Z' and 'a'..'z' -> 10..35, others -1.
inline constexpr std::array<std::int8_t, 256> DigitValues = [] {
  std::array<std::int8_t, 256> values{};
  for (auto& value : values) value = -1;
  for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 26; ++c) {
    values['A' + c] = static_cast<std::int8_t>(10 + c);
    values['a' + c] = static_cast<std::int8_t>(10 + c);
  }
  return values;
}();

// Trimming of BlankChars.
std::string TrimBlanks(std::string_view text);
void TrimTrailingBlanksInPlace(std::string& text);

// Small parsing steps. A pos below 1 counts as 1.
void SkipSpaceTab(std::string_view text, int& pos);
std::int32_t ReadInteger(std::string_view text, int& pos);
std::int32_t TextToIntegerLenient(std::string_view text);

// Letters and names (ASCII letters only change).
std::string SpaceBeforeCapitals(std::string_view text);
std::string_view PluralSuffix(std::int64_t n);
std::string RemoveAmpersands(std::string_view caption);

// Replacing.
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);
void ReplaceAllInPlace(std::string& text, std::string_view oldText, std::string_view newText);
// A CR not followed by LF gets an LF, then an LF not preceded by CR gets a CR; the last
// character of the text is left as it is in both steps.
std::string NormalizeLineBreaks(std::string_view text);
// > < & " ' as &gt; &lt; &amp; &quot; &#039;
std::string EscapeMarkup(std::string_view text);

// ---- Placeholders ----------------------------------------------------------------------------
// The one filler of numbered placeholders for run messages, dialogs and parser messages. A
// placeholder is "%" followed by a decimal number, and the whole run of digits is the number:
// "%10" is the tenth argument (never "%1" followed by "0"); without a tenth argument it is no
// filled placeholder. Inserted arguments are never searched again.
struct TPlaceholderRules {
  bool Quote = true;           // the argument stands in apostrophes
  bool BlanksAndSign = false;  // blanks and a sign may stand between "%" and the digits
  bool KeepUnknown = true;     // a number without an argument stays as written, else a lone "%"
};

struct TFilledText {
  struct TParamRange {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    std::size_t ParamIndex = 0;  // counting from 0
  };
  std::string Text;
  std::vector<TParamRange> Ranges;  // where each inserted argument (quotes included) stands
};

TFilledText FillPlaceholders(std::string_view text, std::span<const std::string> args,
                             TPlaceholderRules rules = {});

}  // namespace parlovex
