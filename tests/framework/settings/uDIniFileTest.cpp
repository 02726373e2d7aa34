/*
 * Tests TDIniFile across its file format, typed value conversions, section and key operations,
 * registered read/write procedures and saving. A TDIniFile is built on a path and loads the file
 * on first access; writes change only memory until a save. Saving rewrites the file only when the
 * content differs and merges additions another program made to the file meanwhile. Saved files
 * begin with the UTF-8 mark and use CRLF line ends with a blank line before each section. Failures
 * are reported through a dialog that ScriptedDialog answers and records, so tests can count and
 * read the messages.
 */
#include "framework/settings/uDIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/uMsg.h"
#include "framework/core/uParserMsg.h"
#include "support/Limits.h"
#include "support/Privileges.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::ScriptedDialog;
using test::TempDir;
using test::TFileSizeLimit;
using test::TUnprivilegedFiles;

// The UTF-8 byte order mark that every saved file starts with in the expected texts below.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Moves the file's last write time into the past, so that a rewrite (or its absence) shows.
void AgeFile(const std::string& path, int seconds = 100) {
  // Aging by 100 seconds makes a rewrite within the same second visible in the timestamp; a
  // negative count moves the time forward instead, as the merge test needs.
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

// ---- File format ---------------------------------------------------------------------------

TEST(IniFormatTest, MissingFileReadsDefaultsAndFirstSaveWritesBomAndSections) {
  TempDir dir;
  const std::string path = dir.dir() + "a.ini";
  TDIniFile ini(path);
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  // InMemory holds after the read even though no file exists: the model is empty, not failed.
  EXPECT_TRUE(ini.InMemory());
  // Nothing has changed yet, so FileSaved holds, and the read created no file.
  EXPECT_TRUE(ini.FileSaved());
  EXPECT_FALSE(fs::exists(path));
  ini.WriteString("S", "k", "v");
  // The write marks the model unsaved until SaveIniFile succeeds.
  EXPECT_FALSE(ini.FileSaved());
  EXPECT_TRUE(ini.SaveIniFile());
  // A blank CRLF line comes after the mark and before the section header.
  EXPECT_EQ(dir.read(path), std::string(kBom) + "\r\n[S]\r\nk=v\r\n");
}

TEST(IniFormatTest, SectionsKeysAndValuesWithEqualsRoundTrip) {
  TempDir dir;
  const std::string path = dir.write("a.ini", "[A]\nx=1\n[B]\ny=a=b");  // no final line break
  TDIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  EXPECT_EQ(ini.ReadString("B", "y", ""), "a=b");
  EXPECT_EQ(ini.ReadString("A", "X", "none"), "none");  // keys are case-sensitive
  // Section names are matched case-sensitively too.
  EXPECT_EQ(ini.ReadString("a", "x", "none"), "none");
  // Line ends come back as CRLF, with the final break the source lacked added.
  EXPECT_EQ(ini.IniText(), "\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=a=b\r\n");
}

TEST(IniFormatTest, HandWrittenOddities) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string section, key, value;
  };
  const std::vector<Case> cases = {
      {"CR only", "[S]\rk=v\r", "S", "k", "v"},
      {"CR LF and blank lines", "\r\n\r\n[S]\r\n\r\nk=v\r\n", "S", "k", "v"},
      {"no equals", "[S]\n;x\n", "S", ";x", ""},
      {"nothing trimmed", "[S]\n k = v \n", "S", " k ", " v "},
      {"section without bracket", "[S\nk=v\n", "S", "k", "v"},
      {"lines before a section", "k=lost\n[S]\nk=v\n", "S", "k", "v"},
      {"duplicate key: first wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
      {"duplicate section: first wins", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
      {"UTF-8 mark", std::string(kBom) + "[S]\nk=\xC5\xBE\n", "S", "k", "ž"},
      {"UTF-8 without mark", "[S]\nk=\xC5\xBE\n", "S", "k", "ž"},
      {"ANSI without mark", "[S]\nk=\x9E\n", "S", "k", "ž"},
      {"UTF-16LE mark", std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0~\x01", 16), "S", "k", "ž"},
      {"UTF-16BE mark", std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\x01~", 16), "S", "k", "ž"},
      {"NUL and junk kept", std::string("[S]\nk=a\0\x01\x7F", 10), "S", "k",
       std::string("a\0\x01\x7F", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A fresh folder for each case keeps one case's file out of the next.
    TDIniFile ini(dir.write("a.ini", c.bytes));
    EXPECT_EQ(ini.ReadString(c.section, c.key, "missing"), c.value);
  }
}

TEST(IniFormatTest, DuplicatesAndKeysWithoutValueAreWrittenBackAsRead) {
  TempDir dir;
  TDIniFile ini(dir.write("a.ini", "[S]\n;x\nk=1\nk=2\n[S]\nk=3\n"));
  // A key without "=" is written back with an empty value, and repeated keys and sections keep
  // their order and count.
  EXPECT_EQ(ini.IniText(), "\r\n[S]\r\n;x=\r\nk=1\r\nk=2\r\n\r\n[S]\r\nk=3\r\n");
}

TEST(IniFormatTest, LongLinesAndManyKeys) {
  TempDir dir;
  // A 1 MiB value and 2000 keys: neither line length nor key count is capped, and the last key
  // still reads as a number.
  const std::string longValue(1 << 20, 'v');
  std::string text = "[S]\nlong=" + longValue + "\n";
  for (int i = 0; i < 2000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  TDIniFile ini(dir.write("a.ini", text));
  EXPECT_EQ(ini.ReadString("S", "long", ""), longValue);
  EXPECT_EQ(ini.ReadNum("S", "k1999", 0), 1999);
}

// ---- Value forms ---------------------------------------------------------------------------

TEST(IniValueTest, LenientWholeNumbers) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // As the cases show, the parse skips leading blanks and commas anywhere, lets each sign flip the
  // sign ("\t+-+7" gives -7, "--5" gives 5), stops at the first other character ("1.9" gives 1,
  // "0x10" gives 0), and clamps beyond the int64 range instead of wrapping.
  const Case cases[] = {
      {"1,234", 1234},
      {" -12abc", -12},
      {"--5", 5},
      {"\t+-+7", -7},
      {"abc", 0},
      {"-", 0},
      {"0x10", 0},
      {"1.9", 1},
      {"- 3", 0},
      {",,-,4,2", -42},
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(IniTextToInt64(c.text), c.value) << c.text;
}

TEST(IniValueTest, TypedReadsOfStoredTexts) {
  TempDir dir;
  TDIniFile ini(dir.write("a.ini",
                          "[S]\nb2=2\nbabc=abc\nbempty=\nn=1,234\nneg= -12abc\nbig=300\n"
                          "f=2.5\nfbad=abc\nfempty=\n"));
  EXPECT_TRUE(ini.ReadBool("S", "b2", false));
  // A non-numeric text reads as false, not as the default true.
  EXPECT_FALSE(ini.ReadBool("S", "babc", true));
  // An empty value falls back to the default, like a missing key.
  EXPECT_TRUE(ini.ReadBool("S", "bempty", true));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  EXPECT_EQ(ini.ReadNum("S", "n", 0), 1234);
  EXPECT_EQ(ini.ReadNum("S", "neg", std::int64_t{0}), -12);
  EXPECT_EQ(ini.ReadNum("S", "big", std::int8_t{0}), 127);  // the type's range, not wrapped
  // -12 lies below uint16's range and clamps to 0 rather than falling back to the default 5.
  EXPECT_EQ(ini.ReadNum("S", "neg", std::uint16_t{5}), 0);
  EXPECT_EQ(ini.ReadNum("S", "missing", 77), 77);
  EXPECT_EQ(ini.ReadNum("S", "f", 0.0), 2.5);
  EXPECT_EQ(ini.ReadNum("S", "fempty", 1.5), 1.5);
  // Reals are strict: non-numeric text throws EConvertError, while empty text gives the default.
  EXPECT_THROW(ini.ReadNum("S", "fbad", 1.0), EConvertError);
  // The failed read changes nothing else.
  EXPECT_EQ(ini.ReadNum("S", "f", 0.0), 2.5);
}

TEST(IniValueTest, RealsBeyondTheirTypeAreRefusedNotInfinite) {
  TempDir dir;
  // 1e400 exceeds double but fits long double; -1e40 exceeds float but fits double; 3.4e38 lies
  // just inside float.
  TDIniFile ini(dir.write("a.ini", "[S]\nhuge=1e400\nnegative=-1e40\nfloatmax=3.4e38\n"));
  EXPECT_THROW(ini.ReadNum("S", "huge", 1.0), EConvertError);
  EXPECT_EQ(ini.ReadNum("S", "huge", 1.0L), 1e400L);
  EXPECT_THROW(ini.ReadNum("S", "negative", 1.0F), EConvertError);
  EXPECT_EQ(ini.ReadNum("S", "negative", 1.0), -1e40);
  EXPECT_EQ(ini.ReadNum("S", "floatmax", 1.0F), 3.4e38F);
  // What a read gives is written as a text that reads back as it.
  const double read = ini.ReadNum("S", "negative", 1.0);
  // WriteNum must print -1e40 with enough digits that ReadNum returns an equal double.
  ini.WriteNum("S", "copy", read);
  EXPECT_EQ(ini.ReadNum("S", "copy", 1.0), read);
}

TEST(IniValueTest, FloatingPointTextsAreShortAndExact) {
  struct Case {
    double value;
    const char* text;
  };
  // Each text is the shortest that reads back exactly: 0.1 stays "0.1" rather than its long
  // expansion, negative zero prints as "0", and 1e20 prints in full without an exponent.
  const Case cases[] = {{0.1, "0.1"},
                        {2.5, "2.5"},
                        {3, "3"},
                        {0.3, "0.3"},
                        {-1.25, "-1.25"},
                        {0, "0"},
                        {-0.0, "0"},
                        {1e20, "100000000000000000000"},
                        {1.0 / 3, "0.3333333333333333"},
                        {123456.789, "123456.789"}};
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  for (const Case& c : cases) {
    EXPECT_EQ(IniFloatToText(c.value), c.text);
    ini.WriteNum("S", "v", c.value);
    EXPECT_EQ(ini.ReadString("S", "v", ""), c.text);
    // The value read back from the stored text must compare equal to the one written.
    EXPECT_EQ(ini.ReadNum("S", "v", -7.0), c.value) << c.text;
  }
  // A float or long double 0.1 also gives "0.1", so each type is printed at its own precision
  // rather than after widening to double.
  EXPECT_EQ(IniFloatToText(0.1f), "0.1");
  EXPECT_EQ(IniFloatToText(0.1L), "0.1");
  ini.WriteNum("S", "e", 0.1L);
  EXPECT_EQ(ini.ReadNum("S", "e", Extended{0}), 0.1L);
}

TEST(IniValueTest, DatesAndTimesBothWays) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  const TDateTime day = 25569;                           // 1970-01-01
  // A quarter second as a fraction of a day: 0.25 / 86400, about 2.9e-6.
  const TDateTime noonAndAQuarter = 0.5 + 0.25 / 86400;  // 12:00:00.25
  struct Case {
    const char* name;
    TDateTime value;
    const char* text;
    // Member function pointers let one loop drive the date, time and date-time pairs.
    void (TDIniFile::*write)(std::string_view, std::string_view, TDateTime);
    TDateTime (TDIniFile::*read)(std::string_view, std::string_view, TDateTime);
  };
  const Case cases[] = {
      {"date", day, "1970-01-01", &TDIniFile::WriteDate, &TDIniFile::ReadDate},
      {"date 0", 0, "", &TDIniFile::WriteDate, &TDIniFile::ReadDate},
      {"time", 0.5, "12:00:00", &TDIniFile::WriteTime, &TDIniFile::ReadTime},
      {"time ms", noonAndAQuarter, "12:00:00.25", &TDIniFile::WriteTime, &TDIniFile::ReadTime},
      {"date time", day + noonAndAQuarter, "1970-01-01 12:00:00.25", &TDIniFile::WriteDateTime,
       &TDIniFile::ReadDateTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (ini.*c.write)("S", "v", c.value);
    // The text form is an ISO date and a 24-hour time, with fractional seconds only when present;
    // a zero date writes an empty text.
    EXPECT_EQ(ini.ReadString("S", "v", "?"), c.text);
    // The read must come back within 1e-9 days, about 86 microseconds.
    EXPECT_NEAR((ini.*c.read)("S", "v", 99), c.value, 1e-9);
  }
  // A missing date gives its default 42, yet a missing date-time gives 0.
  EXPECT_EQ(ini.ReadDate("S", "missing", 42), 42);
  EXPECT_EQ(ini.ReadDateTime("S", "missing", 42), 0);
  ini.WriteString("S", "empty", "");
  // An empty stored date-time gives the default, unlike a missing one.
  EXPECT_EQ(ini.ReadDateTime("S", "empty", 42), 42);
  // A dotted text is accepted as well, read with the day first.
  ini.WriteString("S", "d", "1.2.2003");
  EXPECT_EQ(ini.ReadDate("S", "d", 0), 37653);  // 2003-02-01
}

TEST(IniValueTest, InvalidDateReadsAsZeroWithAnError) {
  TempDir dir;
  // The dialog answers with OK and records each message, so the test can check its text.
  ScriptedDialog dialog({}, "OK");
  TDIniFile ini(dir.write("a.ini", "[S]\nd=2003-02-30\n"));
  // 2003-02-30 is no real date: the read gives 0 rather than the default 5 and shows one message.
  EXPECT_EQ(ini.ReadDate("S", "d", 5), 0);
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_NE(dialog.Shown()[0].find("Invalid date"), std::string::npos);
}

enum class TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
// Identifiers in ordinal order; kWindowStateType pairs them with the type name for RWEnum.
constexpr std::string_view kWindowStates[] = {"wsNormal", "wsMinimized", "wsMaximized"};
constexpr TEnumType kWindowStateType{"TWindowState", kWindowStates};

TEST(IniValueTest, EnumerationsByIdentifierOrOrdinal) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  TWindowState state = TWindowState::wsMaximized;
  // No key is passed; writing stores the identifier under WindowState, as the next check reads.
  ini.RWEnum("F", kWindowStateType, state, true);
  EXPECT_EQ(ini.ReadString("F", "WindowState", ""), "wsMaximized");
  struct Case {
    const char* text;
    TWindowState expected;
  };
  // Identifiers match with case ignored, or a lenient whole number gives the ordinal ("0," reads
  // as 0); an ordinal outside 0 to 2 or unknown text leaves the variable as it was.
  const Case cases[] = {
      {"wsMinimized", TWindowState::wsMinimized}, {"WSMINIMIZED", TWindowState::wsMinimized},
      {"2", TWindowState::wsMaximized},           {"0,", TWindowState::wsNormal},
      {"7", TWindowState::wsMinimized},  // out of range: unchanged
      {"junk", TWindowState::wsMinimized}};
  for (const Case& c : cases) {
    state = TWindowState::wsMinimized;
    ini.WriteString("F", "WindowState", c.text);
    ini.RWEnum("F", kWindowStateType, state, false);
    EXPECT_EQ(state, c.expected) << c.text;
  }
}

TEST(IniValueTest, ReadWriteFamilyRoundTrips) {
  TempDir dir;
  const std::string path = dir.dir() + "a.ini";
  std::string text = "plain";
  // CR, LF, tab and backslash must survive the escaping RWMultilineString applies.
  std::string multi = "line 1\r\nline\t2 \\ end";
  std::vector<std::string> names = {"/a/b.xml", "c d.txt"};
  bool flag = true;
  std::int16_t small = -300;
  std::uint32_t card = 4000000000u;
  double real = 0.7;
  TPoint point{3, -4};
  {
    TDIniFile ini(path);
    ini.RWString("S", "Text", text, true);
    ini.RWMultilineString("S", "Multi", multi, true);
    ini.RWFileNames("S", "Files", names, true);
    ini.RWBool("S", "Flag", flag, true);
    ini.RWNum("S", "Small", small, true);
    ini.RWNum("S", "Card", card, true);
    ini.RWNum("S", "Real", real, true);
    ini.RWPoint("S", "Point", point, true);
    // Stored escaped as \r, \n, \t and a doubled backslash, so the value stays on one line.
    EXPECT_EQ(ini.ReadString("S", "Multi", ""), "line 1\\r\\nline\\t2 \\\\ end");
    EXPECT_EQ(ini.ReadString("S", "Point", ""), "3;-4");
    // File names are stored under Files0, Files1 and so on, with their number in FilesCount.
    EXPECT_EQ(ini.ReadString("S", "FilesCount", ""), "2");
    EXPECT_EQ(ini.ReadString("S", "Files1", ""), "c d.txt");
  }
  std::string text2, multi2;
  std::vector<std::string> names2;
  bool flag2 = false;
  std::int16_t small2 = 0;
  std::uint32_t card2 = 0;
  double real2 = 0;
  TPoint point2;
  // A new object on the same path reads what the block above saved when it was destroyed with
  // changes.
  TDIniFile ini(path);
  ini.RWString("S", "Text", text2, false);
  ini.RWMultilineString("S", "Multi", multi2, false);
  ini.RWFileNames("S", "Files", names2, false);
  ini.RWBool("S", "Flag", flag2, false);
  ini.RWNum("S", "Small", small2, false);
  ini.RWNum("S", "Card", card2, false);
  ini.RWNum("S", "Real", real2, false);
  ini.RWPoint("S", "Point", point2, false);
  EXPECT_EQ(text2, text);
  EXPECT_EQ(multi2, multi);
  EXPECT_EQ(names2, names);
  EXPECT_EQ(flag2, flag);
  EXPECT_EQ(small2, small);
  EXPECT_EQ(card2, card);
  EXPECT_EQ(real2, real);
  EXPECT_EQ(point2, point);
  // Missing keys keep the variable's value.
  std::string keep = "keep";
  ini.RWString("S", "Nothing", keep, false);
  EXPECT_EQ(keep, "keep");
  // The F variants return the value: here the default, since the key is missing and the call
  // reads.
  EXPECT_EQ(ini.RWStringF("S", "Nothing", "", "dflt", false), "dflt");
  EXPECT_EQ(ini.RWSGF("S", "Small", 0, 1, false), -300);
  EXPECT_TRUE(ini.RWBGF("S", "Nothing", false, true, false));
  // With save true, RWFGF writes the value and returns it; 2.25 is stored as the short text
  // "2.25".
  EXPECT_EQ(ini.RWFGF("S", "F", 2.25L, 0, true), 2.25L);
  EXPECT_EQ(ini.ReadString("S", "F", ""), "2.25");
}

TEST(IniValueTest, StringListsDropStaleLinesAndBoundTheCount) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  std::vector<std::string> five = {"a", "b", "c", "d", "e"};
  // Writing two lines after five must remove Line2 to Line4, leaving only LineCount and two lines.
  ini.RWStrings("L", five, true);
  std::vector<std::string> two = {"x", "y"};
  ini.RWStrings("L", two, true);
  std::vector<std::string> keys;
  ini.ReadSection("L", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"LineCount=2", "Line0=x", "Line1=y"}));
  std::vector<std::string> read;
  ini.RWStrings("L", read, false);
  EXPECT_EQ(read, two);
  // A count far beyond the stored lines (a hand-edited file) does not run away.
  ini.WriteString("L", "LineCount", "2000000000");
  read.clear();
  ini.RWStrings("L", read, false);
  // Three entries come back, far below the stored count: the read does not trust LineCount.
  EXPECT_EQ(read.size(), 3u);
  std::vector<std::string> files = {"1", "2", "3"};
  ini.RWFileNames("F", "N", files, true);
  files = {"1"};
  ini.RWFileNames("F", "N", files, true);
  // Shrinking the list from three names to one removes N1 and N2.
  EXPECT_FALSE(ini.ValueExists("F", "N1"));
  EXPECT_FALSE(ini.ValueExists("F", "N2"));
}

// ---- Basic operations ----------------------------------------------------------------------

TEST(IniOperationsTest, SectionsAndKeys) {
  TempDir dir;
  TDIniFile ini(dir.write("a.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n"));
  EXPECT_EQ(ini.SectionCount(), 2);
  EXPECT_EQ(ini.GetSectionIndex("B"), 1);
  EXPECT_EQ(ini.GetSectionIndex("C"), -1);
  EXPECT_EQ(ini.GetSectionName(0), "A");
  // Out-of-range indices give empty text or -1 rather than failing.
  EXPECT_EQ(ini.GetSectionName(-1), "");
  EXPECT_EQ(ini.GetValueIndex(0, "y"), 1);
  // GetSection gives the section by name; y lives only in section A.
  EXPECT_EQ(ini.GetValueIndex(ini.GetSection("B"), "y"), -1);
  EXPECT_EQ(ini.GetKeyValue(1, 0), "3");
  EXPECT_EQ(ini.GetKeyValue(5, 0), "");
  EXPECT_TRUE(ini.SectionExists("A"));
  EXPECT_TRUE(ini.ValueExists("A", "x"));
  ini.DeleteValue("A", "x");
  EXPECT_FALSE(ini.ValueExists("A", "x"));
  // AddValue returns the new key's index, or -1 for a section index that does not exist.
  EXPECT_EQ(ini.AddValue(0, "w"), 1);
  EXPECT_EQ(ini.AddValue(9, "w"), -1);
  ini.EmptySection("B");
  EXPECT_EQ(ini.GetSection("B")->Keys.size(), 0u);
  ini.DeleteSection("A");
  EXPECT_EQ(ini.AddSection("B"), 1);  // appended even though "B" exists
  EXPECT_EQ(ini.IniText(), "\r\n[B]\r\n\r\n[B]\r\n");
  // FreeData drops every section and leaves the model marked unsaved.
  ini.FreeData();
  EXPECT_EQ(ini.SectionCount(), 0);
  EXPECT_FALSE(ini.FileSaved());
}

TEST(IniOperationsTest, LoadingIsLazyAndReloadReadsAnew) {
  TempDir dir;
  const std::string path = dir.write("a.ini", "[S]\nk=1\n");
  TDIniFile ini(path);
  EXPECT_FALSE(ini.InMemory());
  dir.write("a.ini", "[S]\nk=2\n");  // before the first access: this is what is read
  EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
  dir.write("a.ini", "[S]\nk=3\n");
  // Once loaded, later changes to the file are not seen until a reload.
  EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
  // RW(false) drops the model, so the next read loads the file again.
  ini.RW(false);
  EXPECT_FALSE(ini.InMemory());
  EXPECT_EQ(ini.ReadString("S", "k", ""), "3");
  // Changing the file name also makes the next read load the new file.
  ini.SetFileName(dir.write("b.ini", "[S]\nk=4\n"));
  EXPECT_EQ(ini.ReadString("S", "k", ""), "4");
}

TEST(IniOperationsTest, ExplicitLoadIntoALoadedModelAppends) {
  TempDir dir;
  TDIniFile ini(dir.write("a.ini", "[A]\nx=1\n"));
  EXPECT_EQ(ini.SectionCount(), 1);
  // LoadFromFile adds b.ini's sections to those already loaded, and the model takes b.ini as its
  // file name.
  EXPECT_TRUE(ini.LoadFromFile(dir.write("b.ini", "[B]\ny=2\n")));
  EXPECT_EQ(ini.SectionCount(), 2);
  EXPECT_EQ(ini.FileName(), dir.dir() + "b.ini");
}

// ---- Registered procedures -----------------------------------------------------------------

TEST(IniRegisterTest, RegisterReadsAtOnceAndUnregisterWritesBeforeLeaving) {
  TempDir dir;
  TDIniFile ini(dir.write("a.ini", "[O]\nv=5\n"));
  std::vector<std::string> calls;
  int value = 0;
  // RegisterRW calls the procedure with false at once, which reads v=5; the returned handle later
  // unregisters it.
  const TRWHandle h = ini.RegisterRW("Options", [&](bool save) {
    calls.push_back(save ? "save" : "load");
    ini.RWNum("O", "v", value, save);
  });
  EXPECT_EQ(value, 5);
  // An empty procedure is not registered and yields handle 0.
  EXPECT_EQ(ini.RegisterRW("none", {}), 0u);
  value = 6;
  // RW(true) calls each procedure with true and then saves the file.
  ini.RW(true);
  EXPECT_EQ(ini.ReadNum("O", "v", 0), 6);
  EXPECT_EQ(dir.read("a.ini"), std::string(kBom) + "\r\n[O]\r\nv=6\r\n");
  // RW(false) reloads and calls each procedure with false again.
  ini.RW(false);
  value = 7;
  // Unregistering calls the procedure one last time with true, storing 7 before it is removed.
  ini.UnregisterRW(h);
  EXPECT_EQ(ini.RegisteredCount(), 0u);
  EXPECT_EQ(ini.ReadNum("O", "v", 0), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"load", "save", "load", "save"}));
  // With no procedures left, a reload calls nothing.
  ini.RW(false);
  EXPECT_EQ(calls.size(), 4u);
}

TEST(IniRegisterTest, MalformedFloatIsReportedToItsReaderOnly) {
  TempDir dir;
  ScriptedDialog dialog({}, "OK");
  TDIniFile ini(dir.write("a.ini", "[O]\nf=abc\nn=3\n"));
  double f = 2;
  int before = 0;
  int after = 0;
  // Three readers in order; the middle one reads "abc" as a double, which throws.
  ini.RegisterRW("first", [&](bool save) { ini.RWNum("O", "n", before, save); });
  ini.RegisterRW("broken", [&](bool save) { ini.RWNum("O", "f", f, save); });
  ini.RegisterRW("last", [&](bool save) { ini.RWNum("O", "n", after, save); });
  EXPECT_EQ(f, 2);  // the default stays
  EXPECT_EQ(before, 3);
  EXPECT_EQ(after, 3);
  // The throw is caught per procedure and reported in one message, and the reader after it still
  // runs.
  EXPECT_EQ(dialog.Shown().size(), 1u);
  before = after = 0;
  ini.RW(false);  // a reload goes on past the broken reader too
  EXPECT_EQ(before, 3);
  EXPECT_EQ(after, 3);
  // Each load reports the broken value again.
  EXPECT_EQ(dialog.Shown().size(), 2u);
}

// ---- Saving --------------------------------------------------------------------------------

TEST(IniSaveTest, UnchangedContentIsNotRewritten) {
  TempDir dir;
  const std::string path = dir.dir() + "a.ini";
  TDIniFile ini(path);
  ini.WriteString("S", "k", "v");
  // The first save writes the file; it is then aged so that any rewrite would change its time.
  ASSERT_TRUE(ini.SaveIniFile());
  AgeFile(path);
  const auto stamp = fs::last_write_time(path);
  ini.WriteString("S", "k", "v");  // the same value again
  EXPECT_TRUE(ini.SaveIniFile());
  EXPECT_TRUE(ini.SaveIniFile());
  // Neither save touched the file: writing the same value left nothing to save.
  EXPECT_EQ(fs::last_write_time(path), stamp);
  ini.WriteString("S", "k", "w");
  EXPECT_TRUE(ini.SaveIniFile());
  EXPECT_NE(fs::last_write_time(path), stamp);
}

TEST(IniSaveTest, DestructorSavesOnlyWhenChanged) {
  TempDir dir;
  const std::string path = dir.write("a.ini", "[S]\nk=1\n");
  {
    TDIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  }
  EXPECT_EQ(dir.read(path), "[S]\nk=1\n");  // read only: the file stays as it was
  {
    TDIniFile ini(path);
    // The destructor saves because the value changed.
    ini.WriteString("S", "k", "2");
  }
  EXPECT_EQ(dir.read(path), std::string(kBom) + "\r\n[S]\r\nk=2\r\n");
}

TEST(IniSaveTest, FailedSaveLeavesTheOldFileAndTriesAgainLater) {
  TempDir dir;
  const std::string old = "[Keep]\nk=old\n";
  const std::string path = dir.write("a.ini", old);
  // Failures are answered with Ignore.
  ScriptedDialog dialog({}, "&Ignore");
  TDIniFile ini(path);
  ini.WriteString("Big", "v", std::string(200 * 1024, 'n'));
  bool written = false;
  {
    // A 64 KiB file size limit makes writing the 200 KiB value fail partway.
    const TFileSizeLimit limit(64 * 1024);
    written = ini.SaveIniFile();
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(ini.FileSaved());
  EXPECT_EQ(dir.read(path), old);
  // No leftover file remains: the folder holds only a.ini.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(dialog.Shown().empty());
  // Without the limit the next save succeeds and keeps the old section alongside the new one.
  EXPECT_TRUE(ini.SaveIniFile());
  EXPECT_TRUE(ini.FileSaved());
  TDIniFile again(path);
  EXPECT_EQ(again.ReadString("Keep", "k", ""), "old");
  EXPECT_EQ(again.ReadString("Big", "v", "").size(), 200u * 1024);
}

TEST(IniSaveTest, FileChangedByAnotherProgramKeepsItsAdditions) {
  TempDir dir;
  const std::string path = dir.write("a.ini", "[Mine]\na=1\nb=2\n[Theirs]\nx=1\n");
  TDIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Mine", "a", ""), "1");
  ini.WriteString("Mine", "a", "10");
  ini.DeleteValue("Mine", "b");
  // Another program replaces the file meanwhile.
  dir.write("a.ini", "[Mine]\na=99\nb=2\nc=3\n[Theirs]\nx=2\n[New]\nn=1\n");
  // Moves the time 5 seconds forward, so the save sees the file as changed since it was read.
  AgeFile(path, -5);
  ASSERT_TRUE(ini.SaveIniFile());
  TDIniFile check(path);
  // Keys this model holds win, even unchanged ones like x=1; the key it deleted stays gone; keys
  // and sections only the other program added, c and [New], are kept.
  EXPECT_EQ(check.IniText(),
            "\r\n[Mine]\r\na=10\r\nc=3\r\n\r\n[Theirs]\r\nx=1\r\n\r\n[New]\r\nn=1\r\n");
}

TEST(IniSaveTest, VanishedFileIsWrittenWhole) {
  TempDir dir;
  const std::string path = dir.write("a.ini", "[A]\nx=1\n[B]\ny=2\n");
  TDIniFile ini(path);
  ini.WriteString("A", "x", "3");
  // With the file gone there is nothing to merge, so the whole model is written.
  fs::remove(path);
  ASSERT_TRUE(ini.SaveIniFile());
  EXPECT_EQ(dir.read(path), std::string(kBom) + "\r\n[A]\r\nx=3\r\n\r\n[B]\r\ny=2\r\n");
}

TEST(IniSaveTest, UnreadableFileIsNeverReplaced) {
  TempDir dir;
  const std::string old = "[A]\nx=1\n";
  const std::string path = dir.write("a.ini", old);
  ::chmod(path.c_str(), 0200);
  ScriptedDialog dialog({}, "&Ignore");
  {
    // Inside this scope the 0200 mode denies reading the file.
    const TUnprivilegedFiles user;
    TDIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "x", "default"), "default");
    EXPECT_EQ(ini.ReadString("A", "x", "default"), "default");
    EXPECT_EQ(dialog.Shown().size(), 1u);  // reported once, not on every read
    ini.WriteString("A", "y", "2");
    // Saving over a file that could not be read is refused, so its content is not lost.
    EXPECT_FALSE(ini.SaveIniFile());
    EXPECT_FALSE(ini.FileSaved());
  }  // the destructor's save is refused as well
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(dir.read(path), old);
}

TEST(IniSaveTest, ValuesWrittenWhileUnreadableJoinTheFileOnceItReads) {
  TempDir dir;
  const std::string path = dir.write("a.ini", "[A]\nx=1\ny=1\n");
  ::chmod(path.c_str(), 0200);
  ScriptedDialog dialog({}, "&Ignore");
  TDIniFile ini(path);
  {
    const TUnprivilegedFiles user;
    // The unreadable load gives the default, while y goes into memory.
    EXPECT_EQ(ini.ReadString("A", "x", "d"), "d");
    ini.WriteString("A", "y", "2");
  }
  ::chmod(path.c_str(), 0600);
  // Once the file reads, the save merges: y keeps its written value and x from the file follows
  // it.
  EXPECT_TRUE(ini.SaveIniFile());
  EXPECT_EQ(dir.read(path), std::string(kBom) + "\r\n[A]\r\ny=2\r\nx=1\r\n");
}

TEST(IniSaveTest, RemovedSettingsFolderIsMadeAgain) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "config/Parlovex/a.ini");
  ini.WriteString("S", "k", "v");
  EXPECT_TRUE(ini.SaveIniFile());
  fs::remove_all(dir.path() / "config");
  ini.WriteString("S", "k", "w");
  // Saving makes the whole missing folder chain again.
  EXPECT_TRUE(ini.SaveIniFile());
  EXPECT_EQ(dir.read("config/Parlovex/a.ini"), std::string(kBom) + "\r\n[S]\r\nk=w\r\n");
}

TEST(IniSaveTest, GlobalSettingsObjectSavesWhenStopped) {
  TempDir dir;
  // StartMainIni creates the global MainIni on the given path; StopMainIni saves it and resets the
  // pointer.
  StartMainIni(dir.dir() + "g.ini");
  ASSERT_TRUE(MainIni);
  MainIni->WriteString("S", "k", "v");
  StopMainIni();
  EXPECT_FALSE(MainIni);
  EXPECT_EQ(dir.read("g.ini"), std::string(kBom) + "\r\n[S]\r\nk=v\r\n");
}

TEST(IniSaveTest, FolderThatCannotBeCreated) {
  TempDir dir;
  dir.write("file", "x");
  ScriptedDialog dialog({}, "&Ignore");
  // The path runs through a regular file, so its folder cannot be made.
  TDIniFile ini(dir.dir() + "file/sub/a.ini");
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  ini.WriteString("S", "k", "v");
  EXPECT_FALSE(ini.SaveIniFile());
  EXPECT_FALSE(ini.FileSaved());
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "v");  // memory keeps the value
  // The file in the way is left as it was.
  EXPECT_EQ(dir.read("file"), "x");
}

}  // namespace
}  // namespace parlovex
