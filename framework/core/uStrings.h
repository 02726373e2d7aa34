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
#include <initializer_list>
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

// Searching.
int FindFrom(std::string_view subStr, std::string_view text, int fromPos);
int FindInRange(std::string_view subStr, std::string_view text, int fromPos, int toPos);
bool StartsWith(std::string_view prefix, std::string_view text);
bool EndsWith(std::string_view suffix, std::string_view text);

// Cutting.
std::string RemoveSuffix(std::string_view suffix, std::string_view text);
std::string RemoveFirstChars(std::string_view text, int n);
std::string RemoveLastChars(std::string_view text, int n);
std::string RemoveChar(std::string_view text, char ch);
void RemoveTrailing(std::string& text, char ch);

// Trimming of BlankChars.
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);
std::string TrimBlanks(std::string_view text);
void TrimLeadingBlanksInPlace(std::string& text);
void TrimTrailingBlanksInPlace(std::string& text);
void TrimBlanksInPlace(std::string& text);

std::string Unquote(std::string_view text);
std::string Quoted(std::string_view text);

// The byte, or '\0' when the text is empty or pos lies outside 1..length.
char FirstCharOf(std::string_view text);
char LastCharOf(std::string_view text);
char CharAt(std::string_view text, int pos);

// Small parsing steps. A pos below 1 counts as 1.
std::string ReadToChar(std::string_view text, int& pos, char ch);
std::string ReadToCharSet(std::string_view text, int& pos, std::string_view chars, char& found);
std::string ReadTextLine(std::string_view text, int& pos);
void SkipSpaceTab(std::string_view text, int& pos);
std::int32_t ReadInteger(std::string_view text, int& pos);
std::int64_t ReadInt64(std::string_view text, int& pos);
std::int32_t TextToIntegerLenient(std::string_view text);
std::int64_t TextToInt64Lenient(std::string_view text);

// Letters and names (ASCII letters only change).
std::string CapitalizeFirst(std::string_view text);
std::string SpaceBeforeCapitals(std::string_view text);
// Display name of one enumeration identifier: without its two-letter prefix, and with a blank
// before each capital that follows a small letter unless spaceBeforeCapitals is false.
std::string EnumDisplayName(std::string_view identifier, bool spaceBeforeCapitals = true);
// The display names of all identifiers of an enumeration, in order.
std::vector<std::string> EnumDisplayNames(std::span<const std::string_view> identifiers,
                                          bool spaceBeforeCapitals = true);
std::vector<std::string> EnumDisplayNames(std::initializer_list<std::string_view> identifiers,
                                          bool spaceBeforeCapitals = true);
std::string_view PluralSuffix(std::int64_t n);
std::string RemoveAmpersands(std::string_view caption);
std::string MakeIdentifier(std::string_view text);
// h := h * 31 + code over the UTF-16 code units of the text, 32-bit with wrap-around.
std::int32_t StringHash(std::string_view text);

// Replacing.
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);
void ReplaceAllInPlace(std::string& text, std::string_view oldText, std::string_view newText);
// One pass over the text for several patterns; olds[k] is replaced by news[k] (a missing news[k]
// counts as empty). Patterns match without backtracking; inserted text is never searched again.
std::string ReplaceMulti(std::string_view text, std::span<const std::string_view> olds,
                         std::span<const std::string_view> news);
std::string ReplaceMulti(std::string_view text, std::initializer_list<std::string_view> olds,
                         std::initializer_list<std::string_view> news);
void ReplaceMultiInPlace(std::string& text, std::span<const std::string_view> olds,
                         std::span<const std::string_view> news);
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
