/*
 * Turns a text into tokens and evaluates expressions over them. ReadInput reads the next token
 * into the public fields (InputType, Id, InReal, Line, X0, X1), and hands numbers to ReadNumber.
 * Expression, Term, Factor and Primary form a recursive descent that evaluates as it parses and
 * returns vectors of Extended. The scan position (FPos, FLine, FColumn), the nesting depth FDepth
 * and the FAborted flag are shared by all of them. The first token must be loaded with ReadInput
 * before Expression is called, otherwise Primary reports the itUnknown token.
 */
#include "framework/core/uDParser.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>

#include "framework/core/uCharset.h"
#include "framework/core/uStrings.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

namespace {

// Matched as a byte prefix in ReadInput's default case, so it becomes itNotSign instead of an
// illegal character.
constexpr std::string_view kNotSign = "\xC2\xAC";  // U+00AC
// Longest token text quoted inside a message.
constexpr std::size_t kMaxQuotedLength = 64;
// Exponents beyond this many decimal digits are not read further (the clamp applies anyway).
constexpr long kExponentCap = 100000;
// Larger exponents are clamped to this value and reported as out of range.
constexpr int kMaxExponent = 4932;
// Fraction digits beyond what an 80-bit mantissa holds change nothing.
constexpr Extended kFractionDigitsCap = 1e18L;

// Identifier characters; digits are allowed only after the first one, in ReadInput.
constexpr bool IsLetter(char c) {
  return IsAsciiLetter(c) || c == '_';
}

// Value of a hexadecimal digit in either case, or -1 for any other character; ReadNumber uses -1
// to end a digit run.
int HexDigit(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Upper(std::string_view text) {
  return AsciiUpper(text);
}

// A token text cut for a message, never inside a UTF-8 sequence.
std::string_view Shortened(std::string_view text, bool& cut) {
  cut = text.size() > kMaxQuotedLength;
  if (!cut) return text;
  // Steps back from the cut over continuation bytes (10xxxxxx), so the cut falls before a sequence
  // start; a three-byte character at bytes 63..65 is dropped whole and 63 bytes remain.
  std::size_t end = kMaxQuotedLength;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// An argument as a message shows it: cut after kMaxQuotedLength bytes, marked by "...".
std::string ShortenedArgument(std::string_view arg) {
  bool cut = false;
  std::string out(Shortened(arg, cut));
  if (cut) out += "...";
  return out;
}

// Uppercase hex without prefix, padded to two digits at least: 7 gives "07", 0x1F600 gives
// "1F600", 0 gives "00".
std::string HexCode(std::uint32_t code) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kHex[code % 16]);
    code /= 16;
  } while (code != 0);
  if (out.size() < 2) out.insert(out.begin(), '0');
  return out;
}

// Element by element over the longer operand, a missing element counting as 0.
template <typename TOp>
void Elementwise(TValueVector& a, const TValueVector& b, TOp op) {
  // Example: [1,2] + [10] gives [11,2]; a longer right side first extends a with zeros.
  if (a.size() < b.size()) a.resize(b.size(), 0.0L);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = op(a[i], i < b.size() ? b[i] : 0.0L);
}

// Every element of a with the last element of b (0 when b is empty).
template <typename TOp>
void WithLast(TValueVector& a, const TValueVector& b, TOp op) {
  // Used for division and powers: [6,4] / [1,2] divides both by 2, giving [3,2].
  const Extended last = b.empty() ? 0.0L : b.back();
  for (Extended& value : a) value = op(value, last);
}

Extended Factorial(Extended x) {
  // NaN for NaN, negative or fractional input; otherwise tgamma(x + 1), so 5 gives 120 and 0 gives
  // 1.
  if (std::isnan(x) || x < 0 || x != std::floor(x)) return NAN;
  return std::tgamma(x + 1.0L);
}

}  // namespace

TDParser::TDParser(std::string_view text) : FText(text) {}

// Columns count code points, since continuation bytes do not advance FColumn; the end is clamped
// to the text length.
void TDParser::Advance(std::size_t byteCount) {
  const std::size_t end = std::min(FPos + byteCount, FText.size());
  for (; FPos < end; ++FPos)
    if ((static_cast<unsigned char>(FText[FPos]) & 0xC0) != 0x80) ++FColumn;
}

void TDParser::AddMessage(std::string_view text, std::string_view arg1, std::string_view arg2,
                          TMessageLevel level) {
  // The message covers the current token's Line, X0 and X1, so a caller wanting another range sets
  // them first, as MIN/MAX in Primary does.
  if (Messages == nullptr || Messages->Full()) return;
  const std::array<std::string, 2> args = {ShortenedArgument(arg1), ShortenedArgument(arg2)};
  Messages->Add(0, Line, X0, X1, FillPlaceholders(text, args, {.Quote = false}).Text, level);
}

void TDParser::ReadInput() {
  for (;;) {
    // Reset for every candidate, so after blanks and breaks are skipped they describe the token
    // finally returned; EOI carries an empty Id.
    Line = FLine;
    X0 = FColumn;
    X1 = FColumn;
    Id.clear();
    InReal = 0;
    if (FPos >= FText.size()) {
      InputType = itEOI;
      return;
    }
    const std::size_t start = FPos;
    const char c = FText[FPos];
    const char next = FPos + 1 < FText.size() ? FText[FPos + 1] : '\0';
    if (c == ' ' || c == '\t') {
      Advance(1);
      continue;
    }
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line break; FPos is moved directly because Advance would count these
      // bytes as columns.
      FPos += (c == '\r' && next == '\n') ? 2 : 1;
      ++FLine;
      FColumn = 0;
      continue;
    }
    // ReadNumber sets InputType, Id and X1 itself.
    if (IsAsciiDigit(c) || c == '#' || c == '$') {
      ReadNumber();
      return;
    }
    std::size_t length = 1;
    if (IsLetter(c)) {
      while (start + length < FText.size() &&
             (IsLetter(FText[start + length]) || IsAsciiDigit(FText[start + length])))
        ++length;
      InputType = itIdent;
    } else {
      switch (c) {
        case '+':
          InputType = itPlus;
          break;
        case '-':
          InputType = itMinus;
          break;
        case '*':
          // Two-character tokens set length to 2 so Id holds both; Expression tells "<=" from "<"
          // by that Id length.
          InputType = next == '*' ? itPower2 : itMul;
          length = next == '*' ? 2 : 1;
          break;
        case '/':
          InputType = itDiv;
          break;
        case '^':
          InputType = itPower;
          break;
        case '(':
          InputType = itLeftParenthesis;
          break;
        case ')':
          InputType = itRightParenthesis;
          break;
        case '[':
          InputType = itLeftSquareBracket;
          break;
        case ']':
          InputType = itRightSquareBracket;
          break;
        case '{':
          InputType = itLeftCurlyBracket;
          break;
        case '}':
          InputType = itRightCurlyBracket;
          break;
        case ',':
          InputType = itComma;
          break;
        case ';':
          InputType = itSemicolon;
          break;
        case '<':
        case '>':
          InputType = c == '<' ? itLess : itGreater;
          length = next == '=' ? 2 : 1;
          break;
        case '=':
          InputType = itEqual;
          break;
        case ':':
          InputType = next == '=' ? itAssign : itColon;
          length = next == '=' ? 2 : 1;
          break;
        case '.':
          InputType = itPeriod;
          break;
        case '%':
          InputType = itPercent;
          break;
        case '!':
          InputType = itExclamation;
          break;
        default:
          if (FText.substr(FPos).starts_with(kNotSign)) {
            InputType = itNotSign;
            length = kNotSign.size();
            break;
          }
          {
            // Illegal character: report it and go on with the next one.
            std::size_t pos = FPos;
            // pos moves past one decoded sequence, so a multi-byte character is skipped as a
            // whole.
            char32_t code = DecodeUtf8(FText, pos);
            const std::size_t length = pos - FPos;
            if (Messages == nullptr || Messages->Full()) {
              Advance(length);
              continue;
            }
            const std::string_view raw = FText.substr(FPos, length);
            std::string_view shown = raw;
            // When the decoded code is 0xFFFD but the bytes differ from that literal, the first
            // byte's own value is reported and the literal is shown.
            if (code == 0xFFFD && raw != "\xEF\xBF\xBD") {
              code = static_cast<unsigned char>(c);  // a byte that is no UTF-8
              shown = "\xEF\xBF\xBD";
            } else if (code < 0x20 || code == 0x7F) {
              shown = "?";  // control characters stay out of message texts
            }
            Advance(length);
            // X1 lies behind the skipped character, so the message marks exactly it; the loop then
            // goes on to the next token.
            X1 = FColumn;
            AddMessage("Illegal character in input file: '%1' ($%2)", shown,
                       HexCode(static_cast<std::uint32_t>(code)));
            continue;
          }
      }
    }
    Id = std::string(FText.substr(start, length));
    Advance(length);
    X1 = FColumn;
    return;
  }
}

void TDParser::ReadNumber() {
  // Reads an optional base prefix, digit groups split by ':', an optional fraction, '%' and a
  // decimal exponent, building the value in Extended.
  const std::size_t start = FPos;
  std::size_t pos = FPos;
  const auto at = [&](std::size_t i) { return i < FText.size() ? FText[i] : '\0'; };
  int base = 10;
  if (at(pos) == '#') {
    base = 2;
    ++pos;
  } else if (at(pos) == '$') {
    base = 16;
    ++pos;
  } else if (at(pos) == '0' && (at(pos + 1) == 'x' || at(pos + 1) == 'X')) {
    base = 16;
    pos += 2;
  } else if (at(pos) == '0' && (at(pos + 1) == 'o' || at(pos + 1) == 'O')) {
    base = 8;
    pos += 2;
  }
  // The text from pos on, empty past the end, for matching separators.
  const auto rest = [&] { return FText.substr(std::min(pos, FText.size())); };

  bool valueOutOfRange = false;
  bool exponentOutOfRange = false;
  bool real = false;
  Extended groups = 0;         // the value of the groups before the last ":"
  Extended whole = 0;          // the whole digits of the current group
  Extended fraction = 0;       // the fraction digits read, as a whole number
  Extended fractionScale = 1;  // base ^ number of fraction digits read
  bool inFraction = false;
  // Whole digits gather in a 64-bit chunk first; the chunk joins `whole` when it is full.
  std::uint64_t chunk = 0;
  std::uint64_t chunkScale = 1;
  bool wholeFull = false;
  // Joins the chunk as whole * base^k + chunk; if that would pass LDBL_MAX, the value is flagged
  // out of range and later whole digits are ignored.
  const auto flushWhole = [&] {
    if (chunkScale == 1) return;
    const Extended scale = static_cast<Extended>(chunkScale);
    const Extended part = static_cast<Extended>(chunk);
    if (whole > (LDBL_MAX - part) / scale) {
      valueOutOfRange = wholeFull = true;
    } else {
      whole = whole * scale + part;
    }
    chunk = 0;
    chunkScale = 1;
  };
  for (;;) {
    const char c = at(pos);
    int digit = base == 16 ? HexDigit(c) : (IsAsciiDigit(c) ? c - '0' : -1);
    if (digit >= 0) {
      if (inFraction) {
        // Once fraction reaches 1e18, further digits change neither fraction nor fractionScale, so
        // their quotient stays as it is.
        if (fraction < kFractionDigitsCap) {
          fraction = fraction * base + digit;
          fractionScale *= base;
        }
      } else if (!wholeFull) {
        chunk = chunk * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        chunkScale *= static_cast<unsigned>(base);
        // Flushing before chunkScale passes 2^52 keeps chunk and chunkScale well inside 64 bits.
        if (chunkScale >= (std::uint64_t{1} << 52)) flushWhole();
      }
      ++pos;
      continue;
    }
    // Tested before the thousand separator, so a separator text set for both acts as decimal
    // point; a second decimal point ends the number.
    if (FloatNumber && !DecimalSep.empty() && rest().starts_with(DecimalSep)) {
      if (inFraction) break;
      flushWhole();
      inFraction = real = true;
      pos += DecimalSep.size();
      continue;
    }
    if (!ThousandSep.empty() && rest().starts_with(ThousandSep)) {
      // A thousand separator followed by a blank ends the number: "1, 2" reads 1 and then a comma
      // token, while "1,000" reads 1000.
      if (at(pos + ThousandSep.size()) == ' ') break;
      pos += ThousandSep.size();
      continue;
    }
    if (FloatNumber && c == '.' && ThousandSep != ".") {
      if (inFraction) break;
      flushWhole();
      inFraction = real = true;
      ++pos;
      continue;
    }
    // ':' starts a new base-60 group unless it begins ":=": "1:30" gives groups 60 plus whole 30,
    // i.e. 90, and "1:30:15" gives 5415.
    if (c == ':' && at(pos + 1) != '=') {
      flushWhole();
      wholeFull = false;
      const Extended sum = groups + whole + fraction / fractionScale;
      if (sum < LDBL_MAX / 60)
        groups = sum * 60;
      else
        valueOutOfRange = true;
      whole = fraction = 0;
      fractionScale = 1;
      inFraction = false;
      ++pos;
      continue;
    }
    break;
  }
  flushWhole();
  Extended value = groups + whole + fraction / fractionScale;
  // "50%" is 0.5 and counts as real.
  if (at(pos) == '%') {
    value /= 100;
    real = true;
    ++pos;
  }
  const char e = at(pos);
  const char sign = at(pos + 1);
  // No exponent in hex, where 'e' is a digit; 'e' needs a digit, or a sign and a digit, after it,
  // otherwise it is left for the next token.
  if (base != 16 && (e == 'e' || e == 'E') &&
      (IsAsciiDigit(sign) || ((sign == '+' || sign == '-') && IsAsciiDigit(at(pos + 2))))) {
    pos += IsAsciiDigit(sign) ? 1 : 2;
    long exponent = 0;
    while (IsAsciiDigit(at(pos))) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (at(pos) - '0');
      ++pos;
    }
    if (exponent > kMaxExponent) {
      exponent = kMaxExponent;
      exponentOutOfRange = true;
    }
    if (sign == '-') exponent = -exponent;
    // If scaling overflows a finite value, the unscaled value is kept and reported.
    const Extended scaled = value * std::pow(10.0L, static_cast<Extended>(exponent));
    if (std::isinf(scaled) && !std::isinf(value))
      valueOutOfRange = true;
    else
      value = scaled;
    real = true;
  }

  // With FloatNumber off the token is itInteger even when '%' or an exponent made it fractional:
  // "5%" carries InReal 0.5.
  InputType = real && FloatNumber ? itReal : itInteger;
  InReal = value;
  Id = std::string(FText.substr(start, std::min(pos - start, kMaxQuotedLength * 4)));
  Advance(pos - start);
  X1 = FColumn;
  // Reported after Advance, so the messages span the whole number.
  if (exponentOutOfRange) AddMessage("Exponent out of range.");
  if (valueOutOfRange) AddMessage("Value out of range.");
}

TValueVector TDParser::Expression() {
  // After an abort every parse method returns an empty vector without reading tokens.
  if (FAborted) return {};
  bool negate = false;
  // A leading sign applies only to the first term: "-2+3" is 1.
  if (InputType == itPlus || InputType == itMinus) {
    negate = InputType == itMinus;
    ReadInput();
  }
  TValueVector left = Term();
  if (negate)
    for (Extended& v : left) v = -v;
  while (!FAborted) {
    const TInput op = InputType;
    // Taken before ReadInput replaces Id with the next token's text.
    const bool orEqual = Id.size() == 2;  // "<=" or ">="
    // Comparisons share the precedence of + and - and run left to right, giving 1 or 0 per
    // element: "1<2=1" is (1<2)=1, which is 1.
    if (op != itPlus && op != itMinus && op != itLess && op != itGreater && op != itEqual) break;
    ReadInput();
    const TValueVector right = Term();
    switch (op) {
      case itPlus:
        Elementwise(left, right, std::plus<Extended>());
        break;
      case itMinus:
        Elementwise(left, right, std::minus<Extended>());
        break;
      case itLess:
        Elementwise(left, right, [orEqual](Extended a, Extended b) -> Extended {
          return (orEqual ? a <= b : a < b) ? 1 : 0;
        });
        break;
      case itGreater:
        Elementwise(left, right, [orEqual](Extended a, Extended b) -> Extended {
          return (orEqual ? a >= b : a > b) ? 1 : 0;
        });
        break;
      default:
        Elementwise(left, right, [](Extended a, Extended b) -> Extended { return a == b ? 1 : 0; });
        break;
    }
  }
  return left;
}

TValueVector TDParser::Term() {
  TValueVector left = Factor();
  // Multiplication goes element by element; division divides every element by the last element of
  // the right factor.
  while (!FAborted && (InputType == itMul || InputType == itDiv)) {
    const TInput op = InputType;
    ReadInput();
    const TValueVector right = Factor();
    if (op == itMul)
      Elementwise(left, right, std::multiplies<Extended>());
    else
      WithLast(left, right, std::divides<Extended>());
  }
  return left;
}

TValueVector TDParser::Factor() {
  TValueVector left = Primary();
  // At most one power per factor, its exponent read as a primary; only the exponent's last element
  // is used, so [2,3]^2 gives [4,9].
  if (!FAborted && (InputType == itPower || InputType == itPower2)) {
    ReadInput();
    const TValueVector right = Primary();
    WithLast(left, right, [](Extended a, Extended b) { return std::pow(a, b); });
  }
  return left;
}

TValueVector TDParser::Primary() {
  if (FAborted) return {};
  TValueVector result;
  switch (InputType) {
    case itInteger:
    case itReal:
      result.push_back(InReal);
      ReadInput();
      break;
    case itIdent: {
      const std::string name = Upper(Id);
      const std::string original = Id;
      // NIL yields the empty vector.
      if (name == "NIL") {
        ReadInput();
      } else if (name == "MIN" || name == "MAX") {
        // Kept so a missing-argument message points at the name, not at the token behind the call.
        std::uint32_t line = Line, x0 = X0, x1 = X1;
        ReadInput();
        std::size_t count = 0;
        TValueVector args;
        if (InputType == itLeftParenthesis) args = Arguments(count);
        // No parentheses or "()" give zero parameters; when every argument was NIL, count is
        // non-zero but args is empty, and the result is empty without a message.
        if (count == 0) {
          // Reported at the name of the function.
          std::swap(line, Line);
          std::swap(x0, X0);
          std::swap(x1, X1);
          AddMessage("Illegal number of parameters (%1)", "0");
          std::swap(line, Line);
          std::swap(x0, X0);
          std::swap(x1, X1);
        } else if (!args.empty()) {
          // Every element of every argument competes: MAX(3, 7, 5) is 7.
          const auto it = name == "MIN" ? std::min_element(args.begin(), args.end())
                                        : std::max_element(args.begin(), args.end());
          result.push_back(*it);
        }
      } else {
        // The result stays empty; a following argument list is still parsed, and its values
        // dropped, so parsing goes on behind it.
        AddMessage("Undeclared identifier '%1'", original);
        ReadInput();
        if (InputType == itLeftParenthesis) {
          std::size_t count = 0;
          Arguments(count);
        }
      }
      break;
    }
    case itLeftParenthesis:
    case itLeftSquareBracket:
    case itLeftCurlyBracket: {
      // All three kinds group an expression; a wrong or missing closing token is reported but not
      // consumed.
      const TInput closing = InputType == itLeftParenthesis     ? itRightParenthesis
                             : InputType == itLeftSquareBracket ? itRightSquareBracket
                                                                : itRightCurlyBracket;
      const std::string_view closingText = closing == itRightParenthesis     ? ")"
                                           : closing == itRightSquareBracket ? "]"
                                                                             : "}";
      // Every path past a successful Enter lowers FDepth again before leaving.
      if (!Enter()) return {};
      ReadInput();
      result = Expression();
      if (!FAborted) {
        if (InputType == closing)
          ReadInput();
        else
          AddMessage("'%1' expected but '%2' found", closingText, Id);
      }
      --FDepth;
      break;
    }
    case itNotSign:
      if (!Enter()) return {};
      ReadInput();
      result = Primary();
      // Logical not per element: 0 becomes 1, anything else 0.
      for (Extended& v : result) v = v == 0 ? 1 : 0;
      --FDepth;
      break;
    default:
      // The offending token is not consumed; the caller sees it as the token behind an empty
      // result.
      AddMessage("Expression expected but '%1' found", Id);
      return {};
  }
  // Postfix '!' applies to the whole primary, element by element: "(2+1)!" is 6. As the operand of
  // '¬' is a primary, "¬0!" is ¬(0!), which is 0.
  if (!FAborted && InputType == itExclamation) {
    for (Extended& v : result) v = Factorial(v);
    ReadInput();
  }
  return result;
}

bool TDParser::Enter() {
  // On failure the increment is undone and FAborted makes every pending level return.
  if (++FDepth <= kMaxDepth) return true;
  --FDepth;
  AddMessage(kTooDeep);
  FAborted = true;
  return false;
}

TValueVector TDParser::Arguments(std::size_t& count) {
  // Counts arguments, not elements.
  count = 0;
  TValueVector values;
  if (!Enter()) return {};
  ReadInput();  // "("
  if (InputType == itRightParenthesis) {
    ReadInput();
  } else {
    while (!FAborted) {
      const TValueVector value = Expression();
      if (FAborted) break;
      values.insert(values.end(), value.begin(), value.end());
      ++count;
      // ',' and ';' both separate arguments.
      if (InputType == itComma || InputType == itSemicolon) {
        ReadInput();
        continue;
      }
      if (InputType == itRightParenthesis) {
        ReadInput();
      } else if (InputType == itEOI) {
        AddMessage("')', ',' or expression expected but '%1' found", Id);
      } else {
        AddMessage("'%1' expected but '%2' found", ")", Id);
      }
      break;
    }
  }
  // Reached also after an error or abort inside the list, balancing the Enter above.
  --FDepth;
  return values;
}

}  // namespace parlovex
