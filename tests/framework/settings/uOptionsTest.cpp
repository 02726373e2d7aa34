/*
 * Tests the option-table helpers. InitOptions names the entries from an enumeration's names,
 * DefaultOptions and IsDefaultOption set and recognise defaults per visual style, and
 * RWOptionValues loads or saves a table's values in one ini section. ColorToString and
 * StringToColor turn colours into text and back. Most tests use the eleven-entry table from
 * EveryStyle, whose indices 0 to 10 follow the style order check, spin, float, combo, button,
 * string, file, folder, strings, time, colour. Values are kept in a TParam vector indexed like the
 * table.
 */
#include "framework/settings/uOptions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uParserMsg.h"
#include "framework/settings/uDIniFile.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// The UTF-8 byte order mark: saved files begin with it, and one loaded test file carries it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A table with one option of every style, named as an enumeration would name them.
std::vector<TOption> EveryStyle() {
  // The fields of each row are: the name (left empty for InitOptions), the style, a field zero in
  // every row, the default number, Minimum, Maximum and the default text. Combo items are
  // separated by tabs in the default text.
  std::vector<TOption> options = {
      {"", vsCheck, 0, 1, 0, 0, ""},
      {"", vsSpin, 0, 14, 0, 365, ""},
      {"", vsFloat, 0, 3, 0, 0, ""},
      {"", vsCombo, 0, 2, 1, 3, "one\ttwo\tthree"},
      {"", vsButton, 0, 0, 0, 0, ""},
      {"", vsString, 0, 0, 0, 0, "text"},
      {"", vsFilename, 0, 0, 0, 0, "a.txt"},
      {"", vsDirectory, 0, 0, 0, 0, "dir/"},
      {"", vsStrings, 0, 0, 0, 0, "line1\nline2"},
      {"", vsTime, 0, 60000, 1000, 3600000, ""},
      {"", vsColor, 0, clBtnFace, 0, 0, ""},
  };
  // Each name has a two-letter prefix that InitOptions drops, so "xoFolder" becomes the key
  // "Folder".
  static constexpr std::array<std::string_view, 11> kNames = {
      "xoCheck", "xoSpin",   "xoFloat",   "xoCombo", "xoButton", "xoString",
      "xoFile",  "xoFolder", "xoStrings", "xoTime",  "xoColor"};
  // The count of names must equal the count of options, otherwise std::invalid_argument is thrown.
  InitOptions(options, kNames);
  return options;
}

TEST(InitOptionsTest, NamesDropThePrefixAndColoursGetTheWholeRange) {
  const std::vector<TOption> options = EveryStyle();
  EXPECT_EQ(options[0].Name, "Check");
  EXPECT_EQ(options[10].Name, "Color");
  // A colour gets the full 32-bit range, so negative system colours such as clBtnFace are not
  // clamped away on load.
  EXPECT_EQ(options[10].Minimum, INT32_MIN);
  EXPECT_EQ(options[10].Maximum, INT32_MAX);
  EXPECT_EQ(options[1].Maximum, 365);  // other styles keep their bounds

  std::vector<TOption> two(2);
  const std::array<std::string_view, 1> one = {"goA"};
  EXPECT_THROW(InitOptions(two, one), std::invalid_argument);
}

TEST(DefaultOptionTest, EveryStyleTakesAndRecognisesItsDefault) {
  const std::vector<TOption> options = EveryStyle();
  std::vector<TParam> values(options.size());
  // The button is preset to 77 to show that DefaultOptions does not touch it.
  values[4].Num = 77;  // a button's value is left alone
  DefaultOptions(options, values);
  // A check's default of 1 is stored as -1, the form used for "on".
  EXPECT_EQ(values[0].Num, -1);
  EXPECT_EQ(values[1].Num, 14);
  // The float takes its default from the integer default field: 3 becomes 3.0.
  EXPECT_EQ(values[2].Float, 3.0);
  EXPECT_EQ(values[3].Num, 2);
  EXPECT_EQ(values[4].Num, 77);
  EXPECT_EQ(values[5].Str, "text");
  EXPECT_EQ(values[8].Str, "line1\nline2");
  EXPECT_EQ(values[9].Num, 60000);
  EXPECT_EQ(values[10].Num, clBtnFace);
  for (std::size_t i = 0; i < options.size(); ++i) {
    EXPECT_TRUE(IsDefaultOption(options[i], values[i])) << options[i].Name;
  }
}

TEST(DefaultOptionTest, IsDefaultComparesTheStylesField) {
  const std::vector<TOption> options = EveryStyle();
  struct Case {
    std::size_t option;
    TParam value;
    bool isDefault;
  };
  // Each case gives the option index, a value as {Str, Num, Float} and whether that value counts
  // as the default.
  const std::vector<Case> cases = {
      {0, {"", 1, 0}, true},       // any non-zero is on
      {0, {"", -1, 0}, true},      //
      {0, {"", 0, 0}, false},      //
      {1, {"", 15, 0}, false},     //
      {2, {"", 3, 3.5}, false},    // the float counts, not Num
      {2, {"", 0, 3.0}, true},     //
      {4, {"x", 5, 9}, true},      // a button is always default
      {5, {"Text", 0, 0}, false},  // letter case counts
      {6, {"a.txt", 9, 0}, true},  // text styles compare only the text
      {10, {"", clWindow, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDefaultOption(options[c.option], c.value), c.isDefault)
        << options[c.option].Name << " " << c.value.Num;
  }
}

// vsUnknown is outside the enumeration. DefaultOption and IsDefaultOption raise
// EOptionError("Invalid option type."), while RWOptionValues raises the same class with "Invalid
// option visual style.".
TEST(DefaultOptionTest, StyleOutsideTheEnumerationRaises) {
  TOption bad{"Bad", vsUnknown, 0, 0, 0, 0, ""};
  TParam value;
  try {
    DefaultOption(bad, value);
    FAIL();
  } catch (const EOptionError& e) {
    EXPECT_STREQ(e.what(), "Invalid option type.");
  }
  EXPECT_THROW(IsDefaultOption(bad, value), EOptionError);
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  std::array<TOption, 1> options = {bad};
  std::array<TParam, 1> values;
  try {
    RWOptionValues(options, values, false, "S", ini);
    FAIL();
  } catch (const EOptionError& e) {
    EXPECT_STREQ(e.what(), "Invalid option visual style.");
  }
}

// An empty item between two tabs is kept. An empty default text gives no items at all, not one
// empty item.
TEST(ComboItemsTest, SplitsAtTabsKeepingEmptyItems) {
  TOption combo{"C", vsCombo, 0, 0, 0, 0, "a\t\tb"};
  EXPECT_EQ(ComboItems(combo), (std::vector<std::string>{"a", "", "b"}));
  combo.DefaultStr.clear();
  EXPECT_TRUE(ComboItems(combo).empty());
}

// ---- Reading -------------------------------------------------------------------------------

struct LoadCase {
  // A label printed when a case fails.
  const char* name;
  std::string lines;  // the section's lines as a file holds them
  std::size_t option;
  std::int32_t num;
};

// Combo text maps to Minimum plus the item's position, so "one" gives 1 and "three" gives 1+2=3.
// Text that matches no item exactly, such as "THREE" or "abc", falls back to the default 2. A
// number is clamped to 1..3, so 9 gives 3. A number beyond 32 bits is clamped to the maximum, and
// -16777201 reads as clBtnFace.
TEST(RWOptionValuesTest, LoadClampsKeepsLowestBitAndFindsComboItems) {
  const std::vector<LoadCase> cases = {
      {"check keeps lowest bit of 2", "Check=2", 0, 0},
      {"check 3", "Check=3", 0, 1},
      {"check -1", "Check=-1", 0, 1},
      {"check 0", "Check=0", 0, 0},
      {"check absent", "", 0, 1},
      {"check empty value", "Check=", 0, 1},
      {"spin above maximum", "Spin=500", 1, 365},
      {"spin below minimum", "Spin=-3", 1, 0},
      {"spin in range", "Spin=30", 1, 30},
      {"spin absent", "", 1, 14},
      {"spin beyond 32 bits", "Spin=99999999999", 1, 365},
      {"combo by text", "Combo=three", 3, 3},
      {"combo first item is Minimum", "Combo=one", 3, 1},
      {"combo text case counts", "Combo=THREE", 3, 2},
      {"combo as number", "Combo=2", 3, 2},
      {"combo number above maximum", "Combo=9", 3, 3},
      {"combo garbage", "Combo=abc", 3, 2},
      {"combo absent", "", 3, 2},
      {"time below minimum", "Time=5", 9, 1000},
      {"time", "Time=120000", 9, 120000},
      {"colour system", "Color=-16777201", 10, clBtnFace},
      {"colour plain", "Color=255", 10, 0xFF},
  };
  const std::vector<TOption> options = EveryStyle();
  for (const LoadCase& c : cases) {
    TempDir dir;
    const std::string path =
        dir.write("a.ini", std::string(kBom) + "[Other]\r\nSpin=1\r\n[S]\r\n" + c.lines + "\r\n");
    TDIniFile ini(path);
    std::vector<TParam> values(options.size());
    // 12345 must be replaced even where the key is absent, because the default is filled in.
    for (TParam& v : values) v.Num = 12345;  // must not survive a load
    RWOptionValues(options, values, false, "S", ini);
    EXPECT_EQ(values[c.option].Num, c.num) << c.name;
  }
}

TEST(RWOptionValuesTest, LoadTextsFloatsAndMissingKeys) {
  const std::vector<TOption> options = EveryStyle();
  TempDir dir;
  // In the file text, "\\r\\n" and "\\t" are escapes that the load turns into real CR, LF and tab
  // characters.
  const std::string path =
      dir.write("a.ini", "[S]\nFloat=2.5\nString=\nFolder=/tmp/x/\nStrings=a\\r\\nb\\tc\n");
  TDIniFile ini(path);
  std::vector<TParam> values(options.size());
  for (TParam& v : values) v.Str = "stale";
  RWOptionValues(options, values, false, "S", ini);
  EXPECT_EQ(values[2].Float, 2.5);
  EXPECT_EQ(values[5].Str, "");       // present but empty stays empty
  EXPECT_EQ(values[6].Str, "a.txt");  // absent: the default
  EXPECT_EQ(values[7].Str, "/tmp/x/");
  EXPECT_EQ(values[8].Str, "a\r\nb\tc");
  EXPECT_EQ(values[4].Str, "stale");  // a button reads nothing
}

TEST(RWOptionValuesTest, MalformedFloatKeepsItsDefaultAndTheRestIsReadFirst) {
  const std::vector<TOption> options = EveryStyle();
  TempDir dir;
  const std::string path = dir.write("a.ini", "[S]\nFloat=abc\nSpin=20\nColor=0\n");
  TDIniFile ini(path);
  std::vector<TParam> values(options.size());
  // The float is malformed, so EConvertError is raised. Spin comes before it in the table and
  // Color after it, yet both are read, and the float keeps its default 3.0.
  EXPECT_THROW(RWOptionValues(options, values, false, "S", ini), EConvertError);
  EXPECT_EQ(values[2].Float, 3.0);
  EXPECT_EQ(values[1].Num, 20);
  EXPECT_EQ(values[10].Num, 0);
}

// ---- Writing -------------------------------------------------------------------------------

TEST(RWOptionValuesTest, SaveWritesEveryValueButButtonsInTableOrder) {
  const std::vector<TOption> options = EveryStyle();
  std::vector<TParam> values(options.size());
  // Output expected from the save below: the check 0 is written as "0" and Combo 1 as its item
  // "one". The newline in Strings is escaped as "\n", the colour is written as its number
  // -16777201, and the button is not written at all. A blank line follows the mark, ahead of the
  // section.
  DefaultOptions(options, values);
  values[0].Num = 0;
  values[2].Float = 0.1;
  values[3].Num = 1;
  values[8].Str = "x\ny";
  values[10].Num = clBtnFace;
  TempDir dir;
  const std::string path = dir.dir() + "a.ini";
  {
    TDIniFile ini(path);
    RWOptionValues(options, values, true, "S", ini);
    // SaveIniFile writes the file and reports success.
    EXPECT_TRUE(ini.SaveIniFile());
  }
  EXPECT_EQ(dir.read(path), std::string(kBom) +
                                "\r\n[S]\r\nCheck=0\r\nSpin=14\r\nFloat=0.1\r\nCombo=one\r\n"
                                "String=text\r\nFile=a.txt\r\nFolder=dir/\r\nStrings=x\\ny\r\n"
                                "Time=60000\r\nColor=-16777201\r\n");

  // And back: every value as it was written.
  TDIniFile ini(path);
  std::vector<TParam> read(options.size());
  RWOptionValues(options, read, false, "S", ini);
  // Any non-zero check becomes -1, the form DefaultOptions uses for "on", so the comparison
  // matches; here the check is 0 and stays 0.
  read[0].Num = read[0].Num != 0 ? -1 : 0;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].Typ != vsButton) {
      EXPECT_EQ(read[i], values[i]) << options[i].Name;
    }
  }
}

TEST(RWOptionValuesTest, ComboOutsideItsListIsStoredAsNumber) {
  // Bounds are 10..20 with two items. 10 and 11 are saved as "a" and "b"; 12 has no item and 9
  // lies below Minimum, so both are saved as numbers.
  const std::array<TOption, 1> options = {TOption{"C", vsCombo, 0, 0, 10, 20, "a\tb"}};
  struct Case {
    std::int32_t num;
    const char* stored;
  };
  TempDir dir;
  for (const Case c : {Case{10, "a"}, Case{11, "b"}, Case{12, "12"}, Case{9, "9"}}) {
    TDIniFile ini(dir.dir() + "a.ini");
    std::array<TParam, 1> values;
    values[0].Num = c.num;
    RWOptionValues(options, values, true, "S", ini);
    EXPECT_EQ(ini.ReadString("S", "C", "?"), c.stored) << c.num;
    // Read back within the bounds 10..20: the number itself.
    values[0].Num = -5;
    RWOptionValues(options, values, false, "S", ini);
    // A stored number is clamped to 10..20 on load, so 9 comes back as 10.
    EXPECT_EQ(values[0].Num, c.num < 10 ? 10 : c.num) << c.num;
  }
}

// ---- Colours -------------------------------------------------------------------------------

TEST(ColorTextTest, NamesAndHexadecimalRoundTrip) {
  struct Case {
    std::int32_t color;
    const char* text;
  };
  // System and standard colours are written as names, and any other value as "$" with eight hex
  // digits. Blue is 0xFF0000, so red sits in the low byte.
  const std::vector<Case> cases = {
      {clBtnFace, "clBtnFace"},
      {clWindowText, "clWindowText"},
      {0x0000FF, "clRed"},
      {0xFF0000, "clBlue"},
      {0, "clBlack"},
      {clNone, "clNone"},
      {0x00336699, "$00336699"},
      {clMenuBar, "clMenuBar"},
      {INT32_MIN + 99, "$80000063"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToString(c.color), c.text);
    EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
  }
  EXPECT_EQ(clBtnFace, -16777201);
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_FALSE(IsSystemColor(0xFFFFFF));
}

TEST(ColorTextTest, ReadsTheOtherWrittenForms) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> color;
  };
  // Names are read without regard to case and with spaces trimmed. Decimal text may be signed or
  // unsigned, and "0x" also works. "#rrggbb" is reversed into the value's byte order. Failures
  // are: empty text, unknown names, a bare "$", more than eight digits, a "#" with five digits,
  // trailing letters, and numbers beyond 32 bits.
  const std::vector<Case> cases = {
      {" CLBTNFACE ", clBtnFace},
      {"-16777201", clBtnFace},
      {"4278190095", clBtnFace},  // the same bits written unsigned
      {"0x00FF00", 0x00FF00},
      {"#112233", 0x332211},  // red first on the web, last in the value
      {"255", 0xFF},
      {"", std::nullopt},
      {"clNoSuchColour", std::nullopt},
      {"$", std::nullopt},
      {"$123456789", std::nullopt},
      {"#12345", std::nullopt},
      {"12abc", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
  }
  // The two-argument form returns whether it succeeded and leaves the output at 7 on failure.
  std::int32_t color = 7;
  EXPECT_FALSE(StringToColor("nonsense", color));
  EXPECT_EQ(color, 7);
  EXPECT_TRUE(StringToColor("clWhite", color));
  EXPECT_EQ(color, 0xFFFFFF);
}

}  // namespace
}  // namespace parlovex
