#include "framework/settings/uHandOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parlovex {
namespace {

using enum THandOverState;

struct ReadCase {
  std::string Received;
  THandOverState State;
  std::string Line;
};

TEST(HandOver, WhatArrivedSoFarReads) {
  using namespace std::string_literals;
  const std::string limit(kMaxHandOverBytes, 'x');
  const std::vector<ReadCase> cases = {
      {"", hsIncomplete, ""},
      {"\0\0\0"s, hsIncomplete, ""},
      {"\0\0\0\0"s, hsComplete, ""},
      {"\0\0\0\2a"s, hsIncomplete, ""},
      {"\0\0\0\2ab"s, hsComplete, "ab"},
      {"\0\0\0\2abc"s, hsRefused, ""},             // bytes behind the message
      {"\x7F\0\0\0"s, hsRefused, ""},              // far over the limit, judged at once
      {"\0\0\x80\x01"s, hsRefused, ""},            // one byte over the limit
      {"\0\0\x80\0"s + limit, hsComplete, limit},  // exactly the limit
      {"\0\0\0\3a\0b"s, hsComplete, "a\0b"s},      // bytes are passed on as they came
      {"\xFF\xFF\xFF\xFFxyz"s, hsRefused, ""},
  };
  for (const ReadCase& c : cases) {
    const THandOverRead read = ReadHandOver(c.Received);
    EXPECT_EQ(read.State, c.State) << testing::PrintToString(c.Received.substr(0, 12));
    EXPECT_EQ(read.Line, c.Line) << testing::PrintToString(c.Received.substr(0, 12));
  }
}

TEST(HandOver, FramedLinesReadBackWhole) {
  const std::vector<std::string> lines = {"", "prog", "prog -Say=\"a b\" -Exit",
                                          std::string(40000, 'y')};
  for (const std::string& line : lines) {
    const std::string sent = HandOverBytes(LimitHandOver(line));
    const THandOverRead read = ReadHandOver(sent);
    EXPECT_EQ(read.State, hsComplete);
    EXPECT_EQ(read.Line, LimitHandOver(line));
    // Every shorter piece of the message waits for more.
    EXPECT_EQ(ReadHandOver(std::string_view(sent).substr(0, sent.size() - 1)).State, hsIncomplete);
  }
}

}  // namespace
}  // namespace parlovex
