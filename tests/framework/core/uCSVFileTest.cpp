/*
 * Tests SplitCSVLine and the line reader TCSVFile built on it. The split table fixes how
 * separators, quotes, open quotes and the column count shape the fields. The file tests open a
 * file, read it line by line until Eof, and close it. They cover remark and empty lines, decoding
 * by byte-order mark, input that does not parse, and a file that is missing.
 */
#include "framework/core/uCSVFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/uMsg.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using Fields = std::vector<std::string>;

// A ColumnCount of 0 keeps every field. A positive count cuts the fields, or pads them with empty
// strings, to that number.
struct SplitCase {
  std::string Line;
  int ColumnCount;
  Fields Expected;
};

// Semicolon, comma and tab all split a line. Quotes may open in the middle of a field and are
// dropped. Spaces are kept. Inside quotes, a doubled mark gives one mark, but "a""b" gives ab
// because there the pair opens and closes an empty quoted part.
TEST(SplitCSVLine, SplitsAndUnquotes) {
  const std::vector<SplitCase> cases = {
      {"a;b,c\t\"d;e\"", 0, {"a", "b", "c", "d;e"}},
      {"a;b,c\t\"d;e\"", 2, {"a", "b"}},
      {"a;b", 4, {"a", "b", "", ""}},
      {"\"x\"\"y\"", 0, {"x\"y"}},
      {"ab\"c,d\"e", 0, {"abc,de"}},
      {"a,", 0, {"a", ""}},
      {",", 0, {"", ""}},
      {"", 0, {""}},
      {" a , b ", 0, {" a ", " b "}},
      // An open quotation mark ends with the line.
      {"a,\"b;c", 0, {"a", "b;c"}},
      {"\"", 0, {""}},
      {"\"\"\"", 0, {"\""}},
      {"a\"\"b", 0, {"ab"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCSVLine(c.Line, c.ColumnCount), c.Expected) << c.Line;
  }
}

class TCSVFileTest : public ::testing::Test {
 protected:
  // The message list is reset before each test, so every test starts from the same list.
  void SetUp() override { ResetMessageList(); }
  test::TempDir dir;
};

// Remark and empty lines are skipped, and LineIndex counts only the two data lines. Eof stays
// false after the last one. The next read hits the end, returns four empty fields and sets Eof.
// After Close, ReadLine returns an empty vector.
TEST_F(TCSVFileTest, SkipsEmptyLinesAndRemarksAndEndsWithEmptyFields) {
  const std::string name = dir.write(
      "list.txt", "# remark\r\n0;12345;Alice;x\r\n\r\n1,678,\"Bob; Jr.\"\n# tail\r\n\r\n");
  TCSVFile csv(4);
  ASSERT_TRUE(csv.Open(name));
  EXPECT_EQ(csv.ReadLine(), (Fields{"0", "12345", "Alice", "x"}));
  EXPECT_EQ(csv.ReadLine(), (Fields{"1", "678", "Bob; Jr.", ""}));
  EXPECT_EQ(csv.LineIndex(), 2);
  EXPECT_FALSE(csv.Eof());
  EXPECT_EQ(csv.ReadLine(), (Fields{"", "", "", ""}));
  EXPECT_TRUE(csv.Eof());
  EXPECT_EQ(csv.LineIndex(), 2);
  EXPECT_TRUE(csv.Close());
  EXPECT_TRUE(csv.Eof());
  EXPECT_TRUE(csv.ReadLine().empty());
}

TEST_F(TCSVFileTest, AcceptRemarkReturnsRemarkLines) {
  const std::string name = dir.write("list.txt", "#a;b\n");
  TCSVFile csv(0);
  csv.AcceptRemark = true;
  ASSERT_TRUE(csv.Open(name));
  EXPECT_EQ(csv.ReadLine(), (Fields{"#a", "b"}));
}

// Without a byte-order mark the bytes are decoded as windows-1250, and with one as UTF-8. Both
// must give the same text.
TEST_F(TCSVFileTest, DecodesByByteOrderMarkOrAsWindows1250) {
  // "Žluťoučký" in windows-1250, and the same text behind a UTF-8 byte-order mark.
  const std::string ansi = dir.write("ansi.txt", "1;\x8Elu\x9Dou\xE8k\xFD\r\n");
  const std::string utf8 = dir.write("utf8.txt",
                                     "\xEF\xBB\xBF"
                                     "1;Žluťoučký\r\n");
  for (const std::string& name : {ansi, utf8}) {
    TCSVFile csv(2);
    ASSERT_TRUE(csv.Open(name));
    EXPECT_EQ(csv.ReadLine(), (Fields{"1", "Žluťoučký"})) << name;
  }
}

// The first line opens a quote that runs to its end, giving "a;b". The 2^20 semicolons of the last
// line give 2^20 + 1 empty fields.
TEST_F(TCSVFileTest, HostileInputDoesNotHang) {
  // Unbalanced quotes on every line, binary junk and a line of several megabytes.
  std::string bytes = "\"a;b\n\"\"\"\n";
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\n";
  bytes += std::string(1 << 20, ';');
  bytes += "\n";
  const std::string name = dir.write("junk.txt", bytes);
  TCSVFile csv(0);
  ASSERT_TRUE(csv.Open(name));
  EXPECT_EQ(csv.ReadLine(), (Fields{"a;b"}));
  EXPECT_EQ(csv.ReadLine(), (Fields{"\""}));
  int lines = 0;
  std::size_t lastCount = 0;
  while (!csv.Eof()) {
    lastCount = csv.ReadLine().size();
    ++lines;
  }
  EXPECT_GE(lines, 2);
  EXPECT_EQ(lastCount, (1u << 20) + 1);
}

// A missing file fails to open but leaves the reader at Eof, so reading returns an empty vector
// and Close succeeds.
TEST_F(TCSVFileTest, MissingFileDoesNotOpen) {
  TCSVFile csv(2);
  EXPECT_FALSE(csv.Open(dir.dir() + "missing.txt"));
  EXPECT_TRUE(csv.Eof());
  EXPECT_TRUE(csv.ReadLine().empty());
  EXPECT_TRUE(csv.Close());
}

}  // namespace
}  // namespace parlovex
