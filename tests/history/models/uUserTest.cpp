#include "history/models/uUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/core/uInputFormat.h"
#include "framework/core/uMsg.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

constexpr std::string_view kIn = "--------------------------------------<-\r\n";
constexpr std::string_view kOut = "-------------------------------------->-\r\n";

// 2011-05-04 is day 40667 counted from 1899-12-30.
constexpr double kMay4 = 40667.0;

TDateTime At(double day, int h, int m, int s, int ms = 0) {
  return day + (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

TUserEvent Ev(bool incoming, TDateTime time, std::string text) {
  TUserEvent e;
  e.Incoming = incoming;
  e.Time = time;
  e.Text = std::move(text);
  return e;
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMessageList();
    UserName = "Me";
  }
  void TearDown() override { UserName.clear(); }
  test::TempDir dir;
};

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

TEST_F(UserTest, WritesBlocksWithNamesAndHeaders) {
  TUser jan(4711, "Jan");
  jan.AddEvent(Ev(true, At(kMay4, 13, 5, 9), "Hello"));
  jan.AddEvent(Ev(false, At(kMay4, 13, 6, 0), "line1\nline2 \t\n\n"));
  const std::string expected = std::string(kIn) + "Jan (13:05:09 4/05/2011)\r\nHello\r\n\r\n" +
                               std::string(kOut) +
                               "Me (13:06:00 4/05/2011)\r\nline1\r\nline2\r\n\r\n";
  EXPECT_EQ(jan.ToQIP(), expected);

  TUser anonymous(123456, "");
  anonymous.AddEvent(Ev(true, At(kMay4, 1, 2, 3), "x"));
  UserName.clear();
  anonymous.AddEvent(Ev(false, At(kMay4, 1, 2, 4), "\t"));
  EXPECT_EQ(anonymous.ToQIP(), std::string(kIn) + "123456 (01:02:03 4/05/2011)\r\nx\r\n\r\n" +
                                   std::string(kOut) + "(01:02:04 4/05/2011)\r\n\r\n\r\n");
}

TEST_F(UserTest, DuplicatesAndEqualTimes) {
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

TEST_F(UserTest, MatchesTheInsertionWalkOnOutOfOrderInput) {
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

TEST_F(UserTest, ReadsHeadersTextsAndCharsets) {
  // Windows-1250 bytes, a day with two digits, an outgoing block with no name and blank lines
  // kept inside the text; lines before the first separator are ignored.
  const std::string bytes = std::string("preamble\r\n") + std::string(kIn) +
                            "P\x9Atros (Novak) (07:08:09 04/05/2011)\r\n\x9A"
                            "est\r\n\r\nkon"
                            "ec\r\n\r\n\r\n" +
                            std::string(kOut) + "(23:59:59 31/12/2010)\nbare LF\n\n";
  const std::string name = dir.write("1.txt", bytes);
  TUser user(1, "");
  ASSERT_TRUE(user.FromQIP(name));
  ASSERT_EQ(user.Count(), 2u);
  EXPECT_FALSE(user.Event(0).Incoming);
  EXPECT_EQ(user.Event(0).Time, At(kMay4 - 124, 23, 59, 59));
  EXPECT_EQ(user.Event(0).Text, "bare LF");
  EXPECT_TRUE(user.Event(1).Incoming);
  EXPECT_EQ(user.Event(1).Time, At(kMay4, 7, 8, 9));
  EXPECT_EQ(user.Event(1).Text,
            "\xC5\xA1"
            "est\r\n\r\nkonec");

  // UTF-8 and UTF-16LE files are recognised by their byte-order mark.
  const std::string utf8 = dir.write(
      "2.txt", "\xEF\xBB\xBF" + std::string(kIn) + "A (01:00:00 1/01/2011)\r\n\xC5\xA1\r\n\r\n");
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string(kIn) + "A (01:00:00 1/01/2011)\r\n") {
    utf16 += c;
    utf16 += '\0';
  }
  utf16 += std::string("\x61\x01\r\0\n\0", 6);  // U+0161
  const std::string utf16Name = dir.write("3.txt", utf16);
  for (const std::string& file : {utf8, utf16Name}) {
    TUser other(2, "");
    ASSERT_TRUE(other.FromQIP(file));
    ASSERT_EQ(other.Count(), 1u) << file;
    EXPECT_EQ(other.Event(0).Text, "\xC5\xA1") << file;
    EXPECT_EQ(other.Event(0).Time, At(40544, 1, 0, 0)) << file;
  }
}

TEST_F(UserTest, RoundTripGivesTheSameBytes) {
  TUser user(99, "Kamila");
  user.AddEvent(Ev(true, At(kMay4, 13, 5, 9, 450), "Dobrý den,\njak se máš?"));
  user.AddEvent(Ev(false, At(kMay4, 13, 5, 9, 10), "Ještě \"uvozovky\" & <značky>\t"));
  user.AddEvent(Ev(false, At(kMay4 + 40, 0, 0, 0), ""));
  user.AddEvent(Ev(true, At(kMay4 + 400, 23, 59, 59, 999), "\r\n\r\nleading lines"));
  user.AddEvent(Ev(true, At(kMay4 + 401, 0, 0, 1), "(a) (b) ( c"));
  user.AddEvent(Ev(true, At(kMay4 + 402, 8, 0, 0), "€ ☺ not in the code page"));
  // Before 1899-12-30 the time of day counts away from the day number.
  user.AddEvent(Ev(false, -10000.25, "long ago"));
  const std::string first = dir.dir() + "99.txt";
  user.ToQIP(first);
  const std::string firstBytes = dir.read("99.txt");
  ASSERT_FALSE(firstBytes.empty());
  EXPECT_EQ(firstBytes.find("\xEF\xBB\xBF"), std::string::npos);
  // Windows-1250 without a byte-order mark; what the code page lacks becomes "?".
  EXPECT_NE(firstBytes.find("\x80 ? not in the code page"), std::string::npos);
  EXPECT_NE(firstBytes.find("Dobr\xFD den,\r\njak se m\xE1\x9A?"), std::string::npos);

  TUser again(99, "Kamila");
  ASSERT_TRUE(again.FromQIP(first));
  EXPECT_EQ(again.Count(), user.Count());
  const std::string second = dir.dir() + "99b.txt";
  again.ToQIP(second);
  EXPECT_EQ(dir.read("99b.txt"), firstBytes);

  // Merging the file into itself adds nothing, and merging the written file into the original
  // contact (milliseconds against whole seconds) adds nothing either.
  EXPECT_TRUE(again.FromQIP(second));
  EXPECT_EQ(again.Count(), user.Count());
  TUser original(99, "Kamila");
  original.AddEvent(Ev(true, At(kMay4, 13, 5, 9, 450), "Dobrý den,\njak se máš?"));
  ASSERT_TRUE(original.FromQIP(first));
  EXPECT_EQ(original.Count(), user.Count());
}

TEST_F(UserTest, NoEventsWritesNoFile) {
  const TUser user(5, "");
  EXPECT_EQ(user.ToQIP(), "");
  user.ToQIP(dir.dir() + "5.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "5.txt"));
}

TEST_F(UserTest, MissingFileAddsNothing) {
  TUser user(5, "");
  EXPECT_FALSE(user.FromQIP(dir.dir() + "missing.txt"));
  EXPECT_EQ(user.Count(), 0u);
}

TEST_F(UserTest, DamagedFilesAreReadWithoutFailing) {
  std::string junk;
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) junk += static_cast<char>(random() % 256);
  struct Case {
    std::string Bytes;
    std::size_t Count;
  };
  const std::vector<Case> cases = {
      {"no separators at all\r\njust text\r\n", 0},
      {junk, 0},
      {std::string(kIn) + junk, 1},
      {std::string(kIn), 1},
      // Empty blocks: the third repeats the first.
      {std::string(kIn) + std::string(kOut) + std::string(kIn), 2},
      // Header without "(", header with an impossible date, a megabyte header line.
      {std::string(kIn) + "no parenthesis 12:00:00\r\ntext\r\n" + std::string(kIn) +
           "X (12:00:00 31/02/2011)\r\ntext\r\n" + std::string(kIn) + std::string(1 << 20, '(') +
           "\r\n",
       3},
      // A separator with trailing blanks is no separator.
      {std::string(kIn) + "A (01:00:00 1/01/2011)\r\n" +
           "--------------------------------------<- \r\nstill text\r\n",
       1},
  };
  for (const Case& c : cases) {
    const std::string name = dir.write("junk.txt", c.Bytes);
    TUser user(7, "");
    EXPECT_TRUE(user.FromQIP(name));
    EXPECT_EQ(user.Count(), c.Count);
    user.ToQIP(dir.dir() + "out.txt");
  }
}

TEST_F(UserTest, InvalidDateKeepsTimeOfDayAndIsReported) {
  const std::string name =
      dir.write("8.txt", std::string(kIn) + "X (12:00:00 31/02/2011)\r\nhi\r\n");
  TUser user(8, "");
  ASSERT_TRUE(user.FromQIP(name));
  ASSERT_EQ(user.Count(), 1u);
  EXPECT_EQ(user.Event(0).Time, 0.5);
  bool reported = false;
  for (const TIgnore& m : MessageList()) {
    reported =
        reported || (m.Text.find("Invalid date") != std::string::npos && m.MsgType == mlError);
  }
  EXPECT_TRUE(reported);
}

// Headers of the usual shape are read without the general date and time parser; every header
// must give the value the general reading gives.
TEST_F(UserTest, HeaderReadingMatchesTheGeneralParser) {
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"07:08:09", "4/05/2011"},  {"23:59:59", "31/12/2010"}, {"00:00:00", "1/01/0001"},
      {"12:34:56", "29/02/2012"}, {"01:02:03", "31/12/9999"}, {"13:00:00", "15/06/1899"},
      {"10:00:00", "1/55/2011"},  {"24:00:00", "1/01/2011"},  {"99:99:99", "1/01/2011"},
      {"1:02:03", "1/01/2011"},   {"01:02:03", "01/01/2011"}, {"01:02:03", "1/1/2011"},
      {"01:02:03", "1/01/11"},    {"01:02:03", "32/01/2011"}, {"01:02:03", "0/01/2011"},
      {"01:02:03", "1/13/2011"},  {"01:02:03", "1/00/2011"},  {"01:02:03", "1/01/0000"},
      {"01:02:03", "29/02/2011"}, {"01:02:03", "1-01-2011"},  {"0a:02:03", "1/01/2011"},
      {"01:02:03", "1/01/20x1"},  {"01:02:03.5", "1/01/2011"}};
  for (const auto& [time, date] : headers) {
    std::string dotted = date;
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    const TDateTime day = TextToDate(dotted, TNumericKind::nkFixed, nullptr);
    const TDateTime timeOfDay = TextToTime("(" + time, TNumericKind::nkFixed);
    const TDateTime expected = day < 0 ? day - timeOfDay : day + timeOfDay;
    const std::string name =
        dir.write("h.txt", std::string(kIn) + "N (x) (" + time + " " + date + ")\r\ntext\r\n");
    TUser user(1, "");
    ASSERT_TRUE(user.FromQIP(name));
    ASSERT_EQ(user.Count(), 1u);
    EXPECT_EQ(user.Event(0).Time, expected) << time << " " << date;
  }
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
