// The contact registry, the contact list and its search, and the owner number of a table.
#include "history/readers/uContacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/uStrictNumber.h"
#include "history/models/uRunMessage.h"
#include "history/runs/uRuns.h"
#include "support/RunMessages.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::ScriptedDialog;
using test::TempDir;

TEST(FileNameNumber, TakesTheDigitsAtTheEndOfTheNameLessItsExtension) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/a/Messages12345678.dbf", "12345678"},
      {"/a/messages1.DBF", "1"},
      {"/a/Messages.dbf", ""},
      {"/a/12x.dbf", ""},
      {"/a/x7", "7"},
      {"/a.1/Messages", ""},
      {"", ""},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(FileNameNumber(name), number) << name;
}

TEST(TUsers, FindOrAddUserReturnsTheFirstContactOfAnId) {
  TUsers users;
  users.Append(5, "First");
  users.Append(5, "Second");
  EXPECT_EQ(&users.FindOrAddUser(5), &users[0]);
  TUser& added = users.FindOrAddUser(9);
  EXPECT_EQ(users.Count(), 3u);
  EXPECT_EQ(added.Name(), "");
  EXPECT_EQ(&users.FindOrAddUser(9), &added);
}

TEST(ReadContactList, ReadsNumbersAndNamesInFileOrder) {
  TempDir dir;
  // A remark, fields split by every separator, a name in windows-1250 and a closing empty line.
  const std::string file = dir.write(
      "list.clb", "# remark\r\n0;12345;Alice;x\r\ng,77,\"Dvo\xF8\xE1k, Jan\",\r\n\t8\tBob\r\n\r\n");
  TUsers users;
  {
    const test::TRunMessages run;
    EXPECT_TRUE(ReadContactList(users, file, CurrentRunReport()));
    EXPECT_EQ(run.Lines(),
              std::vector<std::string>{"Reading contact list in file '" + file + "'."});
  }
  // The reader's last call past the trailing empty line gives a contact 0 without a name.
  ASSERT_EQ(users.Count(), 4u);
  EXPECT_EQ(users[0].Id(), 12345);
  EXPECT_EQ(users[0].Name(), "Alice");
  EXPECT_EQ(users[1].Id(), 77);
  EXPECT_EQ(users[1].Name(), "Dvo\xC5\x99\xC3\xA1k, Jan");
  EXPECT_EQ(users[2].Id(), 8);
  EXPECT_EQ(users[2].Name(), "Bob");
  EXPECT_EQ(users[3].Id(), 0);
}

TEST(ReadContactList, AnEmptyNameSendsNothing) {
  TUsers users;
  const test::TRunMessages run;
  EXPECT_FALSE(ReadContactList(users, "", CurrentRunReport()));
  EXPECT_EQ(users.Count(), 0u);
  EXPECT_TRUE(run.Empty());
}

// A number column holding anything but a whole number (another file given as the list) is an
// error naming the file and the line, and no contact of the list is used.
TEST(ReadContactList, ANumberThatIsNoWholeNumberRejectsTheList) {
  struct Case {
    std::string Bytes;
    std::string Line;
    std::string Found;
  };
  const std::vector<Case> cases{
      {"0;abc;Alice\r\n", "1", "abc"},
      {"# remark\r\n\r\ng;12;Bob\r\ng;12a;Carl\r\n", "4", "12a"},
      {"g;2*3;Bob\r\n", "1", "2*3"},
      {"g;\"1,5\";Bob\r\n", "1", "1,5"},
      {"g;-7;Bob\r\n", "1", "-7"},
      {"g;9223372036854775808;Bob\r\n", "1", "9223372036854775808"},
      // A QIP history file given as the contact list.
      {"--------------------------------------<-\r\nJan (10:00:00 1/02/2005)\r\n"
       "Ahoj, dorazil jsem, jak se mas\r\n\r\n",
       "3", " dorazil jsem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    TempDir dir;
    const std::string file = dir.write("list.clb", c.Bytes);
    TUsers users;
    users.Append(42, "Kept");
    const test::TRunMessages run;
    EXPECT_FALSE(ReadContactList(users, file, CurrentRunReport()));
    ASSERT_EQ(users.Count(), 1u);
    EXPECT_EQ(users[0].Name(), "Kept");
    ASSERT_EQ(run.Lines().size(), 2u);
    EXPECT_EQ(run.Levels()[1], mlError);
    EXPECT_EQ(run.Lines()[1], "'" + file + "', line '" + c.Line +
                                  "': expected a contact number from '0' to "
                                  "'9223372036854775807', found '" +
                                  ShownNumberText(c.Found) +
                                  "'. The contact list is not used; contacts are named by "
                                  "their numbers.");
  }
}

TEST(FindDefaultContactList, TakesTheNewestListOfTheOwner) {
  TempDir dir;
  const std::string table = dir.write("ICQ/12345678/Messages12345678.dbf", "");
  const std::string older = dir.write("Contact List/12345678.clb", "");
  const std::string newer = dir.write("Contact List/12345678-2.clb", "");
  dir.write("Contact List/999.clb", "");
  namespace fs = std::filesystem;
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(older, now - std::chrono::hours(48));
  fs::last_write_time(newer, now - std::chrono::hours(24));
  fs::last_write_time(dir.path() / "Contact List/999.clb", now);
  EXPECT_EQ(FindDefaultContactList(table, "12345678", "keep"), newer);

  // Nothing found: the search reports and the current value stays.
  ScriptedDialog dialog;
  EXPECT_EQ(FindDefaultContactList(table, "4242", "keep"), "keep");
  EXPECT_EQ(dialog.Shown().size(), 1u);

  // The search of a run finds the same list, and nothing silently where there is none.
  EXPECT_EQ(FindContactList(table, "12345678"), newer);
  EXPECT_EQ(FindContactList(table, "4242"), "");
  EXPECT_EQ(FindContactList(dir.dir() + "a/b/c/Messages1.dbf", "1"), "");
  EXPECT_EQ(dialog.Shown().size(), 1u);
}

}  // namespace
}  // namespace parlovex
