// One contact's history: ordered insertion with duplicate suppression, normalised texts and the
// time a QIP header shows.
#include "history/models/uUser.h"
#include "support/QipText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {
namespace {

using test::At;
using test::Ev;
using test::kMay4;

TEST(NormalizeMessageText, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\t", ""},
      {"\t\t", ""},
      {"", ""},
      {"a\rb\nc", "a\r\nb\r\nc"},
      {"a\r\n\r\n", "a"},
      {"a \t\v", "a"},
      {std::string("a\0 ", 3), "a"},
      {"  lead", "  lead"},
      {"\r\nx", "\r\nx"},
      {"a\n\nb\r", "a\r\n\r\nb"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(NormalizeMessageText(in), out) << in;
    std::string own = in;
    NormalizeMessageTextInPlace(own);
    EXPECT_EQ(own, out) << in;
  }
}

TEST(QIPHeaderText, DateAndTime) {
  EXPECT_EQ(QIPDateText(At(kMay4, 13, 5, 9)), "4/05/2011");
  EXPECT_EQ(QIPTimeText(At(kMay4, 13, 5, 9)), "13:05:09");
  EXPECT_EQ(QIPTimeText(At(kMay4, 9, 5, 7, 999)), "09:05:07");
  EXPECT_EQ(QIPDateText(kMay4 + 220), "10/12/2011");
  EXPECT_EQ(QIPDateText(0), "30/12/1899");
  EXPECT_EQ(QIPTimeText(0), "00:00:00");
  EXPECT_EQ(QIPDateText(-1.25), "29/12/1899");
  EXPECT_EQ(QIPTimeText(-1.25), "06:00:00");
  // Values no header can show stay in range instead of failing.
  EXPECT_EQ(QIPDateText(1e300), "31/12/9999");
  EXPECT_EQ(QIPTimeText(std::nan("")), "00:00:00");
}

TEST(UserTest, DuplicatesAndEqualTimes) {
  TUser user(1, "");
  const TDateTime t = At(kMay4, 10, 0, 0);
  EXPECT_TRUE(user.AddEvent(Ev(true, t, "same")));
  EXPECT_FALSE(user.AddEvent(Ev(true, t, "same")));
  EXPECT_TRUE(user.AddEvent(Ev(false, t, "same")));
  EXPECT_TRUE(user.AddEvent(Ev(true, t, "other")));
  // Normalisation happens before the comparison.
  EXPECT_FALSE(user.AddEvent(Ev(true, t, "same \r\n")));
  // The same second with milliseconds is the same message, also when it sorts before.
  EXPECT_FALSE(user.AddEvent(Ev(true, At(kMay4, 10, 0, 0, 400), "same")));
  EXPECT_TRUE(user.AddEvent(Ev(true, At(kMay4, 10, 0, 1), "same")));
  EXPECT_TRUE(user.AddEvent(Ev(true, At(kMay4, 11, 0, 0, 700), "late")));
  EXPECT_FALSE(user.AddEvent(Ev(true, At(kMay4, 11, 0, 0, 100), "late")));
  EXPECT_FALSE(user.AddEvent(std::unique_ptr<TUserEvent>{}));
  EXPECT_TRUE(user.AddEvent(std::make_unique<TUserEvent>(Ev(true, t, "ptr"))));

  ASSERT_EQ(user.Count(), 6u);
  const std::vector<std::string> texts = {"same", "same", "other", "ptr", "same", "late"};
  const std::vector<bool> incoming = {true, false, true, true, true, true};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(user.Event(i).Text, texts[i]) << i;
    EXPECT_EQ(user.Event(i).Incoming, incoming[i]) << i;
  }
}

// The events handed over are those Event gives, in the same order; the contact is left empty
// and takes new events again.
TEST(UserTest, ReleaseEventsHandsOverInTimeOrder) {
  TUser user(1, "");
  user.Reserve(3);
  user.AddEvent(Ev(true, At(kMay4, 10, 0, 2), "late"));
  user.AddEvent(Ev(false, At(kMay4, 10, 0, 1), "early"));
  user.AddEvent(Ev(true, At(kMay4, 10, 0, 1), "early too"));
  const std::vector<TUserEvent> expected = user.Events();
  const std::vector<TUserEvent> released = user.ReleaseEvents();
  ASSERT_EQ(released.size(), 3u);
  for (std::size_t i = 0; i < released.size(); ++i) {
    EXPECT_EQ(released[i].Text, expected[i].Text) << i;
    EXPECT_EQ(released[i].Time, expected[i].Time) << i;
    EXPECT_EQ(released[i].Incoming, expected[i].Incoming) << i;
  }
  EXPECT_EQ(released[0].Text, "early");
  EXPECT_EQ(user.Count(), 0u);
  EXPECT_FALSE(user.Contains(released[0]));
  EXPECT_TRUE(user.AddEvent(released[0]));
  EXPECT_TRUE(user.Contains(Ev(false, At(kMay4, 10, 0, 1, 300), "early \r\n")));

  // Events that arrived in time order, more than a block of the store holds.
  TUser ordered(2, "");
  for (int i = 0; i < 100; ++i) ordered.AddEvent(Ev(true, At(kMay4, 10, 0, i), std::to_string(i)));
  const std::vector<TUserEvent> inOrder = ordered.ReleaseEvents();
  ASSERT_EQ(inOrder.size(), 100u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(inOrder[static_cast<std::size_t>(i)].Text, std::to_string(i));
  EXPECT_EQ(ordered.Count(), 0u);
}

// The insertion walk done literally: a duplicate is an event of the same whole second,
// direction and text anywhere in the list; otherwise the event goes behind every event whose
// time is not greater.
std::vector<TUserEvent> ReferenceAdd(const std::vector<TUserEvent>& arrivals) {
  std::vector<TUserEvent> list;
  for (TUserEvent e : arrivals) {
    e.Text = NormalizeMessageText(e.Text);
    bool duplicate = false;
    for (const TUserEvent& x : list) {
      duplicate = duplicate || (x.Incoming == e.Incoming && x.Text == e.Text &&
                                QIPWholeSecond(x.Time) == QIPWholeSecond(e.Time));
    }
    if (duplicate) continue;
    std::size_t i = 0;
    while (i < list.size() && !(e.Time < list[i].Time)) ++i;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), e);
  }
  return list;
}

TEST(UserTest, MatchesTheInsertionWalkOnOutOfOrderInput) {
  std::mt19937 random(20110504);
  for (int round = 0; round < 40; ++round) {
    std::vector<TUserEvent> arrivals;
    const int count = 1 + static_cast<int>(random() % 300);
    for (int i = 0; i < count; ++i) {
      // Few distinct seconds, milliseconds and texts, so that collisions are frequent; runs
      // in order alternate with jumps backwards.
      const int second =
          round % 2 == 0 ? static_cast<int>(random() % 20) : i / 3 - (i % 7 == 0 ? 5 : 0);
      const int ms = random() % 3 == 0 ? static_cast<int>(random() % 1000) : 0;
      arrivals.push_back(Ev(random() % 2 == 0,
                            At(kMay4, 12, 0, 0) + second / 86400.0 + ms / 86400000.0,
                            std::string(1, static_cast<char>('a' + random() % 3)) +
                                (random() % 5 == 0 ? " \r\n" : "")));
    }
    TUser user(1, "");
    std::size_t added = 0;
    for (const TUserEvent& e : arrivals) added += user.AddEvent(e) ? 1 : 0;
    const std::vector<TUserEvent> expected = ReferenceAdd(arrivals);
    ASSERT_EQ(user.Count(), expected.size());
    ASSERT_EQ(added, expected.size());
    const std::vector<TUserEvent> actual = user.Events();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(actual[i].Time, expected[i].Time) << round << " " << i;
      ASSERT_EQ(actual[i].Incoming, expected[i].Incoming) << round << " " << i;
      ASSERT_EQ(actual[i].Text, expected[i].Text) << round << " " << i;
    }
  }
}

// Texts are packed into blocks that never move: every kept text stays exact and where it was,
// whatever its size against the room left in a block (none, exactly enough, one byte short) and
// for texts far beyond a block.
TEST(UserTextsTest, KeptTextsStayExactAndInPlace) {
  TUserTexts store;
  std::mt19937 random(4052011);
  std::vector<std::string> texts;
  std::vector<std::string_view> kept;
  const std::vector<std::size_t> sizes = {
      1,     4095,  1, 4096, 8192,    8191, 2,     16 * 1024, 16 * 1024 + 1,
      65535, 65536, 1, 0,    3 << 20, 7,    65536, 1};
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t size : sizes) {
      std::string text(size, '\0');
      for (char& c : text) c = static_cast<char>(random() % 256);
      kept.push_back(store.Keep(text));
      texts.push_back(std::move(text));
    }
    for (int i = 0; i < 2000; ++i) {
      std::string text(random() % 300, 'x');
      for (char& c : text) c = static_cast<char>('a' + random() % 26);
      kept.push_back(store.Keep(text));
      texts.push_back(std::move(text));
    }
  }
  TUserTexts moved = std::move(store);
  for (std::size_t i = 0; i < texts.size(); ++i)
    ASSERT_TRUE(kept[i] == texts[i]) << i << " of size " << texts[i].size();
  // A store moved from starts anew and never writes into the blocks it handed over.
  EXPECT_EQ(store.Keep("fresh"), "fresh");
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(kept[i] == texts[i]) << i;
}

// A text longer than the next block's step but short enough to share a block gets a block it
// fits: as a fresh store's first text, and when the step has grown but not far enough.
TEST(UserTextsTest, TextsLongerThanTheNextBlockFitTheirBlock) {
  for (const std::size_t first : {std::size_t{4097}, std::size_t{8193}, std::size_t{16384}}) {
    TUserTexts store;
    const std::string text(first, 'q');
    const std::string after(12000, 'r');
    const std::string_view keptFirst = store.Keep(text);
    const std::string_view keptAfter = store.Keep(after);
    EXPECT_EQ(keptFirst, text) << first;
    EXPECT_EQ(keptAfter, after) << first;
  }
}

// Each message keeps its own sender name and whether it was read, among many names and empty
// ones; a duplicate hands its read name to the kept message; the views stay valid when the
// contact is moved; a cleared contact takes new events.
TEST(UserTest, NamesAndTextsPerEvent) {
  TUser user(7, "Contact");
  std::vector<TUserEvent> expected;
  for (int i = 0; i < 500; ++i) {
    TUserEvent e =
        Ev(i % 3 == 0, At(kMay4, 10, 0, 0) + (499 - i) / 86400.0,
           std::string(static_cast<std::size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26)));
    e.NameRead = i % 4 != 1;
    e.Name = i % 5 == 0 ? "" : "name " + std::to_string(i % 11);
    expected.push_back(e);
    ASSERT_TRUE(user.AddEvent(e));
  }
  // The same message again, read with another name: the name read last is kept.
  TUserEvent again = expected[42];
  again.Name = "renamed";
  again.NameRead = true;
  EXPECT_FALSE(user.AddEvent(again));
  expected[42].Name = "renamed";
  expected[42].NameRead = true;
  TUser moved = std::move(user);
  ASSERT_EQ(moved.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Added latest first: the index in time order runs backwards.
    const TUserEvent& e = expected[expected.size() - 1 - i];
    const TUserEventView view = moved.Event(i);
    ASSERT_EQ(view.Text, e.Text) << i;
    ASSERT_EQ(view.Name, e.Name) << i;
    ASSERT_EQ(view.NameRead, e.NameRead) << i;
    ASSERT_EQ(view.Incoming, e.Incoming) << i;
    ASSERT_EQ(view.Time, e.Time) << i;
  }
  // Without its index the contact still finds every duplicate.
  moved.ReleaseDuplicateIndex();
  EXPECT_TRUE(moved.Contains(expected[7]));
  moved.ReleaseDuplicateIndex();
  EXPECT_FALSE(moved.AddEvent(expected[8]));
  EXPECT_TRUE(moved.AddEvent(Ev(true, At(kMay4, 9, 0, 0), "new")));
  EXPECT_FALSE(moved.AddEvent(Ev(true, At(kMay4, 9, 0, 0), "new")));
  EXPECT_EQ(moved.Count(), expected.size() + 1);
  moved.ClearEvents();
  EXPECT_EQ(moved.Count(), 0u);
  EXPECT_FALSE(moved.Contains(expected[0]));
  EXPECT_TRUE(moved.AddEvent(expected[0]));
  EXPECT_EQ(moved.Event(0).Text, expected[0].Text);
  EXPECT_EQ(moved.Event(0).Name, expected[0].Name);
}

// Texts whose line breaks are already normal keep their string; the result must equal the
// copying normalisation.
TEST(NormalizeMessageText, InPlaceMatchesCopy) {
  const std::vector<std::string> texts = {
      "",    "a",    "a\r\nb",   "a\r\n",    "a\r",       "a\n",    "\n",
      "\r",  "\r\n", "\n\r",     "a\nb",     "a\rb",      "a\r\rb", "a\n\nb",
      "\na", "\ra",  "a\r\n\nb", "a\r\r\nb", "x \r\n \t", "\t",     "a\r\nb\rc\r\n"};
  for (const std::string& text : texts) {
    std::string inPlace = text;
    NormalizeMessageTextInPlace(inPlace);
    EXPECT_EQ(inPlace, NormalizeMessageText(text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace parlovex
