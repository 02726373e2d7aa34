#include "history/readers/uDBF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "framework/core/uMsg.h"
#include "history/models/uRunMessage.h"
#include "support/DbfWriter.h"
#include "support/ExternalTool.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"
#include "support/Utf8Check.h"

namespace parlovex {
namespace {

using test::DbfField;
using test::DbfWriter;
using test::TempDir;
using test::TRunMessages;

// Collects the table reports (message dialog list) and the run messages of one test.
class DBFTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMessageList(); }
  void TearDown() override { ResetMessageList(); }

  // The texts of the table reports, without the file name.
  std::vector<std::string> Reports() const {
    std::vector<std::string> texts;
    for (const TMessageRecord& message : MessageList()) {
      texts.push_back(message.Text.substr(0, message.Text.find('\n')));
    }
    return texts;
  }

  TRunMessages runMessages;
  TempDir dir;
};

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::string Padded(std::string text, std::size_t size, char fill = '\0') {
  text.resize(size, fill);
  return text;
}

// A table of one C(3) and one N(4) column, header and records laid down byte by byte.
TEST_F(DBFTest, ReadsHandMadeTable) {
  std::string table;
  table += Bytes({0x03, 104, 3, 1});  // dBase III, 2004-03-01
  table += Bytes({2, 0, 0, 0});       // two records
  table += Bytes({97, 0});            // header size 32 + 2 * 32 + 1
  table += Bytes({8, 0});             // record size 1 + 3 + 4
  table += std::string(20, '\0');
  table += Padded("NAME", 11) + "C" + std::string(4, '\0') + Bytes({3}) + std::string(15, '\0');
  table += Padded("num", 11) + "N" + std::string(4, '\0') + Bytes({4}) + std::string(15, '\0');
  table += "\x0D";
  table += " ab\xA0 -42";  // CP852 0xA0 (a acute) becomes windows-1250 0xE1
  table += "*xyz 7.5";
  table += "\x1A";
  const std::string path = dir.write("hand.dbf", table);

  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(dbf.FileName(), path);
  EXPECT_EQ(dbf.FileDate(), 38047);  // 2004-03-01
  ASSERT_EQ(dbf.ColumnCount(), 2);
  ASSERT_EQ(dbf.Count(), 2);
  const TColumn& name = dbf.Columns()[0];
  EXPECT_EQ(name.Name, "NAME");
  EXPECT_EQ(name.Typ, vtByteString);
  EXPECT_EQ(name.Width, 3);
  EXPECT_EQ(name.Item(0), TVariant(std::string("ab\xE1")));
  EXPECT_EQ(VarToText(name.Item(0)), "ab\u00E1");
  EXPECT_EQ(name.Item(1), TVariant(std::string("xyz")));
  const TColumn& num = dbf.Columns()[1];
  EXPECT_EQ(num.Name, "num");
  EXPECT_EQ(num.Item(0), TVariant(std::int32_t{-42}));
  EXPECT_EQ(num.Item(1), TVariant(7.5));
  EXPECT_EQ(num.Typ, vtDouble);
  EXPECT_EQ(dbf.Rows, (std::vector<bool>{true, false}));  // "*" marks a deleted record
}

TEST_F(DBFTest, DecodesEveryColumnKind) {
  DbfWriter writer({{"C", 'C', 6},
                    {"D", 'D', 8},
                    {"L", 'L', 1},
                    {"N", 'N', 5},
                    {"W", 'W', 8},
                    {"M", 'M', 4},
                    {"X", 'Y', 2}});
  const std::string wide = Bytes({'h', 0, 0x0D, 0x01, 0, 0, 'x', 0});  // "h", U+010D, end
  writer.AddRecord({"\xB3\xC4\xDB\xCD\xBF\x9F", "20040229", "T", "12", wide,
                    std::string("memo\x00\xFF", 6), "zz"});
  writer.AddRecord({"", "", "N", "7.5", "", "", ""});
  writer.AddRecord({"", "", "?", "3", Bytes({'a', 0, 'b', 0, 'c', 0, 'd', 0}), "", ""});
  writer.AddRecord({"", "", " ", "x1", "", "", ""});
  writer.AddRecord({"", "", "F", "", "", "", ""});
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "kinds.dbf"), CurrentRunReport()));
  EXPECT_TRUE(Reports().empty());
  ASSERT_EQ(dbf.Count(), 5);
  const auto columns = dbf.Columns();

  // Box-drawing characters of CP852 become ASCII look-alikes; 0x9F (c caron) becomes 0xE8.
  EXPECT_EQ(columns[0].Item(0), TVariant(std::string("|- =+\xE8")));
  EXPECT_EQ(columns[0].Item(1), TVariant(std::string(6, ' ')));
  EXPECT_EQ(columns[1].Typ, vtByteString);
  EXPECT_EQ(columns[1].Item(0), TVariant(std::string("20040229")));

  EXPECT_EQ(columns[2].Typ, vtBoolean);
  const std::vector<TVariant> logical = {true, true, true, true, false};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(columns[2].Item(r), logical[r]) << r;

  // 12 stays an integer; from 7.5 on every value of the column is a double.
  EXPECT_EQ(columns[3].Typ, vtDouble);
  EXPECT_EQ(columns[3].Item(0), TVariant(std::int32_t{12}));
  EXPECT_EQ(columns[3].Item(1), TVariant(7.5));
  EXPECT_EQ(columns[3].Item(2), TVariant(3.0));
  EXPECT_EQ(columns[3].Item(3), TVariant(0.0));  // no leading number

  EXPECT_EQ(columns[4].Typ, vtWideString);
  EXPECT_EQ(columns[4].Item(0), TVariant(TWideText{"h\u010D"}));
  EXPECT_EQ(columns[4].Item(1), TVariant(TWideText{""}));
  EXPECT_EQ(columns[4].Item(2), TVariant(TWideText{"abcd"}));  // Width div 2 units, no end mark

  EXPECT_EQ(columns[5].Typ, vtMemo);
  EXPECT_EQ(columns[5].Item(0), TVariant(std::string("memo\x00\xFF", 6)));  // raw bytes
  EXPECT_EQ(columns[5].Item(1), TVariant(std::string()));

  EXPECT_EQ(columns[6].Typ, vtNull);
  EXPECT_EQ(VarType(columns[6].Item(0)), vtEmpty);
  EXPECT_TRUE(runMessages.Empty());
}

TEST_F(DBFTest, CharacterCellsAreTheTablesCharset) {
  // "Иван" in windows-1251 (C8 E2 E0 ED) and "čaj" in CP852 (9F 61 6A).
  DbfWriter writer({{"C", 'C', 4}});
  writer.AddRecord({"\xC8\xE2\xE0\xED"});
  writer.AddRecord(
      {"\x9F"
       "aj "});
  const std::string path = writer.Write(dir.dir() + "cs.dbf");
  TDBF dbf;
  dbf.SetCharset(TCharset::Windows1251);
  ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
  EXPECT_EQ(VarToText(dbf.Columns()[0].Item(0), dbf.Charset()), "Иван");
  // The default takes them as CP852, converted to windows-1250.
  TDBF latin2;
  ASSERT_TRUE(latin2.LoadFromFile(path, CurrentRunReport()));
  EXPECT_EQ(VarToText(latin2.Columns()[0].Item(1), latin2.Charset()), "čaj ");
  EXPECT_EQ(VarToText(latin2.Columns()[0].Item(1)), "čaj ");
}

TEST_F(DBFTest, IntegersBeyond32BitsKeepTheirDigits) {
  DbfWriter writer({{"N", 'N', 12}});
  writer.AddRecord({"3000000000"});
  writer.AddRecord({"  -17"});
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "big.dbf"), CurrentRunReport()));
  EXPECT_EQ(VarToText(dbf.Columns()[0].Item(0)), "3000000000");
  EXPECT_EQ(dbf.Columns()[0].Item(1), TVariant(std::int32_t{-17}));
  EXPECT_EQ(dbf.Columns()[0].Typ, vtInteger);
}

TEST_F(DBFTest, FindColumnUpperCasesTheNameOnly) {
  DbfWriter writer({{"USERID", 'C', 2}, {"lower", 'C', 2}, {"USERID", 'N', 2}});
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "names.dbf"), CurrentRunReport()));
  EXPECT_EQ(dbf.Count(), 0);
  ASSERT_NE(dbf.FindColumn("userid"), nullptr);
  EXPECT_EQ(dbf.FindColumn("userid"), &dbf.Columns()[0]);  // the first of two
  EXPECT_EQ(dbf.FindColumn("lower"), nullptr);
  EXPECT_EQ(dbf.FindColumn("LOWER"), nullptr);
  EXPECT_EQ(dbf.FindColumn("none"), nullptr);
}

TEST_F(DBFTest, RecordSizeOneTooSmallIsReportedAndIgnored) {
  DbfWriter writer({{"A", 'C', 2}, {"B", 'N', 3}});
  writer.AddRecord({"ab", "1"});
  writer.AddRecord({"cd", "2"});
  writer.SetRecordSize(static_cast<std::uint16_t>(writer.RecordSize() - 1));
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "size.dbf"), CurrentRunReport()));
  EXPECT_EQ(Reports(), std::vector<std::string>{"Row size mishmash."});
  ASSERT_EQ(dbf.Count(), 2);
  EXPECT_EQ(dbf.Columns()[0].Item(1), TVariant(std::string("cd")));
  EXPECT_EQ(dbf.Columns()[1].Item(1), TVariant(std::int32_t{2}));
}

TEST_F(DBFTest, SizeChecks) {
  DbfWriter writer({{"A", 'C', 4}});
  for (const char* value : {"one", "two", "six"}) writer.AddRecord({value});
  const std::string whole = writer.TableBytes();  // ends with the end-of-file mark
  struct TCase {
    std::string Bytes;
    int Count;
    std::vector<std::string> Reports;
  };
  const std::vector<TCase> cases = {
      {whole, 3, {}},
      {whole.substr(0, whole.size() - 1), 3, {}},
      {whole + "x", 3, {"File too large."}},
      {whole.substr(0, whole.size() - 3), 2, {"File truncated."}},  // cut in the last record
  };
  for (const TCase& c : cases) {
    ResetMessageList();
    TDBF dbf;
    EXPECT_TRUE(dbf.LoadFromFile(dir.write("s.dbf", c.Bytes), CurrentRunReport()));
    EXPECT_EQ(dbf.Count(), c.Count) << c.Bytes.size();
    EXPECT_EQ(Reports(), c.Reports) << c.Bytes.size();
    if (c.Count >= 2) {
      EXPECT_EQ(dbf.Columns()[0].Item(1), TVariant(std::string("two ")));
    }
  }
}

TEST_F(DBFTest, HugeRecordCountLoadsTheRecordsPresent) {
  DbfWriter writer({{"A", 'C', 255}, {"B", 'C', 255}});
  writer.AddRecord({"a", "b"});
  writer.SetRecordCount(0xFFFFFFFF);
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "huge.dbf"), CurrentRunReport()));
  EXPECT_EQ(Reports(), std::vector<std::string>{"File truncated."});
  EXPECT_EQ(dbf.Count(), 1);
}

// A header counting more records than int can number, on a file long enough to hold them
// (sparse: the file system stores none of its zero bytes), is refused before anything is read;
// so is the header's largest count.
TEST_F(DBFTest, MoreRecordsThanIntCanNumberAreRefusedAtOnce) {
  for (const std::uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    ResetMessageList();
    DbfWriter writer({{"A", 'C', 1}});
    writer.SetRecordCount(count);
    writer.SetEndOfFileMark(false);
    const std::string path = writer.Write(dir.dir() + "huge.dbf");
    const std::uint64_t size = writer.TableBytes().size() + std::uint64_t{count} * 2;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    TDBF dbf;
    EXPECT_FALSE(dbf.LoadFromFile(path, CurrentRunReport()));
    EXPECT_EQ(Reports(), std::vector<std::string>{"File too large."});
    EXPECT_EQ(dbf.Count(), 0);
    EXPECT_TRUE(dbf.Rows.empty());
  }
}

TEST_F(DBFTest, DescriptorListWithoutEndMark) {
  DbfWriter writer({{"A", 'C', 4}, {"B", 'C', 4}});
  std::string bytes = writer.TableBytes();
  bytes.resize(32 + 2 * 32);  // both descriptors, no 0x0D
  TDBF dbf;
  EXPECT_FALSE(dbf.LoadFromFile(dir.write("noend.dbf", bytes), CurrentRunReport()));
  EXPECT_EQ(dbf.ColumnCount(), 1);  // the file ended right behind the second descriptor
  EXPECT_EQ(dbf.Count(), 0);
  EXPECT_EQ(dbf.Columns()[0].Name, "A");
}

TEST_F(DBFTest, TableWithoutRecordsAndWithoutEndOfFileMark) {
  DbfWriter writer({{"A", 'C', 4}});
  writer.SetEndOfFileMark(false);
  TDBF dbf;
  EXPECT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "empty.dbf"), CurrentRunReport()));
  EXPECT_EQ(dbf.ColumnCount(), 1);
  EXPECT_EQ(dbf.Count(), 0);
  EXPECT_TRUE(Reports().empty());
}

// A number column of a table without records: nothing to scan, no record block to point into.
// The header's record count is 0, or the header size points at or past the end of the file.
TEST_F(DBFTest, NumberColumnOfTableWithoutRecords) {
  const auto table = [](std::uint32_t count, int headerSize) {
    std::string bytes = Bytes({0x30, 4, 3, 1});  // Visual FoxPro, 2004-03-01
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(count >> shift & 0xFF);
    bytes += Bytes({headerSize & 0xFF, headerSize >> 8, 11, 0});  // record size 1 + 10
    bytes += std::string(20, '\0');
    bytes += Padded("ID", 11) + "N" + std::string(4, '\0') + Bytes({10}) + std::string(15, '\0');
    bytes += Bytes({0x0D, 0x1A});
    return bytes;
  };
  struct TCase {
    std::uint32_t Count;
    int HeaderSize;
    std::vector<std::string> Reports;
  };
  const std::vector<TCase> cases = {
      {0, 65, {}},                   // the 66-byte table: no records, end-of-file mark
      {0, 66, {}},                   // header size at the end of the file
      {1, 65, {"File truncated."}},  // one record announced, only the end mark there
      {3, 66, {"File truncated."}},
      {2, 300, {"File truncated."}},  // header size past the end of the file
  };
  for (const TCase& c : cases) {
    ResetMessageList();
    const std::string bytes = table(c.Count, c.HeaderSize);
    ASSERT_EQ(bytes.size(), 66u);
    TDBF dbf;
    EXPECT_TRUE(dbf.LoadFromFile(dir.write("norecords.dbf", bytes), CurrentRunReport()))
        << c.Count << c.HeaderSize;
    EXPECT_EQ(dbf.Count(), 0);
    ASSERT_EQ(dbf.ColumnCount(), 1);
    EXPECT_EQ(dbf.Columns()[0].Name, "ID");
    EXPECT_EQ(dbf.Columns()[0].Typ, vtInteger);
    EXPECT_EQ(dbf.Columns()[0].Item(0), TVariant());
    EXPECT_EQ(Reports(), c.Reports) << c.Count << " " << c.HeaderSize;
  }
}

TEST_F(DBFTest, InvalidHeaderDateLeavesFileDateZero) {
  DbfWriter writer({{"A", 'C', 1}});
  writer.AddRecord({"a"});
  writer.SetDate(4, 0, 0);
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "date.dbf"), CurrentRunReport()));
  EXPECT_EQ(dbf.FileDate(), 0);
  EXPECT_EQ(dbf.Count(), 1);
}

TEST_F(DBFTest, LoadReplacesThePreviousTable) {
  DbfWriter first({{"A", 'C', 1}, {"B", 'C', 1}});
  first.AddRecord({"a", "b"});
  DbfWriter second({{"Z", 'N', 2}});
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(first.Write(dir.dir() + "first.dbf"), CurrentRunReport()));
  ASSERT_TRUE(dbf.LoadFromFile(second.Write(dir.dir() + "second.dbf"), CurrentRunReport()));
  EXPECT_EQ(dbf.ColumnCount(), 1);
  EXPECT_EQ(dbf.Count(), 0);
  EXPECT_TRUE(dbf.Rows.empty());
  EXPECT_EQ(dbf.FindColumn("A"), nullptr);
}

TEST_F(DBFTest, MissingTableFailsWithoutColumns) {
  TDBF dbf;
  EXPECT_FALSE(dbf.LoadFromFile(dir.dir() + "missing.dbf", CurrentRunReport()));
  EXPECT_EQ(dbf.ColumnCount(), 0);
  EXPECT_EQ(dbf.Count(), 0);
}

TEST_F(DBFTest, ShortFileFails) {
  TDBF dbf;
  EXPECT_FALSE(dbf.LoadFromFile(dir.write("short.dbf", "\x03\x68\x03"), CurrentRunReport()));
  EXPECT_EQ(dbf.ColumnCount(), 0);
  EXPECT_EQ(Reports(), std::vector<std::string>{"File truncated."});
}

// Without its memo file every message would read as one without text: the table does not load,
// also when its references happen to be empty.
TEST_F(DBFTest, AMemoColumnWithoutMemoFileIsAnError) {
  for (const std::string text : {"", "text"}) {
    runMessages.Clear();
    DbfWriter writer({{"A", 'C', 1}, {"M", 'M', 4}});
    writer.AddRecord({"a", ""});
    writer.AddRecord({"b", text});
    const std::string path = dir.write("nomemo.dbf", writer.TableBytes());  // no .fpt written
    TDBF dbf;
    EXPECT_FALSE(dbf.LoadFromFile(path, CurrentRunReport()));
    EXPECT_EQ(dbf.Count(), 0);
    ASSERT_EQ(runMessages.All().size(), 1u);
    EXPECT_EQ(runMessages.All()[0].Level, mlError);
    EXPECT_EQ(runMessages.All()[0].Text, "Memo file '" + dir.dir() + "nomemo.fpt' not found.");
  }
}

// What a file given as a table is, told from its header before it is loaded.
TEST_F(DBFTest, CheckTableFileTellsTablesFromOtherFiles) {
  DbfWriter memoTable({{"ID", 'N', 4}, {"ALL", 'M', 4}});
  memoTable.AddRecord({"1", "text"});
  DbfWriter plain({{"ID", 'N', 4}, {"NAME", 'C', 8}});
  plain.AddRecord({"1", "a"});
  const std::string plainBytes = plain.TableBytes();
  // Text lines whose CR falls where an end mark of the descriptor list could be: at offset 32
  // (no column before it), and at offset 64 behind a descriptor that is text.
  const std::string line = std::string(32, 'a') + "\r\n";
  const std::string sentence = "Dear Alice, these lines are text written by a person, not a tab";
  ASSERT_EQ(sentence.size(), 63u);
  std::string wideText;
  for (const char ch : line + line) wideText += std::string{ch, '\0'};
  struct TCase {
    std::string Name;
    std::string Bytes;  // the table file
    bool WithMemo;      // its memo file written beside it
    TTableFileKind Kind;
    std::vector<std::string> Columns;
  };
  const std::vector<TCase> cases = {
      {"memo", memoTable.TableBytes(), true, tkTable, {"ID", "ALL"}},
      {"plain", plainBytes, false, tkTable, {"ID", "NAME"}},
      {"no memo file", memoTable.TableBytes(), false, tkMemoMissing, {"ID", "ALL"}},
      {"empty", "", false, tkNotATable, {}},
      {"short", "\x03\x68\x03", false, tkNotATable, {}},
      {"text", "Hello, this is no table at all.\nSecond line of it.\n", false, tkNotATable, {}},
      {"text with CR at 32", line + line, false, tkNotATable, {}},
      {"text with CR at 64", sentence + "." + line, false, tkNotATable, {}},
      {"UTF-16 text", wideText, false, tkNotATable, {}},
      {"no column", plainBytes.substr(0, 32) + "\x0D", false, tkNotATable, {}},
      {"columns of no width",
       DbfWriter({{"ID", 'N', 0}, {"ALL", 'M', 0}}).TableBytes(),
       false,
       tkNoData,
       {"ID", "ALL"}},
      {"no end mark", plainBytes.substr(0, 32 + 64), false, tkNotATable, {}},
      {"type no letter",
       plainBytes.substr(0, 43) + "c" + plainBytes.substr(44),
       false,
       tkNotATable,
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(dir.path() / "check.fpt");
    const std::string path = dir.write("check.dbf", c.Bytes);
    if (c.WithMemo) dir.write("check.fpt", memoTable.MemoBytes());
    const TTableFileCheck check = CheckTableFile(path);
    EXPECT_EQ(check.Kind, c.Kind);
    EXPECT_EQ(check.ColumnNames, c.Columns);
    EXPECT_EQ(check.MemoFileName, c.Kind == tkMemoMissing ? dir.dir() + "check.fpt" : "");
  }
  EXPECT_EQ(CheckTableFile(dir.dir() + "missing.dbf").Kind, tkUnreadable);
  EXPECT_EQ(CheckTableFile(dir.dir() + "missing.dbf").ErrorCode, ENOENT);
  EXPECT_EQ(CheckTableFile(dir.dir()).Kind, tkUnreadable);
  // Nothing was created beside the files checked.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.dbf"));
}

TEST_F(DBFTest, MemoFileWithUpperCaseExtensionIsFound) {
  DbfWriter writer({{"M", 'M', 4}});
  writer.AddRecord({"text"});
  const std::string path = dir.write("upper.dbf", writer.TableBytes());
  dir.write("upper.FPT", writer.MemoBytes());
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
  EXPECT_EQ(dbf.Columns()[0].Item(0), TVariant(std::string("text")));
}

// Memo references that reach outside the memo file read as empty and HasBadMemo tells them; the
// first bad row is reported once (an error: those rows are not to be converted) and the load
// goes on.
TEST_F(DBFTest, DamagedMemosReadEmptyWithOneError) {
  const auto record = [](std::uint32_t block) {
    std::string bytes(" ");
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((block >> (8 * i)) & 0xFF);
    return bytes;
  };
  // Memo file: header block (block size 16), block 1: length 3 "abc", block 2: length 1000.
  std::string memo = Bytes({0, 0, 0, 3, 0, 0, 0, 16}) + std::string(8, '\0');
  memo += Bytes({0, 0, 0, 1, 0, 0, 0, 3}) + Padded("abc", 8);
  memo += Bytes({0, 0, 0, 1, 0, 0, 3, 0xE8}) + Padded("xyz", 8);
  memo += Bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF});  // block 3: length beyond everything

  DbfWriter writer({{"M", 'M', 4}});
  for (std::uint32_t block : {1u, 2u, 1u, 0xFFFFFFFFu, 3u, 4u, 1u})
    writer.AddRawRecord(record(block));
  const std::string path = dir.write("damaged.dbf", writer.TableBytes());
  dir.write("damaged.fpt", memo);

  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
  ASSERT_EQ(dbf.Count(), 7);
  const std::vector<std::string> expected = {"abc", "", "abc", "", "", "", "abc"};
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(VarToText(dbf.Columns()[0].Item(r)), expected[r]) << r;
    EXPECT_EQ(dbf.Columns()[0].Memo(r), expected[r]) << r;
    EXPECT_EQ(dbf.HasBadMemo(r), expected[r].empty()) << r;
  }
  // Reading the cells (again) reports nothing more: the one warning came from the load.
  for (int r = 0; r < 7; ++r) dbf.Columns()[0].Item(r);
  ASSERT_EQ(runMessages.All().size(), 1u);
  EXPECT_EQ(runMessages.All()[0].Level, mlError);
  EXPECT_EQ(runMessages.All()[0].Text, "Bad memo in row '2' of file '" + path + "'.");
}

TEST_F(DBFTest, MemoTooSmallOrNarrowColumn) {
  struct TCase {
    std::string Memo;
    int Width;
    std::string Field;
    bool Warns;
  };
  const std::vector<TCase> cases = {
      {Bytes({0, 0, 0, 1, 0, 0}), 4, Bytes({1, 0, 0, 0}), true},        // memo file shorter than 8
      {Bytes({0, 0, 0, 1, 0, 0, 0, 0}), 4, Bytes({1, 0, 0, 0}), true},  // block size 0
      {Bytes({0, 0, 0, 1, 0, 0, 0, 8}), 2, Bytes({1, 0}), true},        // narrow column
      {Bytes({0, 0, 0, 1, 0, 0, 0, 8}), 2, Bytes({0, 0}), false},       // narrow, no memo
      {Bytes({0, 0, 0, 1, 0, 0, 0, 8}), 1, Bytes({0}), false},
  };
  for (const TCase& c : cases) {
    runMessages.Clear();
    DbfWriter writer({{"M", 'M', c.Width}, {"C", 'C', 2}});
    writer.AddRawRecord(" " + c.Field + "ok");
    const std::string path = dir.write("narrow.dbf", writer.TableBytes());
    std::filesystem::remove(dir.path() / "narrow.fpt");
    dir.write("narrow.fpt", c.Memo);
    TDBF dbf;
    ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
    EXPECT_EQ(dbf.Columns()[0].Item(0), TVariant(std::string()));
    EXPECT_EQ(dbf.Columns()[1].Item(0), TVariant(std::string("ok")));
    EXPECT_EQ(runMessages.All().size(), c.Warns ? 1u : 0u) << c.Width;
  }
}

// Columns of width 0 take no bytes and hold no values; thousands of them cost nothing.
TEST_F(DBFTest, ZeroWidthColumns) {
  std::vector<DbfField> fields(2000, DbfField{"Z", 'C', 0});
  fields.push_back({"A", 'C', 1});
  DbfWriter writer(fields);
  std::string body;
  for (int r = 0; r < 5000; ++r) writer.AddRawRecord(" a");
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(writer.Write(dir.dir() + "zero.dbf"), CurrentRunReport()));
  EXPECT_EQ(dbf.Count(), 5000);
  EXPECT_EQ(dbf.ColumnCount(), 2001);
  EXPECT_TRUE(dbf.Columns()[0].Field(3).empty());
  EXPECT_EQ(VarType(dbf.Columns()[0].Item(3)), vtEmpty);
  EXPECT_EQ(dbf.Columns()[2000].Item(4999), TVariant(std::string("a")));
}

// Every prefix of a table, and tables with random bytes in their header, descriptors, records
// and memo pointers, load without reading outside the data.
TEST_F(DBFTest, HostileBytesNeverCrash) {
  DbfWriter writer({{"ID", 'N', 4}, {"T", 'C', 5}, {"M", 'M', 4}, {"W", 'W', 4}, {"L", 'L', 1}});
  writer.AddRecord({"1", "abc", "memo one", "a\0b\0", "T"});
  writer.AddRecord({"2.5", "def", "memo two", "", "F"});
  const std::string table = writer.TableBytes();
  const std::string memo = writer.MemoBytes();
  dir.write("fuzz.fpt", memo);
  for (std::size_t size = 0; size <= table.size(); ++size) {
    TDBF dbf;
    dbf.LoadFromFile(dir.write("fuzz.dbf", table.substr(0, size)), CurrentRunReport());
    EXPECT_LE(dbf.Count(), 2);
  }
  std::mt19937 random(4);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = table;
    std::string memoBytes = memo;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      bytes[random() % bytes.size()] = static_cast<char>(random());
      memoBytes[random() % memoBytes.size()] = static_cast<char>(random());
    }
    dir.write("fuzz.fpt", memoBytes);
    TDBF dbf;
    dbf.LoadFromFile(dir.write("fuzz.dbf", bytes), CurrentRunReport());
    // No more records than the file holds, and every cell reads as well-formed text.
    int recordSize = 1;
    for (const TColumn& column : dbf.Columns()) recordSize += column.Width;
    EXPECT_LE(static_cast<std::size_t>(dbf.Count()) * static_cast<std::size_t>(recordSize),
              bytes.size())
        << round;
    for (const TColumn& column : dbf.Columns()) {
      for (int r = 0; r < dbf.Count(); ++r)
        EXPECT_TRUE(test::IsWellFormedUtf8(VarToText(column.Item(r)))) << round << " " << r;
    }
  }
  ResetMessageList();
}

// Another program cuts the table or its memo file to half its size and writes it back whole,
// again and again, while the table is loaded and its rows are read: nothing ends the process (as
// a mapped file cut under the reader would), and every load and read that reports nothing has
// read everything.
TEST_F(DBFTest, ATableCutWhileItIsReadFailsCleanly) {
  DbfWriter writer({{"ID", 'N', 6}, {"M", 'M', 4}, {"T", 'C', 200}});
  constexpr int kRows = 4000;
  for (int r = 0; r < kRows; ++r)
    writer.AddRecord({std::to_string(r), "memo " + std::to_string(r), std::string(200, 'x')});
  const std::string path = writer.Write(dir.dir() + "moving.dbf");
  const std::string memoPath = dir.dir() + "moving.fpt";
  const std::string table = writer.TableBytes();
  const std::string memo = writer.MemoBytes();

  std::atomic<bool> stop = false;
  std::thread cutter([&] {
    for (int i = 0; !stop; ++i) {
      const std::string& name = i % 2 == 0 ? path : memoPath;
      const std::string& bytes = i % 2 == 0 ? table : memo;
      std::filesystem::resize_file(name, bytes.size() / 2);
      std::ofstream(name, std::ios::binary | std::ios::in | std::ios::out)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  });
  int whole = 0, failed = 0;
  for (int round = 0; round < 200; ++round) {
    ResetMessageList();
    runMessages.Clear();
    TDBF dbf;
    const bool loaded = dbf.LoadFromFile(path, CurrentRunReport());
    std::vector<std::string> memos;
    bool fetched = true;
    for (int r = 0; r < dbf.Count(); ++r) {
      fetched = dbf.Fetch(r) && fetched;
      memos.push_back(VarToText(dbf.Columns()[1].Item(r)));
    }
    if (loaded && fetched && Reports().empty() && runMessages.Empty()) {
      ++whole;
      ASSERT_FALSE(dbf.ReadFailed());
      ASSERT_EQ(dbf.Count(), kRows);
      // The rows at the cut itself may read torn bytes while the writer is in the same page:
      // no reader can tell that from the file's size.
      ASSERT_EQ(memos[0], "memo 0");
      ASSERT_EQ(memos[kRows - 1], "memo " + std::to_string(kRows - 1));
    } else {
      ++failed;
      // Cut while the load read it: "File truncated." and no records. Cut before it was opened:
      // the whole records there are, with "File truncated." or a bad memo reported. Cut while
      // the rows were read: "File truncated." once, and the table reads nothing more.
      EXPECT_TRUE(!Reports().empty() || !runMessages.Empty());
      if (!loaded) {
        EXPECT_EQ(dbf.Count(), 0);
      }
      if (!fetched) {
        EXPECT_TRUE(dbf.ReadFailed());
        EXPECT_EQ(Reports().back(), "File truncated.");
        EXPECT_TRUE(dbf.Columns()[1].Memo(kRows - 1).empty());
        EXPECT_TRUE(dbf.Columns()[0].Field(0).empty());
      }
    }
  }
  stop = true;
  cutter.join();
  ResetMessageList();
  EXPECT_EQ(whole + failed, 200);
}

// A table and memo file many read windows long, with the memos stored in no particular order:
// every cell reads the same in table order, backwards and at random, and a memo of one column
// stays readable while the other column's memos are read.
TEST_F(DBFTest, ATableLargerThanItsReadWindowsReadsTheSameInAnyOrder) {
  DbfWriter writer({{"ID", 'N', 7}, {"A", 'M', 4}, {"T", 'C', 250}, {"B", 'M', 4}});
  constexpr int kRows = 12000;  // 3 MiB of records
  std::mt19937 random(7);
  std::vector<std::string> a(kRows), b(kRows);
  for (int r = 0; r < kRows; ++r) {
    a[r] = "a" + std::to_string(r) + std::string(random() % 600, 'y');
    b[r] = "b" + std::to_string(r);
    writer.AddRecord({std::to_string(r), a[r], std::string(250, 'x'), b[r]});
  }
  const std::string path = writer.Write(dir.dir() + "large.dbf");
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
  ASSERT_EQ(dbf.Count(), kRows);
  const TColumn& columnA = dbf.Columns()[1];
  const TColumn& columnB = dbf.Columns()[3];
  std::vector<int> order(kRows);
  for (int r = 0; r < kRows; ++r) order[r] = r;
  std::vector<int> backwards(order.rbegin(), order.rend());
  std::vector<int> shuffled = order;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const std::vector<int>* rows : {&order, &backwards, &shuffled}) {
    for (const int r : *rows) {
      const std::string_view memoA = columnA.Memo(r);
      const std::string_view memoB = columnB.Memo(r);
      ASSERT_EQ(memoA, a[r]) << r;
      ASSERT_EQ(memoB, b[r]) << r;
      ASSERT_EQ(VarToText(dbf.Columns()[0].Item(r)), std::to_string(r));
    }
  }
  // Rows whose memos lie far apart: each column's view outlives the other column's read.
  const std::string_view first = columnA.Memo(0);
  columnB.Memo(kRows - 1);
  EXPECT_EQ(first, a[0]);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(runMessages.Empty());
}

// A fetched row's memos are read together; they stay valid together until the next fetch, also
// beside a memo longer than a read window and when the rows are fetched in any order.
TEST_F(DBFTest, AFetchedRowHoldsAllItsMemos) {
  DbfWriter writer({{"A", 'M', 4}, {"ID", 'N', 7}, {"B", 'M', 4}, {"C", 'M', 4}});
  constexpr int kRows = 3000;
  std::mt19937 random(11);
  std::vector<std::string> a(kRows), b(kRows), c(kRows);
  for (int r = 0; r < kRows; ++r) {
    a[r] = "a" + std::to_string(r) + std::string(random() % 900, 'y');
    b[r] = r % 7 == 3 ? std::string() : "b" + std::to_string(r);
    c[r] = "c" + std::to_string(r) + std::string(random() % 300, 'z');
  }
  a[1200] = std::string((3 << 20) / 2, 'L');  // longer than a window
  c[1201] = std::string((1 << 20) - 5, 'M');  // together with the others, longer than a window
  for (int r = 0; r < kRows; ++r) writer.AddRecord({a[r], std::to_string(r), b[r], c[r]});
  const std::string path = writer.Write(dir.dir() + "fetch.dbf");
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
  const TColumn& columnA = dbf.Columns()[0];
  const TColumn& columnB = dbf.Columns()[2];
  const TColumn& columnC = dbf.Columns()[3];
  std::vector<int> order(kRows);
  for (int r = 0; r < kRows; ++r) order[r] = r;
  std::vector<int> backwards(order.rbegin(), order.rend());
  std::vector<int> shuffled = order;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const std::vector<int>* rows : {&order, &backwards, &shuffled}) {
    for (const int r : *rows) {
      ASSERT_TRUE(dbf.Fetch(r));
      const std::string_view memoC = columnC.Memo(r);
      const std::string_view memoA = columnA.Memo(r);
      const std::string_view memoB = columnB.Memo(r);
      ASSERT_EQ(memoA, a[r]) << r;
      ASSERT_EQ(memoB, b[r]) << r;
      ASSERT_EQ(memoC, c[r]) << r;
    }
  }
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(runMessages.Empty());
}

// A table or memo file cut after the load: the row that reaches the cut reports "File
// truncated." once and no cell reads anything from then on.
TEST_F(DBFTest, AFileCutAfterTheLoadFailsTheRowsReadAfterIt) {
  DbfWriter writer({{"ID", 'N', 7}, {"M", 'M', 4}, {"T", 'C', 250}});
  constexpr int kRows = 8000;  // 2 MiB of records and memos each: more than one read window
  for (int r = 0; r < kRows; ++r)
    writer.AddRecord({std::to_string(r), "memo " + std::to_string(r) + std::string(250, 'y'),
                      std::string(250, 'x')});
  for (const bool cutMemo : {false, true}) {
    SCOPED_TRACE(cutMemo ? "memo file" : "table");
    ResetMessageList();
    const std::string path = writer.Write(dir.dir() + "cut.dbf");
    TDBF dbf;
    ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
    ASSERT_TRUE(dbf.Fetch(0));
    const std::string name = cutMemo ? dir.dir() + "cut.fpt" : path;
    std::filesystem::resize_file(name, std::filesystem::file_size(name) * 3 / 4);
    EXPECT_FALSE(dbf.Fetch(kRows - 1));
    EXPECT_TRUE(dbf.ReadFailed());
    EXPECT_FALSE(dbf.Fetch(0));
    EXPECT_TRUE(dbf.Columns()[0].Field(0).empty());
    EXPECT_TRUE(dbf.Columns()[1].Memo(0).empty());
    ASSERT_EQ(MessageList().size(), 1u);
    EXPECT_EQ(MessageList()[0].Text.substr(0, MessageList()[0].Text.find('\n')), "File truncated.");
    EXPECT_EQ(MessageList()[0].Param, std::vector<std::string>{name});
    EXPECT_TRUE(runMessages.Empty());
  }
}

// A memo whose stored length grew past the end of the memo file after the load (another program
// rewrote the file in place): its row fails like a cut file instead of reading past the end.
TEST_F(DBFTest, AMemoThatGrewAfterTheLoadFailsItsRow) {
  DbfWriter writer({{"ID", 'N', 7}, {"M", 'M', 4}});
  // Memos longer than a read window: the last one is read from the file, not from the window.
  for (int r = 0; r < 3; ++r)
    writer.AddRecord({std::to_string(r), "memo " + std::to_string(r) + std::string(700000, 'y')});
  const std::string path = writer.Write(dir.dir() + "grown.dbf");
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(path, CurrentRunReport()));
  std::string memo = writer.MemoBytes();
  const std::size_t text = memo.find("memo 2");
  ASSERT_NE(text, std::string::npos);
  memo.replace(text - 4, 4, Bytes({0x7F, 0xFF, 0xFF, 0xFF}));
  dir.write("grown.fpt", memo);
  EXPECT_TRUE(dbf.Fetch(0));
  EXPECT_FALSE(dbf.Fetch(2));
  EXPECT_TRUE(dbf.Columns()[1].Memo(2).empty());
  EXPECT_EQ(Reports(), std::vector<std::string>{"File truncated."});
}

// A table written by an independent dBase writer (Debian's python3-dbf, Visual FoxPro format).
TEST_F(DBFTest, ReadsTableWrittenByPythonDbf) {
  const std::string script = std::string(PARLOVEX_TEST_DATA_DIR) + "/dbf/make_tables.py";
  PARLOVEX_SKIP_WITHOUT_TOOL("/usr/bin/python3 -c 'import dbf'", "python3-dbf");
  const std::string command = "/usr/bin/python3 '" + script + "' '" + dir.dir() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  TDBF dbf;
  ASSERT_TRUE(dbf.LoadFromFile(dir.dir() + "kinds.dbf", CurrentRunReport()));
  EXPECT_TRUE(Reports().empty());
  ASSERT_EQ(dbf.Count(), 3);
  ASSERT_NE(dbf.FindColumn("name"), nullptr);
  EXPECT_EQ(VarToText(dbf.FindColumn("NAME")->Item(0)), "Jan Novak           ");
  EXPECT_EQ(dbf.FindColumn("AMOUNT")->Typ, vtDouble);
  EXPECT_EQ(dbf.FindColumn("AMOUNT")->Item(0), TVariant(12.0));
  EXPECT_EQ(dbf.FindColumn("AMOUNT")->Item(1), TVariant(7.5));
  EXPECT_EQ(dbf.FindColumn("COUNT")->Item(2), TVariant(std::int32_t{-3}));
  EXPECT_EQ(dbf.FindColumn("FLAG")->Item(0), TVariant(true));
  EXPECT_EQ(dbf.FindColumn("FLAG")->Item(1), TVariant(false));
  EXPECT_EQ(dbf.FindColumn("BORN")->Item(0), TVariant(std::string("20040229")));
  EXPECT_EQ(dbf.FindColumn("NOTE")->Item(0), TVariant(std::string("binary \x00\x01\xFF", 10)));
  EXPECT_EQ(dbf.FindColumn("NOTE")->Item(1), TVariant(std::string()));
  EXPECT_EQ(dbf.FindColumn("NOTE")->Item(2), TVariant(std::string(5000, 'x')));
  EXPECT_EQ(dbf.Rows, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(runMessages.Empty());
}

}  // namespace
}  // namespace parlovex
