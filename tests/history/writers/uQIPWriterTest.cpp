// The QIP text writer: the text of one contact, and the files of the registry written (preview,
// write, backup of a file that did not read as history).
#include "history/writers/uQIPWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/uCharset.h"
#include "history/models/uUsers.h"
#include "history/runs/uQipTargetMerge.h"
#include "support/QipText.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::QipBlock;
using test::TempDir;
using test::TRunMessages;

constexpr std::int64_t kContact = 111;

using test::At;
using test::Ev;
using test::kIn;
using test::kMay4;
using test::kOut;

class QIPWriterTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(QIPWriterTest, WritesBlocksWithNamesAndHeaders) {
  TUser jan(4711, "Jan");
  jan.AddEvent(Ev(true, At(kMay4, 13, 5, 9), "Hello"));
  jan.AddEvent(Ev(false, At(kMay4, 13, 6, 0), "line1\nline2 \t\n\n"));
  const std::string expected = std::string(kIn) + "Jan (13:05:09 4/05/2011)\r\nHello\r\n\r\n" +
                               std::string(kOut) +
                               "Me (13:06:00 4/05/2011)\r\nline1\r\nline2\r\n\r\n";
  EXPECT_EQ(QIPText(jan, "Me"), expected);

  TUser anonymous(123456, "");
  anonymous.AddEvent(Ev(true, At(kMay4, 1, 2, 3), "x"));
  anonymous.AddEvent(Ev(false, At(kMay4, 1, 2, 4), "\t"));
  // Without an own name the header of an own message starts with its time.
  EXPECT_EQ(QIPText(anonymous, ""), std::string(kIn) + "123456 (01:02:03 4/05/2011)\r\nx\r\n\r\n" +
                                        std::string(kOut) + "(01:02:04 4/05/2011)\r\n\r\n\r\n");
}

TEST_F(QIPWriterTest, NoEventsWritesNoFile) {
  const TUser user(5, "");
  EXPECT_EQ(QIPText(user, "Me"), "");
  ToQIP(user, dir.dir() + "5.txt", "Me");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "5.txt"));
}

// The message the run adds (16 March 2023 06:00:00) and one the file may hold already.
const std::string kNewBlock = QipBlock(true, "111", "06:00:00 16/03/2023", "new message");
const std::string kOldBlock = QipBlock(false, "Me", "12:00:00 15/03/2023", "old message");
// A text file without a single message: rewriting it would lose it.
const std::string kNotes = "shopping list\r\nmilk\r\n";

// Run messages, "%d" standing for the target folder. The contact without messages counts among
// the contacts gone through.
const std::string kWriting = "Writing 2 txt files to %d";
const std::string kNotMerged =
    "'%d111.txt' has text outside any message in lines '1' to '2'; it is not merged.";
const std::string kReplacing =
    "Replacing '%d111.txt', which did not read as a history file; the old file is kept as "
    "'%d111.txt.bak'.";
const std::vector<std::string> kBackedUp = {kNotMerged, kReplacing, kWriting};

// Files written, created and left unchanged.
struct TCounts {
  std::uint32_t Written, Created, Unchanged;
};

struct TCase {
  const char* Name;
  bool Preview;
  std::optional<std::string> Before;  // the contact's file before the write (nullopt: none)
  std::optional<std::string> After;   // the contact's file afterwards
  bool Backup;                        // the old file is kept beside it as "111.txt.bak"
  std::optional<TWriteKind> Planned;  // the preview's one planned write
  TCounts Counts;
  std::vector<std::string> Messages;
};

using enum TWriteKind;
constexpr auto kNo = std::nullopt;
const TCase kCases[] = {
    {"new file", false, kNo, kNewBlock, false, kNo, {1, 1, 0}, {kWriting}},
    {"new file, preview", true, kNo, kNo, false, wkCreate, {0, 0, 0}, {}},
    {"file gains it", false, kOldBlock, kOldBlock + kNewBlock, false, kNo, {1, 0, 0}, {kWriting}},
    {"file gains it, preview", true, kOldBlock, kOldBlock, false, wkUpdate, {0, 0, 0}, {}},
    {"file holds it", false, kNewBlock, kNewBlock, false, kNo, {0, 0, 1}, {kWriting}},
    {"file holds it, preview", true, kNewBlock, kNewBlock, false, kNo, {0, 0, 0}, {}},
    {"unreadable", false, kNotes, kNewBlock, true, kNo, {1, 0, 0}, kBackedUp},
    {"unreadable, preview", true, kNotes, kNotes, false, wkUpdate, {0, 0, 0}, {kNotMerged}},
};

std::string InFolder(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find("%d")) != std::string::npos;) text.replace(at, 2, folder);
  return text;
}

// A long history is written in pieces: the file holds the same bytes as the whole text
// converted at once, in either encoding, and a second write leaves the file alone.
TEST_F(QIPWriterTest, LongHistoryIsTheWholeTextInItsEncoding) {
  TUser user(42, "Jan");
  for (int i = 0; i < 3000; ++i) {
    user.AddEvent(
        Ev(i % 2 == 0, At(kMay4, 0, 0, 0) + i / 86400.0,
           "Zpr\xC3\xA1va " + std::to_string(i) + " \xC5\xA1\xC4\x8D\xE2\x82\xAC\xE4\xBD\xA0"));
  }
  const std::string text = QIPText(user, "Me");
  ASSERT_GT(text.size(), 200000u);
  const std::string ansi = dir.dir() + "ansi.txt";
  const std::string utf8 = dir.dir() + "utf8.txt";
  ASSERT_TRUE(ToQIP(user, ansi, "Me", TQIPEncoding::Ansi, TCharset::Windows1250));
  ASSERT_TRUE(ToQIP(user, utf8, "Me", TQIPEncoding::Utf8, TCharset::Windows1250));
  EXPECT_EQ(dir.read("ansi.txt"), Utf8ToAnsi(text, TCharset::Windows1250));
  EXPECT_EQ(dir.read("utf8.txt"), "\xEF\xBB\xBF" + text);
  const auto written = std::filesystem::last_write_time(dir.path() / "utf8.txt");
  std::filesystem::last_write_time(dir.path() / "utf8.txt", written - std::chrono::hours(1));
  ASSERT_TRUE(ToQIP(user, utf8, "Me", TQIPEncoding::Utf8, TCharset::Windows1250));
  EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "utf8.txt"),
            written - std::chrono::hours(1));
}

// The target file merged into a contact whose messages arrived out of time order, some at the
// same millisecond: equal times keep the contact's order of arrival, the target's own messages
// follow them, a message the file holds already takes the file's header name, and nothing else
// changes its name.
TEST(MergeQIPTargetTest, EqualTimesKeepTheirOrderAndTheFileKeepsItsNames) {
  TempDir dir;
  dir.write("111.txt", QipBlock(true, "Jan", "10:00:05 4/05/2011", "d") +
                           QipBlock(false, "Me", "10:00:03 4/05/2011", "t") +
                           QipBlock(true, "Jana", "10:00:05 4/05/2011", "e"));
  TUser user(kContact, "");
  user.AddEvent(Ev(true, At(kMay4, 10, 0, 5), "c"));
  user.AddEvent(Ev(false, At(kMay4, 10, 0, 1), "a"));
  user.AddEvent(Ev(true, At(kMay4, 10, 0, 5), "d"));
  user.AddEvent(Ev(false, At(kMay4, 10, 0, 1), "b"));
  TRunMessages messages;
  const TQIPTargetCounts counts = MergeQIPTarget(
      user, dir.dir() + "111.txt", "Me", {kDefaultCharset, TQIPEncoding::Auto}, CurrentRunReport());
  EXPECT_TRUE(counts.Read);
  EXPECT_EQ(counts.Added, 3u);
  EXPECT_EQ(counts.Duplicates, 1u);
  struct TExpected {
    const char* Text;
    const char* Name;
    bool NameRead;
  };
  const std::vector<TExpected> expected = {{"a", "", false},   {"b", "", false},
                                           {"t", "Me", true},  {"c", "", false},
                                           {"d", "Jan", true}, {"e", "Jana", true}};
  ASSERT_EQ(user.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(user.Event(i).Text, expected[i].Text) << i;
    EXPECT_EQ(user.Event(i).Name, expected[i].Name) << i;
    EXPECT_EQ(user.Event(i).NameRead, expected[i].NameRead) << i;
  }
  EXPECT_EQ(messages.Lines(), std::vector<std::string>{});
}

TEST(WriteQIPFilesTest, PreviewWriteAndBackup) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string folder = dir.dir() + "qip/";
    std::filesystem::create_directories(folder);
    if (c.Before) dir.write("qip/111.txt", *c.Before);

    TUsers users;
    users.UserName = "Me";
    TUserEvent event;
    event.Incoming = true;
    event.Time = 45001.25;
    event.Text = "new message";
    ASSERT_TRUE(AddUserEvent(users, event, kContact));
    users.FindOrAddUser(7);  // a contact without messages gets no file

    TRunMessages messages;
    std::vector<TPlannedWrite> plan;
    const TWritePlanSink sink = [&plan](const TPlannedWrite& w) { plan.push_back(w); };
    // The runs merge each target file in before they write.
    TQIPCounters counters;
    ReadTargetQIPFiles(users, folder, counters, CurrentRunReport());
    const TWriteTally tally = WriteQIPFiles(users, folder, CurrentRunReport(),
                                            c.Preview ? &sink : nullptr, counters.AddedByUser);

    std::map<std::string, std::string> files;
    if (c.After) files["qip/111.txt"] = *c.After;
    if (c.Backup) files["qip/111.txt.bak"] = *c.Before;
    EXPECT_EQ(test::FilesBelow(dir.path()), files);
    if (c.Planned) {
      ASSERT_EQ(plan.size(), 1u);
      EXPECT_EQ(plan[0].Kind, *c.Planned);
      EXPECT_EQ(plan[0].FileName, "111.txt");
      EXPECT_EQ(plan[0].Added, 1u);
      EXPECT_EQ(plan[0].Repaired, 0u);
    } else {
      EXPECT_TRUE(plan.empty());
    }
    EXPECT_EQ(tally.Written, c.Counts.Written);
    EXPECT_EQ(tally.Created, c.Counts.Created);
    EXPECT_EQ(tally.Unchanged, c.Counts.Unchanged);
    EXPECT_EQ(tally.Failed, 0u);
    EXPECT_EQ(tally.Added, c.Counts.Written);
    std::vector<std::string> expected;
    for (const std::string& m : c.Messages) expected.push_back(InFolder(m, folder));
    EXPECT_EQ(messages.Lines(), expected);
  }
}

// Many contacts in both encodings, some without messages: each file holds the bytes ToQIP
// writes for its own contact, and the messages of each file come in the order of the contacts.
TEST(WriteQIPFilesTest, ManyContactsEachGetTheirOwnBytes) {
  TempDir dir;
  const std::string folder = dir.dir() + "qip/";
  std::filesystem::create_directories(folder);
  TUsers users;
  users.UserName = "Me";
  constexpr int kContacts = 30;
  for (int c = 0; c < kContacts; ++c) {
    TUser& user = users.Append(1000 + c, c % 4 == 0 ? "" : "Contact " + std::to_string(c));
    if (c % 5 == 3) continue;  // no messages, no file
    user.FilePlan.Encoding = c % 2 == 0 ? TQIPEncoding::Utf8 : TQIPEncoding::Ansi;
    user.FilePlan.Charset = TCharset::Windows1250;
    if (c % 2 == 0) user.FilePlan.Utf8Reason = TUtf8Reason::urSource;
    for (int i = 0; i <= c * 7; ++i) {
      user.AddEvent(Ev(i % 3 == 0, At(kMay4, 0, 0, 0) + (c * 100 - i) / 86400.0,
                       "Zpr\xC3\xA1va " + std::to_string(i) + " \xC5\xA1" + std::string(c, 'x')));
    }
  }
  TRunMessages messages;
  const TWriteTally tally = WriteQIPFiles(users, folder, CurrentRunReport());
  std::vector<std::string> expected;
  for (int c = 0; c < kContacts; ++c) {
    const TUser& user = users[c];
    const std::string name = "qip/" + std::to_string(1000 + c) + ".txt";
    if (user.Count() == 0) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
      continue;
    }
    if (c % 2 == 0) {
      expected.push_back("Writing '" + folder + std::to_string(1000 + c) +
                         ".txt' as UTF-8 with a byte-order mark, as its source file is UTF-8.");
    }
    const std::string alone = dir.dir() + "alone.txt";
    ASSERT_TRUE(ToQIP(user, alone, "Me", user.FilePlan.Encoding, user.FilePlan.Charset));
    EXPECT_EQ(dir.read(name), dir.read("alone.txt")) << name;
    std::filesystem::remove(alone);
  }
  expected.push_back("Writing 30 txt files to " + folder);
  EXPECT_EQ(messages.Lines(), expected);
  EXPECT_EQ(tally.Written, 24U);
  EXPECT_EQ(tally.Created, 24U);
  EXPECT_EQ(tally.Failed, 0U);
}

}  // namespace
}  // namespace parlovex
