// Tokenizer and expression parser for number reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uParserMsg.h"
#include "framework/core/uTypes.h"

namespace parlovex {

enum TInput : std::uint8_t {
  itUnknown,
  itEmpty,
  itEOI,
  itReturn,
  itSpaceTab,
  itDollar,
  itPercent,
  itIdent,
  itInteger,
  itReal,
  itChar,
  itString,
  itPlus,
  itMinus,
  itMul,
  itDiv,
  itPower,
  itPower2,
  itLeftParenthesis,
  itRightParenthesis,
  itLeftSquareBracket,
  itRightSquareBracket,
  itLeftCurlyBracket,
  itRightCurlyBracket,
  itLess,
  itGreater,
  itEqual,
  itComma,
  itSemicolon,
  itPeriod,
  itColon,
  itExclamation,
  itQuote,
  itNotSign,
  itAssign
};

// The value of an expression: a vector of extended numbers (a plain number has one element,
// "nothing" has none).
using TValueVector = std::vector<Extended>;

// Reads tokens from a text and parses and evaluates expressions:
//   expression := ["+"|"-"] term { ("+"|"-"|"<"|"<="|">"|">="|"=") term }
//   term       := factor { ("*"|"/") factor }
//   factor     := primary [ ("^"|"**") primary ]
//   primary    := (number | identifier ["(" arguments ")"] | "(" expression ")" | "[" ... "]"
//                 | "{" ... "}" | "¬" primary | NIL) ["!"]
// Problems go to Messages (nullptr drops them). Brackets and "¬" nest at most kMaxDepth deep.
class TDParser {
 public:
  static constexpr int kMaxDepth = 200;
  static constexpr std::string_view kTooDeep = "Expression nested too deeply";

  explicit TDParser(std::string_view text);

  // Settings.
  std::string DecimalSep = ".";
  std::string ThousandSep = ",";
  bool FloatNumber = true;
  TParserMessages* Messages = nullptr;

  // The current token.
  TInput InputType = itUnknown;
  std::string Id;          // its text
  Extended InReal = 0;     // its value when it is a number
  std::uint32_t Line = 0;  // 0-based line of the token
  std::uint32_t X0 = 0;    // 0-based column of its first character
  std::uint32_t X1 = 0;    // 0-based column behind it

  // Reads the next token, skipping blanks, tabs and line breaks; illegal characters are
  // reported and skipped.
  void ReadInput();
  // Parses one expression starting at the current token and evaluates it. The current token is
  // the one behind the expression afterwards.
  TValueVector Expression();
  // True when the current token is the end of the text.
  bool AtEnd() const { return InputType == itEOI; }
  // Adds a message at the current token; the text's "%1", "%2" are replaced by the arguments
  // as they are.
  void AddMessage(std::string_view text, std::string_view arg1 = {}, std::string_view arg2 = {},
                  TMessageLevel level = mlError);
  // True once the nesting limit stopped the parsing.
  bool Aborted() const { return FAborted; }

 private:
  std::string_view FText;
  std::size_t FPos = 0;
  std::uint32_t FLine = 0;
  std::uint32_t FColumn = 0;
  int FDepth = 0;
  bool FAborted = false;

  void Advance(std::size_t byteCount);
  void ReadNumber();
  TValueVector Term();
  TValueVector Factor();
  TValueVector Primary();
  // Reads "(" arguments ")" and returns the elements of all arguments and their number.
  TValueVector Arguments(std::size_t& count);
  // One nesting level deeper; false (and the parsing stops) beyond kMaxDepth.
  bool Enter();
};

}  // namespace parlovex
