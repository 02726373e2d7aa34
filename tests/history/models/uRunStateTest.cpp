/*
 * Tests how TRunState keeps sections. A section is keyed by UID, Year and Month. FindSection
 * returns the first section added under a key, FindSectionByName does the same by file name, and
 * Section(i) gives them in the order they were added. Sections keep their addresses while the
 * table grows. Reset empties the table and the added, duplicate and read counters, but not the
 * copied-file count.
 */
#include "history/models/uRunState.h"
#include "history/readers/uSectionReader.h"
#include "history/writers/uSectionWriter.h"

#include <gtest/gtest.h>

namespace parlovex {
namespace {

// Only the key fields and Version are set; Version is what tells each test which of several
// sections a lookup returned.
TSection Keyed(std::int64_t UID, std::uint8_t Year, std::uint8_t Month, std::uint32_t Version) {
  TSection S;
  S.UID = UID;
  S.Year = Year;
  S.Month = Month;
  S.Version = Version;
  return S;
}

TEST(TRunStateTest, FindsTheFirstSectionOfAKey) {
  TRunState State;
  State.AddSection(Keyed(1, 4, 3, 10));
  State.AddSection(Keyed(1, 4, 4, 11));
  State.AddSection(Keyed(1, 4, 3, 12));  // a second section of the same key never wins
  // A negative UID is a key of its own and does not clash with UID 1 of the same month.
  State.AddSection(Keyed(-1, 4, 3, 13));
  ASSERT_NE(State.FindSection(1, 4, 3), nullptr);
  EXPECT_EQ(State.FindSection(1, 4, 3)->Version, 10U);
  EXPECT_EQ(State.FindSection(1, 4, 4)->Version, 11U);
  EXPECT_EQ(State.FindSection(-1, 4, 3)->Version, 13U);
  // Year 3, month 4 differs from year 4, month 3: the fields are not interchangeable in the key.
  EXPECT_EQ(State.FindSection(1, 3, 4), nullptr);
  EXPECT_EQ(State.SectionCount(), 4U);
  // Index 2 is the third section added, the duplicate key that FindSection never returns, so
  // Section counts every added section by position.
  EXPECT_EQ(State.Section(2).Version, 12U);
}

TEST(TRunStateTest, SectionsStayInPlaceAsTheTableGrows) {
  TRunState State;
  TSection& First = State.AddSection(Keyed(7, 0, 0, 1));
  for (int I = 0; I < 5000; ++I) State.AddSection(Keyed(I + 100, 1, 1, 0));
  // The reference taken at the first AddSection must still point at the live section after 5000
  // more are added, so callers may hold on to it.
  EXPECT_EQ(&First, State.FindSection(7, 0, 0));
  EXPECT_EQ(&First, &State.Sections().front());
}

TEST(TRunStateTest, FindsByName) {
  TRunState State;
  TSection A;
  A.FileName = "1/1-0104.xml";
  A.Version = 1;
  State.AddSection(std::move(A));
  TSection B;
  B.FileName = "1/1-0104.xml";
  B.Version = 2;
  State.AddSection(std::move(B));
  ASSERT_NE(State.FindSectionByName("1/1-0104.xml"), nullptr);
  // Two sections share one name; the lookup gives version 1, the one added first.
  EXPECT_EQ(State.FindSectionByName("1/1-0104.xml")->Version, 1U);
  EXPECT_EQ(State.FindSectionByName("1/1-0204.xml"), nullptr);
}

TEST(TRunStateTest, ResetEmptiesTableAndCounters) {
  TRunState State;
  State.AddSection(Keyed(1, 1, 1, 0));
  State.AddedCount = 1;
  State.DuplicateCount = 2;
  State.ReadFileCount = 3;
  State.CopiedFileCount = 4;
  State.Reset();
  EXPECT_EQ(State.SectionCount(), 0U);
  EXPECT_EQ(State.FindSection(1, 1, 1), nullptr);
  EXPECT_EQ(State.AddedCount, 0U);
  EXPECT_EQ(State.DuplicateCount, 0U);
  EXPECT_EQ(State.ReadFileCount, 0U);
  // Reset leaves CopiedFileCount at 4 while the other three counters go back to zero.
  EXPECT_EQ(State.CopiedFileCount, 4U);
  State.AddSection(Keyed(1, 1, 1, 9));
  // After Reset the old key is free, so the new section of that key is the one found.
  EXPECT_EQ(State.FindSection(1, 1, 1)->Version, 9U);
}

}  // namespace
}  // namespace parlovex
