/*
 * Checks how a TSetting reads one key from a section of a TDIniFile, falls back to its default,
 * writes its value back in place and loads or saves through RW. Two settings are used: a plain
 * text one and a number one whose parse and format functions are defined here, so each case shows
 * whether the parser's result or the default comes back.
 */
#include "framework/settings/uSetting.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Accepts only a whole text that parses as a decimal from 0 to 9. "10" fails the range check, and
// "3x" fails because from_chars stops at the "x", so end falls short of the text's end.
std::optional<std::int32_t> ParseLevel(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 9)
    return std::nullopt;
  return value;
}

std::string FormatLevel(const std::int32_t& value) {
  return "L" + std::to_string(value);  // a text the parser refuses: what is read is the default
}

const TSetting<std::string> kName{"Options", "Name", "fallback"};
const TSetting<std::int32_t> kLevel{"Options", "Level", 4, ParseLevel, FormatLevel};

TEST(SettingTest, LoadGivesTheStoredValueOrTheDefault) {
  struct Case {
    const char* lines;
    const char* name;
    std::int32_t level;
  };
  const Case cases[] = {
      {"", "fallback", 4},
      {"Name=x = y \r\nLevel=7\r\n", "x = y ", 7},
      {"Name=\r\nLevel=\r\n", "", 4},  // an empty text is a text, but no number
      {"Level=10\r\n", "fallback", 4},
      {"Level=3x\r\n", "fallback", 4},
      {"name=lower\r\nlevel=2\r\n", "fallback", 4},  // keys match in their letter case
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Each case writes a fresh file that starts with the kBom prefix, so loading must also get
    // past that prefix.
    TDIniFile ini(dir.write("a.ini", std::string(kBom) + "[Options]\r\n" + c.lines));
    EXPECT_EQ(kName.Load(ini), c.name) << c.lines;
    EXPECT_EQ(kLevel.Load(ini), c.level) << c.lines;
  }
}

TEST(SettingTest, SaveReplacesTheTextInPlaceOrAppendsTheKey) {
  TempDir dir;
  const std::string path = dir.write("a.ini", std::string(kBom) +
                                                  "\r\n[Options]\r\nLevel=1\r\nOther=keep\r\n"
                                                  "\r\n[Next]\r\nA=b\r\n");
  {
    TDIniFile ini(path);
    // "Level=1" is rewritten on its own line as "Level=L5". "Name" is not in the section yet, so
    // it is added after the last key of [Options], ahead of the blank line before [Next].
    kLevel.Save(ini, 5);
    kName.Save(ini, "new");
    ini.SaveIniFile();
  }
  EXPECT_EQ(dir.read(path), std::string(kBom) +
                                "\r\n[Options]\r\nLevel=L5\r\nOther=keep\r\nName=new\r\n"
                                "\r\n[Next]\r\nA=b\r\n");
}

TEST(SettingTest, RWLoadsOrSaves) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  std::string name = "mine";
  // No file exists yet, so the load replaces "mine" with the default.
  kName.RW(ini, name, false);
  EXPECT_EQ(name, "fallback");
  name = "chosen";
  kName.RW(ini, name, true);
  EXPECT_EQ(ini.ReadString("Options", "Name", ""), "chosen");
  name.clear();
  kName.RW(ini, name, false);
  EXPECT_EQ(name, "chosen");
}

}  // namespace
}  // namespace parlovex
