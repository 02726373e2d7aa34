/*
 * Tests the two checks on a published version text. CompareVersions orders a remote version
 * against the local one part by part, and CheckVersionText trims and vets a downloaded body before
 * anything is compared. Only the sign of CompareVersions is checked, since only its direction
 * matters.
 */
#include "framework/settings/uWebUpdate.h"

#include <gtest/gtest.h>

#include <string>

namespace parlovex {
namespace {

TEST(CompareVersions, PartByPartNumerically) {
  struct Case {
    const char* remote;
    const char* local;
    int sign;
  };
  const Case cases[] = {
      {"1.0.47.32", "1.0.47.32", 0},
      {"1.0.48.0", "1.0.47.32", 1},  // Release decides before Build
      {"1.0.10.0", "1.0.9.99", 1},   // numeric, not text order
      {"1.0.47.31", "1.0.47.32", -1},
      {"2", "1.9.9.9", 1},  // missing parts are 0
      {"1.0", "1.0.0.0", 0},
      {"1.0.47.32+git5", "1.0.47.32", 0},  // the Build part ends at "+"
      {"1.0.47+rc1", "1.0.47.0", 0},
      {"1.0.47.33.7", "1.0.47.33", 0},  // parts after Build are not read
      {"N/A", "1.0.47.32", -1},
      {"N/A", "0.0.0.0", 0},
      {"1.0.47.32", "N/A", 1},
      {"", "0", 0},
      {"1.x.0.0", "1.0.0.0", 0},                     // an unreadable part is 0
      {"1.-5.0.0", "1.0.0.0", 0},                    // below the lower bound
      {"1.99999999999.0.0", "1.2147483647.0.0", 0},  // clamped to the upper bound
  };
  for (const Case& c : cases) {
    const int result = CompareVersions(c.remote, c.local);
    // Maps any positive result to 1, any negative one to -1 and zero to 0; for example 7 gives (1)
    // - (0) = 1.
    const int sign = (result > 0) - (result < 0);
    EXPECT_EQ(sign, c.sign) << c.remote << " vs " << c.local;
  }
}

TEST(CheckVersionText, AcceptsATrimmedVersion) {
  struct Case {
    std::string body;
    const char* version;
  };
  const Case cases[] = {
      {"1.0.47.32", "1.0.47.32"},
      {"1.0.47.33\n", "1.0.47.33"},
      {"\xEF\xBB\xBF 2.0\r\n", "2.0"},
      {"1.0.47.32+build.7-x_y", "1.0.47.32+build.7-x_y"},
      {"N/A", "N/A"},
  };
  for (const Case& c : cases) {
    const TVersionText result = CheckVersionText(c.body);
    EXPECT_EQ(result.Error, TVersionTextError::veNone) << c.body;
    EXPECT_EQ(result.Version, c.version);
    EXPECT_TRUE(result.ErrorText.empty());
  }
}

TEST(CheckVersionText, RejectsEmptyHugeBinaryAndMalformed) {
  using enum TVersionTextError;
  struct Case {
    std::string body;
    TVersionTextError error;
  };
  // The size check comes before trimming, so a body of only spaces one byte beyond
  // kMaxVersionTextSize is too long rather than empty. A control byte, or a byte above the ASCII
  // range, makes the body binary even in a trailing word. The build part after "+" may not hold a
  // space.
  const Case cases[] = {
      {"", veEmpty},
      {" \r\n\t", veEmpty},
      {std::string(kMaxVersionTextSize + 1, '1'), veTooLong},
      {std::string(kMaxVersionTextSize + 1, ' '), veTooLong},
      {std::string("1.0\0.2", 6), veBinary},
      {"1.0\x1B[2J", veBinary},
      {"1.0.47.32 \xC3\xA9", veBinary},
      {"<html><body>Not found</body></html>", veNoVersion},
      {"1.0.47.32 1.0.47.33", veNoVersion},
      {"1..2", veNoVersion},
      {"1.2.3.4.5", veNoVersion},
      {".1", veNoVersion},
      {"v1.0", veNoVersion},
      {"1.0+be ta", veNoVersion},
  };
  for (const Case& c : cases) {
    const TVersionText result = CheckVersionText(c.body);
    EXPECT_EQ(result.Error, c.error) << c.body;
    EXPECT_TRUE(result.Version.empty());
    EXPECT_FALSE(result.ErrorText.empty());
  }
  // Exactly at the limit is still fine.
  EXPECT_EQ(CheckVersionText(std::string(kMaxVersionTextSize, '7')).Error, veNone);
}

}  // namespace
}  // namespace parlovex
