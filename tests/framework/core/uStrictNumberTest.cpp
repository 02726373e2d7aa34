// The strict reader of numbers in data files: what it takes, what it refuses and how it says so.
#include "framework/core/uStrictNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace parlovex {
namespace {

constexpr TNumberField kContactNumber{0, INT64_MAX, false};
constexpr TNumberField kVersion{0, 4294967295, true};
constexpr TNumberField kType{INT32_MIN, 4294967295, false};

TEST(ReadStrictNumber, TakesDigitsAndSignWithinTheBoundsAndNothingElse) {
  struct Case {
    std::string Text;
    TNumberField Field;
    std::optional<std::int64_t> Expected;
  };
  const std::vector<Case> cases{
      {"12345", kContactNumber, 12345},
      {"  007\t", kContactNumber, 7},
      {"\r\n\t1079352000\r\n", kContactNumber, 1079352000},
      {"+5", kContactNumber, 5},
      {"9223372036854775807", kContactNumber, INT64_MAX},
      {"9223372036854775808", kContactNumber, std::nullopt},  // beyond Int64
      {"99999999999999999999999", kContactNumber, std::nullopt},
      {"-5", kContactNumber, std::nullopt},  // no sign below a minimum of 0
      {"-0", kContactNumber, std::nullopt},
      {"-2147483648", kType, INT32_MIN},
      {"-2147483649", kType, std::nullopt},
      {"4294967295", kType, 4294967295},
      {"4294967296", kType, std::nullopt},
      {"0x00140020", kVersion, 0x00140020},
      {"0XFFFFFFFF", kVersion, 4294967295},
      {"0x100000000", kVersion, std::nullopt},
      {"1310752", kVersion, 1310752},
      {"0x", kVersion, std::nullopt},
      {"0x-1", kVersion, std::nullopt},
      {"0x12", kContactNumber, std::nullopt},  // hexadecimal only where the format has it
      // What the expression reader of the input dialogs would take, and the like.
      {"", kContactNumber, std::nullopt},
      {"   ", kContactNumber, std::nullopt},
      {"dorazil", kContactNumber, std::nullopt},
      {"12a", kContactNumber, std::nullopt},
      {"1 2", kContactNumber, std::nullopt},
      {"2*3", kContactNumber, std::nullopt},
      {"1,000", kContactNumber, std::nullopt},
      {"1.5", kContactNumber, std::nullopt},
      {"1e3", kContactNumber, std::nullopt},
      {"$FF", kContactNumber, std::nullopt},
      {"#101", kContactNumber, std::nullopt},
      {"1:30", kContactNumber, std::nullopt},
      {"10%", kContactNumber, std::nullopt},
      {"max", kContactNumber, std::nullopt},
      {"++5", kContactNumber, std::nullopt},
      {"+", kContactNumber, std::nullopt},
      {"\xEF\xBC\x91", kContactNumber, std::nullopt},  // a full-width digit
  };
  for (const Case& c : cases) EXPECT_EQ(ReadStrictNumber(c.Text, c.Field), c.Expected) << c.Text;
}

TEST(StrictNumberError, NamesWhatWasExpectedAndWhatWasFound) {
  EXPECT_EQ(StrictNumberError(" dorazil\r\n", kContactNumber),
            "expected a whole number from 0 to 9223372036854775807, found 'dorazil'");
  EXPECT_EQ(StrictNumberError("", TNumberField{INT32_MIN, 255, false}),
            "expected a whole number from -2147483648 to 255, found ''");
  // A long text is cut after 40 characters, never inside one.
  const std::string word = "\xC4\x8D";  // č
  std::string longText;
  for (int i = 0; i < 50; ++i) longText += word;
  std::string shown;
  for (int i = 0; i < 40; ++i) shown += word;
  EXPECT_EQ(ShownNumberText(longText), shown + "...");
  EXPECT_EQ(ShownNumberText(std::string(40, 'x')), std::string(40, 'x'));
}

}  // namespace
}  // namespace parlovex
