#include "framework/core/uHash64.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace parlovex {
namespace {

// Published XXH64 values (seed 0), so that a checksum written by one build reads the same in
// every other.
TEST(Hash64Test, KnownValues) {
  EXPECT_EQ(Hash64(""), 0xEF46DB3751D8E999ULL);
  EXPECT_EQ(Hash64("a"), 0xD24EC4F1A98C6E5BULL);
  EXPECT_EQ(Hash64("abc"), 0x44BC2CF5AD770999ULL);
}

// Fed in pieces of every size the value is that of the whole, across the 32-byte stripes.
TEST(Hash64Test, PiecesGiveTheValueOfTheWhole) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 7 + 3);
  const std::uint64_t whole = Hash64(text);
  for (std::size_t piece = 1; piece <= 70; ++piece) {
    THash64 hash;
    for (std::size_t at = 0; at < text.size(); at += piece)
      hash.Add(std::string_view(text).substr(at, piece));
    EXPECT_EQ(hash.Value(), whole) << piece;
  }
  EXPECT_NE(Hash64(text.substr(1)), whole);
}

TEST(Hash64Test, FilesAndText) {
  test::TempDir dir;
  const std::string bytes(200000, 'x');
  EXPECT_EQ(FileHash64(dir.write("a.bin", bytes)), Hash64(bytes));
  EXPECT_EQ(FileHash64(dir.dir() + "missing"), std::nullopt);
  EXPECT_EQ(Hash64Text(0x00000000000000FFULL), "00000000000000ff");
  EXPECT_EQ(Hash64FromText("00000000000000ff"), 0xFFULL);
  EXPECT_EQ(Hash64FromText("00000000000000FF"), std::nullopt);
  EXPECT_EQ(Hash64FromText("-"), std::nullopt);
}

}  // namespace
}  // namespace parlovex
