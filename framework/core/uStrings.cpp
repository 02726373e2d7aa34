/*
 * Implements the shared string helpers: trimming of BlankChars, small parsing steps, changes to
 * names and captions, replacing, line-break normalization, markup escaping and numbered
 * placeholders. The parsing steps share a 1-based byte cursor. SkipSpaceTab raises it to at least
 * 1 and ReadNumber calls it first, so the later loops can index text[pos - 1] directly. ReplaceAll
 * copies the text and hands the work to ReplaceAllInPlace. FillPlaceholders builds its text in one
 * pass and records where each argument lands.
 */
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
  // Any run of signs is read and each '-' flips the sign, so "--5" gives 5 and "+-5" gives -5.
  while (pos <= n && (text[pos - 1] == '+' || text[pos - 1] == '-')) {
    if (text[pos - 1] == '-') negative = !negative;
    ++pos;
  }
  U value = 0;
  while (pos <= n && IsAsciiDigit(text[pos - 1])) {
    // The value wraps modulo the range of U, so for uint32_t "4294967297" gives 1. No digits
    // leaves 0.
    value = static_cast<U>(value * 10u + static_cast<U>(text[pos - 1] - '0'));
    ++pos;
  }
  // The negation wraps in U, and ReadInteger's cast turns it back into a signed value: "-5"
  // becomes 2^32 - 5, which reads as -5.
  return negative ? static_cast<U>(U{0} - value) : value;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

void TrimTrailingBlanksInPlace(std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  text.resize(end);
}

void SkipSpaceTab(std::string_view text, int& pos) {
  if (pos < 1) pos = 1;
  while (pos <= Length(text) && (text[pos - 1] == ' ' || text[pos - 1] == '\t')) ++pos;
}

std::int32_t ReadInteger(std::string_view text, int& pos) {
  return static_cast<std::int32_t>(ReadNumber<std::uint32_t>(text, pos));
}

std::int32_t TextToIntegerLenient(std::string_view text) {
  // The cursor's final position is discarded, so text after the number is ignored: "12abc" gives
  // 12 and "abc" gives 0.
  int pos = 1;
  return ReadInteger(text, pos);
}

std::string SpaceBeforeCapitals(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A space goes only between a lowercase and an uppercase ASCII letter: "fileName" becomes
    // "file Name", while "HTMLFile" stays as it is.
    if (i > 0 && IsAsciiUpper(text[i]) && IsAsciiLower(text[i - 1])) out += ' ';
    out += text[i];
  }
  return out;
}

std::string_view PluralSuffix(std::int64_t n) {
  // Only 1 and -1 are singular; 0 gives "s".
  return n == 1 || n == -1 ? "" : "s";
}

std::string RemoveAmpersands(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // The '&' is dropped and the next byte is kept as written, so "&&" leaves one '&' and "Save
    // &As" gives "Save As". A lone '&' at the end is dropped.
    if (caption[i] == '&') {
      ++i;
      if (i >= caption.size()) break;
    }
    out += caption[i];
  }
  return out;
}

void ReplaceAllInPlace(std::string& text, std::string_view oldText, std::string_view newText) {
  // An empty pattern would match at every position, so the text stays unchanged.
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
    // The search resumes after the replaced match, so inserted text is never searched again and
    // overlaps count once: "aa" to "b" in "aaa" gives "ba".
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
      // A lone CR gets an LF: "a\rb" becomes "a\r\nb". A CR followed by LF passes unchanged, and
      // the next step sees that LF preceded by the CR.
      if (!last && text[i + 1] != '\n') out += '\n';
    } else {
      // A lone LF gets a CR in front: "a\nb" becomes "a\r\nb". "a\n" stays as it is, because its
      // LF is the last byte.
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
  // The table lets the scan copy runs of ordinary bytes at once; bytes from 0x80 up, as in UTF-8,
  // are never special.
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
      // Only '\'' reaches here, because the table marks just these five bytes.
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
      // The blanks and the sign are skipped here but still belong to the written form that
      // KeepUnknown copies.
      if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    }
    const std::size_t digits = k;
    std::uint64_t number = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      // Further digits are still consumed, but the number stops growing, so it cannot overflow and
      // stays beyond any argument count.
      if (number < 1000000000ULL) number = number * 10 + static_cast<unsigned>(text[k] - '0');
      ++k;
    }
    // This covers "100%" and "% 1x"; with BlanksAndSign, any blanks after the '%' are kept,
    // because scanning resumes at percent + 1.
    if (k == digits) {  // no number: the "%" is plain text
      result.Text += '%';
      i = percent + 1;
      continue;
    }
    // "%0", a negative number and a number beyond args all count as unknown. For example, "Set %1"
    // with args {"x"} and Quote gives "Set 'x'", with a range of Offset 4, Length 3 and ParamIndex
    // 0.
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
      // With two arguments, "%3" stays "%3", including any blanks and sign.
      result.Text.append(text, percent, k - percent);
    } else {
      // Only the '%' is kept; the digits are dropped.
      result.Text += '%';
    }
    i = k;
  }
  if (i < text.size()) result.Text.append(text, i);
  return result;
}

}  // namespace parlovex
