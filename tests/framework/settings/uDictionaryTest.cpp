#include "framework/settings/uDictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::ScriptedDialog;
using test::TempDir;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A languages folder with one file and a dictionary on a fresh settings file that chose it.
struct Fixture {
  explicit Fixture(std::string_view csv, std::string_view language = "Test")
      : ini(dir.dir() + "settings.ini") {
    dir.write("Languages/" + std::string(language) + ".csv", csv);
    ini.WriteString("Options", "Language", language);
    dictionary = std::make_unique<TDictionary>(&ini, dir.dir() + "Languages/", "English");
  }
  TempDir dir;
  TDIniFile ini;
  std::unique_ptr<TDictionary> dictionary;
};

TEST(DictionaryTest, NoLanguageLeavesTextsAlone) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "settings.ini");
  TDictionary dictionary(&ini, dir.dir() + "Languages/", "Czech");  // no folder at all
  EXPECT_EQ(dictionary.AvailableLanguageCount(), 0);
  EXPECT_EQ(dictionary.LanguageIndex(), -1);
  EXPECT_EQ(dictionary.DefaultLanguageIndex(), -2);
  EXPECT_EQ(dictionary.Translate("&Cancel && more"), "&Cancel && more");
  std::string texts[] = {"&File"};
  dictionary.TranslateTexts(texts);
  EXPECT_EQ(texts[0], "&File");
  EXPECT_EQ(TranslateLine("&Open"), "&Open");  // no global dictionary
}

TEST(DictionaryTest, MatchingRules) {
  Fixture f("file,data\n");
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"File", "Data"},            // capital rule at the start of the line
      {"file", "data"},            // a line starting in lower case stays so
      {"open file", "open data"},  // inside the line the translation is used as written
      {"FILE here", "Data here"},  // letters compared without case
      {"profile", "profile"},      // part of a word
      {"file_name", "file_name"},  // "_" joins words
      {"/file", "/file"},          // a switch or path
      {"file/", "data/"},          // "/" behind is fine
      {"1file 2", "1data 2"},      // digits are neighbours that separate
      {"filé", "filé"},            // a non-ASCII neighbour
      {"File file", "Data data"},  // every occurrence; the capital only at the start
      {"file file", "data data"},
      {"&Cancel", "Cancel"},  // accelerators go even without a match
      {"Save && Exit", "Save & Exit"},
      {"x", "x"},         // one character is never scanned
      {"F&ile", "Data"},  // the accelerator is removed before matching
  };
  for (const Case& c : cases) EXPECT_EQ(f.dictionary->Translate(c.line), c.expected) << c.line;
  EXPECT_EQ(f.dictionary->Loaded(), loYes);
}

TEST(DictionaryTest, OneCharacterLinesAndLastCharacterMatches) {
  Fixture f("a,b\nok,fine\n");
  EXPECT_EQ(f.dictionary->Translate("a"), "a");
  EXPECT_EQ(f.dictionary->Translate("A c"), "B c");
  EXPECT_EQ(f.dictionary->Translate("c a"), "c b");
  EXPECT_EQ(f.dictionary->Translate("say ok"), "say fine");
}

TEST(DictionaryTest, LongerTranslationsAreTriedFirst) {
  Fixture f("Open,Otevřít\nOpen file,Otevřít soubor\nfile,soubor\n");
  const std::vector<std::size_t> order = f.dictionary->Order();
  EXPECT_TRUE(order.empty());  // not loaded before the first text
  EXPECT_EQ(f.dictionary->Translate("Open file"), "Otevřít soubor");
  EXPECT_EQ(f.dictionary->Order(), (std::vector<std::size_t>{1, 0, 2}));
  EXPECT_EQ(f.dictionary->Translate("Open"), "Otevřít");
  // Later entries see the text changed by earlier ones.
  EXPECT_EQ(f.dictionary->Translate("file and Open"), "soubor and Otevřít");
}

TEST(DictionaryTest, CapitalRuleUsesTheLocaleForNonAsciiLetters) {
  Fixture f("cancel,zrušit\nwait,čekat\nok,OK\nshow,ukázat\n");
  EXPECT_EQ(f.dictionary->Translate("Cancel"), "Zrušit");
  EXPECT_EQ(f.dictionary->Translate("Wait here"), "Čekat here");
  EXPECT_EQ(f.dictionary->Translate("wait here"), "čekat here");
  EXPECT_EQ(f.dictionary->Translate("Ok"), "OK");
  EXPECT_EQ(f.dictionary->Translate("1 show"), "1 ukázat");
}

TEST(DictionaryTest, FileQuotingAndBrokenLines) {
  const std::string csv = std::string(kBom) +
                          "# a remark\n"
                          "\"Yes, please\";\"Ano, prosím\"\n"
                          "\"Say \"\"hi\"\"\"\t\"Řekni \"\"ahoj\"\"\"\n"
                          "\n"
                          "only English\n"      // no translation: left out
                          ",nothing\n"          // no English: left out
                          "\"broken,rozbité\n"  // an open quote ends with the line
                          "bin\x01\xFF,junk\r\n"
                          "last,poslední";  // no final line break
  Fixture f(csv);
  EXPECT_EQ(f.dictionary->Translate("Yes, please"), "Ano, prosím");
  EXPECT_EQ(f.dictionary->Translate("Say \"hi\""), "Řekni \"ahoj\"");
  EXPECT_EQ(f.dictionary->Translate("only English"), "only English");
  EXPECT_EQ(f.dictionary->Translate("the last"), "the poslední");
  std::vector<std::string> english;
  for (const TDictEntry& entry : f.dictionary->Entries()) english.push_back(entry.En);
  EXPECT_EQ(english.size(), 4u);
  EXPECT_EQ(english[2], "bin\x01\xEF\xBF\xBD");  // junk bytes kept visible, not fatal
}

TEST(DictionaryTest, AnsiFileWithoutMark) {
  Fixture f("save,ulo\x9Eit\n");
  EXPECT_EQ(f.dictionary->Translate("Save"), "Uložit");
}

TEST(DictionaryTest, LanguageSettingAndDefaultLanguage) {
  TempDir dir;
  dir.write("Languages/Czech.csv", "File,Soubor\n");
  dir.write("Languages/German.csv", "File,Datei\n");
  dir.write("Languages/readme.txt", "not a language");
  const std::string languages = dir.dir() + "Languages/";
  const std::string iniPath = dir.dir() + "settings.ini";
  {
    // First start: the system language picks its file.
    TDIniFile ini(iniPath);
    TDictionary dictionary(&ini, languages, "CZECH");
    EXPECT_EQ(dictionary.AvailableLanguages(), (std::vector<std::string>{"Czech", "German"}));
    EXPECT_EQ(dictionary.DefaultLanguageIndex(), 0);
    EXPECT_EQ(dictionary.LanguageIndex(), 0);
    EXPECT_EQ(dictionary.Translate("File"), "Soubor");
    dictionary.SetLanguageIndex(1);
    // A new choice applies from the next text on, without a restart.
    EXPECT_EQ(dictionary.Translate("File"), "Datei");
    dictionary.SetLanguageIndex(-1);
    EXPECT_EQ(dictionary.Translate("File"), "File");
    dictionary.SetLanguageIndex(1);
  }  // unregistering writes the choice
  {
    TDIniFile ini(iniPath);
    EXPECT_EQ(ini.ReadString("Options", "Language", ""), "German");
    TDictionary dictionary(&ini, languages, "Czech");
    EXPECT_EQ(dictionary.LanguageIndex(), 1);
    EXPECT_EQ(dictionary.Translate("File"), "Datei");
    dictionary.SetLanguageIndex(-1);
    EXPECT_EQ(dictionary.Translate("&File"), "&File");
  }
  {
    TDIniFile ini(iniPath);
    EXPECT_EQ(ini.ReadString("Options", "Language", ""), "English");
    ini.WriteString("Options", "Language", "Klingon");  // a stored name with no file
    TDictionary dictionary(&ini, languages, "English");
    EXPECT_EQ(dictionary.DefaultLanguageIndex(), -1);
    EXPECT_EQ(dictionary.LanguageIndex(), -1);
    EXPECT_EQ(dictionary.LanguageName(-1), "English");
    EXPECT_EQ(dictionary.LanguageName(5), "Unknown");
  }
}

TEST(DictionaryTest, EnglishFileMakesEnglishATranslation) {
  TempDir dir;
  dir.write("Languages/English.csv", "Colour,Color\n");
  TDIniFile ini(dir.dir() + "settings.ini");
  ini.WriteString("Options", "Language", "English");
  TDictionary dictionary(&ini, dir.dir() + "Languages/", "English");
  EXPECT_EQ(dictionary.DefaultLanguageIndex(), -1);
  EXPECT_EQ(dictionary.LanguageIndex(), 0);
  EXPECT_EQ(dictionary.Translate("Colour"), "Color");
}

TEST(DictionaryTest, UnreadableLanguageFileGivesAnEmptyDictionary) {
  TempDir dir;
  dir.write("Languages/Czech.csv/inner", "a folder, not a file");
  ScriptedDialog dialog({}, "&Ignore");
  TDIniFile ini(dir.dir() + "settings.ini");
  TDictionary dictionary(&ini, dir.dir() + "Languages/", "Czech");
  // Listing files only: a folder named like a language file is no language.
  EXPECT_EQ(dictionary.AvailableLanguageCount(), 0);
  EXPECT_EQ(dictionary.Translate("&File"), "&File");
}

TEST(DictionaryTest, GlobalTranslateLine) {
  Fixture f("File,Soubor\n");
  Dictionary = std::move(f.dictionary);
  EXPECT_EQ(TranslateLine("&File"), "Soubor");
  Dictionary.reset();
  EXPECT_EQ(TranslateLine("&File"), "&File");
}

TEST(DictionaryTest, LanguageNamesFromLocales) {
  struct Case {
    const char* locale;
    const char* name;
  };
  const Case cases[] = {{"cs_CZ.UTF-8", "Czech"}, {"cs", "Czech"},  {"de_AT@euro", "German"},
                        {"SK_sk", "Slovak"},      {"C", "English"}, {"POSIX", "English"},
                        {"C.UTF-8", "English"},   {"", "English"},  {"xx_YY", "English"}};
  for (const Case& c : cases) EXPECT_EQ(LanguageNameFromLocale(c.locale), c.name) << c.locale;
}

}  // namespace
}  // namespace parlovex
