/*
 * Tests the parser message list. Each message is printed as '[Kind] (line, columns): text', with
 * the stored zero-based line shown one-based, and the whole list is joined with CRLF. The list
 * stops growing after 100 messages and one closing fatal note. ShowAndClear sends the list to a
 * dialog and then empties it.
 */
#include "framework/core/uParserMsg.h"

#include <gtest/gtest.h>

#include "framework/core/uOutputFormat.h"
#include "support/ScriptedDialog.h"

namespace parlovex {
namespace {

TEST(ParserMessages, Text) {
  TParserMessages messages;
  EXPECT_EQ(messages.ToString(), "");
  messages.Add(0, 0, 0, 3, "Undeclared identifier 'abc'", mlError);
  messages.Add(0, 1233, 9, 9, "Too many", mlFatalError);
  EXPECT_EQ(messages.ToString(),
            "[Error] (1, 1..3): Undeclared identifier 'abc'\r\n"
            "[Fatal Error] (1234, 10..10): Too many");
  std::vector<std::string> lines{"before"};
  // ToStrings appends to the vector instead of replacing it, so 'before' stays first and the two
  // messages follow.
  messages.ToStrings(lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "[Error] (1, 1..3): Undeclared identifier 'abc'");

  TLocaleSettings english;
  english.ThousandSeparator = ",";
  english.Grouping = 3;
  SetLocaleSettings(english);
  EXPECT_EQ(TParserMessages::MessageText(messages[1]), "[Fatal Error] (1,234, 10..10): Too many");
  ResetLocaleSettings();
}

TEST(ParserMessages, LimitAndClear) {
  TParserMessages messages;
  for (int i = 0; i < 150; ++i) messages.Add(0, 0, 0, 1, "x", mlError);
  // 150 adds leave 101 entries: 100 errors and one fatal 'too many' note added when the list
  // fills. Clear makes it accept messages again.
  ASSERT_EQ(messages.Count(), 101u);
  EXPECT_TRUE(messages.Full());
  EXPECT_EQ(messages[100].Text, "Compilation terminated; too many errors");
  EXPECT_EQ(messages[100].MsgType, mlFatalError);
  messages.Clear();
  EXPECT_EQ(messages.Count(), 0u);
  messages.Add(0, 0, 0, 1, "again", mlError);
  EXPECT_EQ(messages.Count(), 1u);
}

TEST(ParserMessages, ShowAndClear) {
  test::ScriptedDialog dialog;
  TParserMessages messages;
  messages.ShowAndClear("a.ini");
  // An empty list shows no dialog.
  EXPECT_TRUE(dialog.Shown().empty());

  messages.Add(0, 2, 4, 6, "Bad", mlError);
  messages.ShowAndClear("a.ini");
  EXPECT_EQ(messages.Count(), 0u);
  messages.Add(0, 0, 0, 1, "Worse", mlError);
  messages.ShowAndClear("");
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_EQ(dialog.ShownMessages()[0].MsgType, mlError);
  // With a file name the opening quote comes before the name and the closing one after the
  // message; without a name only the message is quoted.
  EXPECT_EQ(dialog.Shown()[0], "Parsing file 'a.ini\n[Error] (3, 5..6): Bad'");
  EXPECT_EQ(dialog.Shown()[1], "Parsing\n'[Error] (1, 1..1): Worse'");
}

}  // namespace
}  // namespace parlovex
