/*
 * Checks MatchesMask against a table of names and masks with the expected outcome. The cases cover
 * ignored letter case, "*.*" and "name.*" also matching names without an extension, and "?"
 * standing for one character.
 */
#include "framework/platform/uMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parlovex {
namespace {

TEST(MatchesMask, WindowsSemantics) {
  struct Case {
    std::string name, mask;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"Messages12345678.dbf", "Messages*.dbf", true},
      {"messages12345678.DBF", "Messages*.dbf", true},  // case ignored
      {"Messages.dbf", "Messages*.dbf", true},
      {"Messages1.fpt", "Messages*.dbf", false},
      {"xMessages1.dbf", "Messages*.dbf", false},
      {"README", "*.*", true},  // no dot, still every name
      {".hidden", "*.*", true},
      {"a.b.c", "*.*", true},
      {"a.txt", "*.TXT", true},
      {"a.txt.bak", "*.TXT", false},
      {"ab", "a?", true},
      {"a", "a?", false},
      {"aé", "a?", true},            // "?" is one character, not one byte
      {"readme", "readme.*", true},  // ".*" also matches no extension
      {"readme.md", "readme.*", true},
      {"", "*", true},
      {"", "?", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
      {"abc", "abc", true},
      {"abc", "ABD", false},
  };
  // EXPECT_EQ goes on after a mismatch and prints the name and mask, so one run lists every wrong
  // case.
  for (const Case& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

}  // namespace
}  // namespace parlovex
