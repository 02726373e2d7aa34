/*
 * Tests the section helpers. SectionFileName builds "UID/UID-MMYY.xml". IsSectionFileName accepts
 * only names of that shape. InsertEvent places an event in time order or refuses a duplicate,
 * updating the run's added and duplicate counts and the section's Changed flag. A reference walk
 * checks InsertEvent on random sections. IsTimeOrdered, FreeSections and SameText, which treats
 * line-break forms as equal, are tested alongside.
 */
#include "history/models/uSection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "history/models/uRunState.h"
#include "support/SectionEvents.h"

namespace parlovex {
namespace {

using test::Event;
using test::Section;

TEST(SectionFileNameTest, NamesByContactMonthAndYear) {
  TSection S;
  S.UID = 12345678;
  S.Month = 3;
  S.Year = 4;
  // Month 3 and year 4 become "0304": month first, then year, each padded to two digits.
  EXPECT_EQ(SectionFileName(S), "12345678/12345678-0304.xml");
  S.UID = 5;
  S.Month = 12;
  S.Year = 9;
  EXPECT_EQ(SectionFileName(S), "5/5-1209.xml");
  S.Month = 0;
  S.Year = 0;
  EXPECT_EQ(SectionFileName(S), "5/5-0000.xml");
}

// Month files are named number "-" MMYY ".xml"; copies, backups and other names are not.
TEST(IsSectionFileNameTest, OnlyMonthFileNames) {
  struct TCase {
    std::string_view Name;
    bool Month;
  };
  const TCase Cases[] = {
      {"12345678/12345678-0304.xml", true},
      {"5-1209.xml", true},
      {"1/2/5-0000.xml", true},  // the month of events without a usable time
      {"777/777-0404.XML", true},
      {"777/777-0404.Xml", true},
      {"4242/4242-0811 (copy).xml", false},
      {"4242/backup.xml", false},
      {"4242/4242-1311.xml", false},
      {"4242/4242-081.xml", false},
      {"4242/4242-08111.xml", false},
      {"4242/-0811.xml", false},
      {"4242/a4242-0811.xml", false},
      {"4242/4242_0811.xml", false},
      {"4242/4242-0811.xml.xml", false},
      {"4242/4242-0811.xmlx", false},
      {"4242/4242-0811.txt", false},
      {"4242-0811.xml/notes.xml", false},
      {"", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(IsSectionFileName(C.Name), C.Month) << C.Name;
  TSection S;
  S.UID = 5;
  S.Month = 12;
  S.Year = 9;
  // Every name SectionFileName builds must read back as a month file.
  EXPECT_TRUE(IsSectionFileName(SectionFileName(S)));
}

// InsertEvent must give exactly the result of walking the events from the first.
struct TReference {
  std::vector<TEvent> Events;
  std::uint32_t Added = 0;
  std::uint32_t Duplicates = 0;
  bool Changed = false;

  // The walk stops at the first event later than New, so a duplicate is only seen among the events
  // before that point; on an unsorted section, a match further on is not found and New is
  // inserted.
  bool Insert(const TEvent& New) {
    std::size_t I = 0;
    for (; I < Events.size(); ++I) {
      if (Events[I].Time == New.Time && Events[I].Incoming == New.Incoming &&
          Events[I].Text == New.Text) {
        ++Duplicates;
        return false;
      }
      // Breaking only on a strictly later time puts New after every earlier event of equal time.
      if (Events[I].Time > New.Time) break;
    }
    // Changed is set only when something is inserted; a duplicate leaves it as it was.
    Changed = true;
    Events.insert(Events.begin() + static_cast<std::ptrdiff_t>(I), New);
    ++Added;
    return true;
  }
};

TEST(InsertEventTest, SameTimeGoesAfterUnlessSameMessage) {
  TRunState State;
  TSection S = Section({Event(1, "a"), Event(5, "x"), Event(5, "y"), Event(9, "z")});
  // The section is 1a, 5x, 5y, 9z; "new" has time 5, so it goes after both time-5 events, at index
  // 3.
  EXPECT_TRUE(InsertEvent(S, Event(5, "new", 3), State));
  EXPECT_EQ(S.Events[3], Event(5, "new", 3));
  EXPECT_TRUE(S.Changed);
  S.Changed = false;
  // Typ and Data play no part in the duplicate test.
  EXPECT_FALSE(InsertEvent(S, Event(5, "x", 1, 0, "d"), State));
  EXPECT_FALSE(InsertEvent(S, Event(5, "y"), State));
  EXPECT_FALSE(S.Changed);
  // The same words in the other direction are another message.
  EXPECT_TRUE(InsertEvent(S, Event(5, "x", 0, 1), State));
  EXPECT_EQ(S.Events[4], Event(5, "x", 0, 1));
  EXPECT_FALSE(InsertEvent(S, Event(5, "x", 0, 1), State));
  EXPECT_TRUE(InsertEvent(S, Event(0, "first"), State));
  EXPECT_TRUE(InsertEvent(S, Event(100, "last"), State));
  EXPECT_EQ(S.Events[0].Text, "first");
  EXPECT_EQ(S.Events[S.Events.size() - 1].Text, "last");
  // Four inserts succeeded: new, x the other way, first and last. Three were refused: x, y and the
  // repeated reverse x.
  EXPECT_EQ(State.AddedCount, 4U);
  EXPECT_EQ(State.DuplicateCount, 3U);
}

TEST(InsertEventTest, MatchesTheWalkOnSectionsInAnyOrder) {
  std::mt19937 Random(7);
  for (int Round = 0; Round < 300; ++Round) {
    // Sorted, nearly sorted and shuffled starts; few times and texts, so that duplicates and
    // equal times are common.
    const int Kind = Round % 3;
    // Times fall in a range of 1 to 40 seconds, so equal times are frequent.
    const std::uint32_t Range = 1 + Random() % 40;
    std::vector<TEvent> Start;
    const std::size_t Count = Random() % 60;
    for (std::size_t I = 0; I < Count; ++I)
      Start.push_back(Event(Random() % Range, std::string(1, static_cast<char>('a' + Random() % 3)),
                            0, Random() % 2));
    // Kinds 0 and 1 start sorted by time, keeping equal times in their generated order. Kind 1
    // then swaps three random pairs. Kind 2 keeps the unsorted generated order.
    if (Kind == 0 || Kind == 1)
      std::stable_sort(Start.begin(), Start.end(),
                       [](const TEvent& A, const TEvent& B) { return A.Time < B.Time; });
    if (Kind == 1 && Count > 1)
      for (int Swap = 0; Swap < 3; ++Swap)
        std::swap(Start[Random() % Count], Start[Random() % Count]);

    TReference Reference;
    Reference.Events = Start;
    TSection S = Section(Start);
    TRunState State;
    for (int N = 0; N < 80; ++N) {
      // New times reach Range + 1, two past the largest starting time, so some events go after all
      // the others.
      const TEvent New =
          Event(Random() % (Range + 2), std::string(1, static_cast<char>('a' + Random() % 3)),
                static_cast<std::int32_t>(N), Random() % 2);
      const bool Expected = Reference.Insert(New);
      ASSERT_EQ(InsertEvent(S, New, State), Expected) << Round << "/" << N;
      // The whole event list is compared after each insert, not only the end result.
      ASSERT_EQ(S.Events.Items(), Reference.Events) << Round << "/" << N;
      ASSERT_EQ(State.AddedCount, Reference.Added);
      ASSERT_EQ(State.DuplicateCount, Reference.Duplicates);
      ASSERT_EQ(S.Changed, Reference.Changed);
    }
  }
}

TEST(InsertEventTest, MovedEventIsInserted) {
  TRunState State;
  TSection S;
  TEvent E = Event(3, "moved");
  EXPECT_TRUE(InsertEvent(S, std::move(E), State));
  EXPECT_EQ(S.Events[0].Text, "moved");
  // An empty section counts as ordered, equal neighbouring times are allowed, and only a decrease
  // fails.
  EXPECT_TRUE(IsTimeOrdered(S));
  EXPECT_TRUE(IsTimeOrdered(TSection{}));
  EXPECT_TRUE(IsTimeOrdered(Section({Event(1, "a"), Event(1, "b"), Event(2, "c")})));
  EXPECT_FALSE(IsTimeOrdered(Section({Event(2, "a"), Event(1, "b")})));
}

TEST(FreeSectionsTest, EmptiesTheTable) {
  TRunState State;
  State.AddSection(Section({Event(1, "a")}));
  State.AddedCount = 4;
  FreeSections(State);
  EXPECT_EQ(State.SectionCount(), 0U);
  // FreeSections drops the sections but leaves the run's counters alone.
  EXPECT_EQ(State.AddedCount, 4U);
}

// Texts that differ only in the form of their line breaks are the same message.
TEST(SameTextTest, LineBreakFormsAreEqual) {
  struct TCase {
    std::string_view A, B;
    bool Same;
  };
  const TCase Cases[] = {
      {"a\r\nb", "a\nb", true},
      {"a\r\nb", "a\rb", true},
      {"a\nb\n", "a\r\nb\r\n", true},
      {"a\r\n\r\nb", "a\n\nb", true},
      {"a\n\nb", "a\nb", false},
      {"a\r\nb", "a\n\rb", false},
      {"a\nb", "ab", false},
      {"a\n", "a", false},
      {"", "", true},
      {"x", "y", false},
  };
  for (const TCase& C : Cases) {
    // Each pair is also checked reversed, so the comparison must be symmetric.
    EXPECT_EQ(SameText(C.A, C.B), C.Same) << C.A << " | " << C.B;
    EXPECT_EQ(SameText(C.B, C.A), C.Same) << C.B << " | " << C.A;
  }
}

}  // namespace
}  // namespace parlovex
