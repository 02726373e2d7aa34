// The expression parser on hostile input: it must stay bounded and report, never crash.
#include "framework/core/uDParser.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/uInputFormat.h"

namespace parlovex {
namespace {

// Builds inputs up to two million bytes long; the reserve keeps those loops from reallocating over
// and over.
std::string Repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Compares whole message texts exactly, so a message with extra context would not match.
bool HasMessage(const TParserMessages& messages, std::string_view text) {
  for (const TParserMessage& message : messages.Messages())
    if (message.Text == text) return true;
  return false;
}

TEST(DParserBadInput, DeepNestingIsLimited) {
  for (const std::string& text :
       {Repeat("(", 100000), Repeat("(", 100000) + "1" + Repeat(")", 100000), Repeat("[{", 50000),
        Repeat("\xC2\xAC", 100000) + "1", Repeat("-(", 100000), "0+" + Repeat("max(", 100000)}) {
    TParserMessages messages;
    // With 5 and 10 as the last two arguments, input that cannot be read is expected to give 5 and
    // input that overflows to give 10; here every deep nesting must give 5 and record kTooDeep.
    EXPECT_EQ(TextToExtended(text, false, &messages, 0, 5, 10), 5);
    EXPECT_TRUE(HasMessage(messages, TDParser::kTooDeep)) << messages.ToString();
    // Without a message list the same input must throw EConvertError instead of returning the
    // fallback.
    EXPECT_THROW(TextToExtended(text, false, nullptr, 0, 5, 10), EConvertError);
  }
  // Nesting below the limit still reads.
  TParserMessages messages;
  // One level below kMaxDepth must parse to 7 and add no message, so the limit is exact.
  const int depth = TDParser::kMaxDepth - 1;
  EXPECT_EQ(
      TextToExtended(Repeat("(", depth) + "7" + Repeat(")", depth), false, &messages, 0, 5, 10), 7);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST(DParserBadInput, HugeNumbers) {
  TParserMessages messages;
  // Megabytes of digits.
  EXPECT_EQ(TextToExtended(Repeat("9", 2'000'000), false, &messages, 0, 5, 10), 10);
  EXPECT_TRUE(HasMessage(messages, "Value out of range.")) << messages.ToString();
  messages.Clear();
  // A million zeros before the final 1 must give 0 with no message, because an underflowing
  // fraction is not treated as an error.
  EXPECT_EQ(TextToExtended("0." + Repeat("0", 1'000'000) + "1", false, &messages, 0, 5, 10), 0);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(TextToExtended("$" + Repeat("F", 1'000'000), false, &messages, 0, 5, 10), 10);
  EXPECT_TRUE(HasMessage(messages, "Value out of range."));
  messages.Clear();
  EXPECT_EQ(TextToExtended(Repeat("1:", 1'000'000), false, &messages, 0, 5, 10), 10);
  EXPECT_TRUE(HasMessage(messages, "Value out of range."));
  messages.Clear();
  // Huge exponents.
  EXPECT_EQ(TextToExtended("1e" + Repeat("9", 1'000'000), false, &messages, 0, 5, 10), 10);
  EXPECT_TRUE(HasMessage(messages, "Exponent out of range."));
  messages.Clear();
  EXPECT_LT(TextToExtended("1e-99999", false, &messages, 0, 5, 10), 1e-4000L);
  EXPECT_TRUE(HasMessage(messages, "Exponent out of range."));
  messages.Clear();
  // A product beyond the largest value is not applied.
  EXPECT_EQ(TextToExtended("9e4932", false, &messages, 0, 5, 10), 9);
  EXPECT_TRUE(HasMessage(messages, "Value out of range."));
  messages.Clear();
  // A huge positive or negative exponent must give the upper bound (INT64_MAX) or the lower bound
  // (-100) passed in.
  EXPECT_EQ(TextToInt64("1e4000", false, 0, 0, 9223372036854775807, 1, &messages),
            9223372036854775807);
  EXPECT_EQ(TextToInt64("-1e4000", false, -100, 0, 100, 1, &messages), -100);
  // Both factorials must give the upper bound passed in.
  EXPECT_EQ(TextToCardinal("171!", false, 0, 0, 4294967295u, 1, &messages), 4294967295u);
  EXPECT_EQ(TextToCardinal("1.5!", false, 0, 0, 4294967295u, 1, &messages), 4294967295u);
}

TEST(DParserBadInput, JunkBytes) {
  TParserMessages messages;
  EXPECT_EQ(TextToExtended(std::string("1\0", 2), false, &messages, 0, 5, 10), 1);
  // A NUL byte is shown as '?' with its hex code, at column 2..2, and the 1 before it is still
  // read.
  EXPECT_EQ(messages.ToString(), "[Error] (1, 2..2): Illegal character in input file: '?' ($00)");
  messages.Clear();
  EXPECT_EQ(TextToExtended("\xFF"
                           "2\xC3",
                           false, &messages, 0, 5, 10),
            2);
  // Each stray byte is reported on its own, shown as U+FFFD with its raw byte value, and the 2
  // between them is still read.
  EXPECT_EQ(messages.ToString(),
            "[Error] (1, 1..1): Illegal character in input file: '\xEF\xBF\xBD' ($FF)\r\n"
            "[Error] (1, 3..3): Illegal character in input file: '\xEF\xBF\xBD' ($C3)");
  messages.Clear();
  // A well-formed character the grammar does not accept is quoted as it is, with its code point,
  // and the fallback 5 is returned.
  EXPECT_EQ(TextToExtended("\xE2\x82\xAC", false, &messages, 0, 5, 10), 5);
  EXPECT_EQ(messages[0].Text, "Illegal character in input file: '\xE2\x82\xAC' ($20AC)");
  messages.Clear();

  // A flood of junk stops at the message limit.
  EXPECT_EQ(TextToExtended(std::string(1'000'000, '\0'), false, &messages, 0, 5, 10), 5);
  // Messages stop at kMaxMessages, and one fatal kTooManyErrors entry follows them.
  ASSERT_EQ(messages.Count(), TParserMessages::kMaxMessages + 1);
  EXPECT_EQ(messages[TParserMessages::kMaxMessages].Text, TParserMessages::kTooManyErrors);
  EXPECT_EQ(messages[TParserMessages::kMaxMessages].MsgType, mlFatalError);
  messages.Clear();
  EXPECT_EQ(TextToExtended(Repeat("@\n", 200'000) + "3", false, &messages, 0, 5, 10), 3);
  EXPECT_EQ(messages.Count(), TParserMessages::kMaxMessages + 1);
}

TEST(DParserBadInput, LongFlatExpressions) {
  TParserMessages messages;
  // A 200,001-term sum must stay under the nesting limit, and it fits below the 1e9 bound.
  EXPECT_EQ(TextToExtended(Repeat("1+", 200'000) + "1", false, &messages, 0, 0, 1e9L), 200'001);
  EXPECT_EQ(messages.Count(), 0u);
  // Expects 8 and exactly one message, however many '!' follow.
  EXPECT_EQ(TextToExtended("2^3^2" + Repeat("!", 100'000), false, &messages, 0, 0, 100), 8);
  EXPECT_EQ(messages.Count(), 1u);  // the unused rest
  messages.Clear();
  // A huge identifier is quoted shortened.
  TextToExtended(Repeat("x", 1'000'000), false, &messages, 0, 0, 100);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_LT(messages[0].Text.size(), 120u);
}

TEST(DParser, Tokens) {
  // Each ReadInput moves on by one token; "0x1F" is expected as itInteger and "**" as itPower2,
  // and the end gives itEOI with an empty Id.
  TDParser parser("x1 <= 0x1F ** ;\r\n 2.5 :=");
  const std::pair<TInput, const char*> expected[] = {
      {itIdent, "x1"},    {itLess, "<="},  {itInteger, "0x1F"}, {itPower2, "**"},
      {itSemicolon, ";"}, {itReal, "2.5"}, {itAssign, ":="},    {itEOI, ""}};
  for (const auto& [type, id] : expected) {
    parser.ReadInput();
    EXPECT_EQ(parser.InputType, type) << id;
    EXPECT_EQ(parser.Id, id);
  }
  TDParser second("a\r\n  bc");
  second.ReadInput();
  second.ReadInput();
  EXPECT_EQ(second.Line, 1u);
  EXPECT_EQ(second.X0, 2u);
  EXPECT_EQ(second.X1, 4u);
}

}  // namespace
}  // namespace parlovex
