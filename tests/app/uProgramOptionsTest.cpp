// The program's own options: their settings keys, the "Program Options..." command of the main
// window, and a run taking what was applied.
#include "app/uProgramOptions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/uMain.h"
#include "framework/core/uMsg.h"
#include "framework/dialogs/uGetStr.h"
#include "framework/dialogs/ufOptions.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uGlobalOptions.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every settings file read or written in these tests starts with this prefix.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
const std::string kSamples = std::string(PARLOVEX_SOURCE_DIR) + "/samples/";
const std::string kTable = kSamples + "ICQ/12345678/Messages12345678.dbf";

// Each case's lines go under [Options] of a fresh file and are read into a value that must then
// equal the expected settings.
TEST(ProgramSettingsTest, ReadsTheNamesTheCommandLineTakes) {
  struct Case {
    const char* lines;
    TProgramSettings expected;
  };
  // Names match regardless of case and in several spellings: "cp866" reads as IBM866, "UTF8" and
  // "utf-8" both as Utf8.
  const std::vector<Case> cases = {
      {"", {}},
      {"AnsiCharset=windows-1251\r\nQIPEncoding=utf-8\r\n",
       {TCharset::Windows1251, TQIPEncoding::Utf8}},
      {"AnsiCharset=cp866\r\nQIPEncoding=UTF8\r\n", {TCharset::IBM866, TQIPEncoding::Utf8}},
      {"AnsiCharset=KOI8-U\r\nQIPEncoding=ANSI\r\n", {TCharset::KOI8U, TQIPEncoding::Ansi}},
      {"QIPEncoding=Auto\r\n", {kDefaultCharset, TQIPEncoding::Auto}},
      {"AnsiCharset=klingon\r\nQIPEncoding=7\r\n", {}},  // unknown: the defaults
      {"AnsiCharset=\r\n", {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TDIniFile ini(dir.write("a.ini", std::string(kBom) + "[Options]\r\n" + c.lines));
    // Starting from values that are not the defaults proves that a missing, empty or unknown key
    // resets its field instead of leaving it alone.
    TProgramSettings settings{TCharset::ISO88592, TQIPEncoding::Utf8};  // must not survive
    RWProgramSettings(ini, settings, false);
    EXPECT_EQ(settings, c.expected) << c.lines;
  }
}

TEST(ProgramSettingsTest, WritesTheNamesAndReadsThemBack) {
  TempDir dir;
  const std::string path = dir.dir() + "a.ini";
  {
    TDIniFile ini(path);
    TProgramSettings settings{TCharset::Windows1257, TQIPEncoding::Utf8};
    RWProgramSettings(ini, settings, true);
  }
  // A fresh file holds kBom, an empty line, the section and the two keys, every line ending in CR
  // LF.
  EXPECT_EQ(
      dir.read(path),
      std::string(kBom) + "\r\n[Options]\r\nAnsiCharset=windows-1257\r\nQIPEncoding=utf-8\r\n");
  // Every charset index from 0 to kCharsetCount - 1 is written and read back into a value that
  // started elsewhere; the message names the failing charset.
  for (std::size_t i = 0; i < kCharsetCount; ++i) {
    TDIniFile ini(path);
    TProgramSettings settings{static_cast<TCharset>(i), TQIPEncoding::Ansi};
    RWProgramSettings(ini, settings, true);
    TProgramSettings read{TCharset::KOI8R, TQIPEncoding::Utf8};
    RWProgramSettings(ini, read, false);
    EXPECT_EQ(read, settings) << kCharsetNames[i];
  }
}

// A settings file as the window has always written it, byte for byte: reading every setting of
// "Options" and every global option and writing each back leaves it as it was, the keys in their
// places and the other sections untouched.
TEST(ProgramSettingsTest, SettingsFileOfTheEarlierFormComesBackByteForByte) {
  const std::string text = std::string(kBom) +
                           "\r\n[fMain]\r\nWindowState=wsNormal\r\nWidth=700\r\nLeft=12\r\n"
                           "\r\n[Statistics]\r\nStarts=3\r\n"
                           "\r\n[Global Options]\r\n"
                           "StartMenuIcon=0\r\n"
                           "DesktopIcon=1\r\n"
                           "QuickLaunchIcon=1\r\n"
                           "RunAfterStartUp=1\r\n"
                           "ShowSplashScreenWhenApplicationStarts=0\r\n"
                           "WindowBackgroundTexture=0\r\n"
                           "WindowBackgroundColor=-16777201\r\n"
                           "AutomaticallyCheckForUpdate=1\r\n"
                           "CheckForUpdateDaysPeriod=30\r\n"
                           "\r\n[Options]\r\n"
                           "DBFSource=/home/jana/ICQ/2003b/Messages*.dbf\r\n"
                           "XMLSource=\r\n"
                           "TargetDir=/home/jana/Z\xC3\xA1loha XML/\r\n"
                           "SourceDirTXT=/mnt/old/QIP/Users/12345678/History\r\n"
                           "TargetDirTXT=/home/jana/QIP/Users/*/History\r\n"
                           "ContactList=contacts = old.txt\r\n"
                           "UserName= Jana \r\n"
                           "AnsiCharset=windows-1251\r\n"
                           "QIPEncoding=ansi\r\n"
                           "KeepRuns=7\r\n"
                           "Language=Czech\r\n";
  TempDir dir;
  const std::string path = dir.write("Parlovex.ini", text);
  // Five defaults for the seven path keys; values present in the file win over them.
  const auto settings =
      PathSettings({"/default/table.dbf", "/default/xml/", "", "/default/qip/", "Me"});
  {
    TDIniFile ini(path);
    std::array<std::string, kPathSettingCount> paths;
    // Load returns each value as stored: one containing " = " stays whole, and the user name keeps
    // its leading and trailing spaces.
    for (std::size_t i = 0; i < kPathSettingCount; ++i) paths[i] = settings[i].Load(ini);
    EXPECT_EQ(paths[static_cast<std::size_t>(TPathSetting::psTargetDir)],
              "/home/jana/Z\xC3\xA1loha XML/");
    EXPECT_EQ(paths[static_cast<std::size_t>(TPathSetting::psContactList)], "contacts = old.txt");
    EXPECT_EQ(paths[static_cast<std::size_t>(TPathSetting::psUserName)], " Jana ");
    EXPECT_EQ(paths[static_cast<std::size_t>(TPathSetting::psXMLSource)], "");
    TProgramSettings program;
    RWProgramSettings(ini, program, false);
    // The third field holds KeepRuns, read as 7.
    EXPECT_EQ(program, (TProgramSettings{TCharset::Windows1251, TQIPEncoding::Ansi, 7}));
    // The global options through their rows: the statistics beside them count every start.
    TGlobalOptions global;
    // The rows are bound to global, so LoadSettingRows fills it and SaveSettingRows writes it
    // back.
    const std::vector<TSettingRow> globalRows = global.Rows();
    LoadSettingRows(globalRows, ini);
    EXPECT_FALSE(global.IsOn(goStartMenuIcon));
    EXPECT_TRUE(global.IsOn(goRunAfterStartUp));
    EXPECT_EQ(global.Number(goWindowBackgroundColor), clBtnFace);
    EXPECT_EQ(global.Number(goCheckForUpdateDaysPeriod), 30);

    // Writing every value back must leave the text unchanged, the other sections and KeepRuns
    // included.
    for (std::size_t i = 0; i < kPathSettingCount; ++i) settings[i].Save(ini, paths[i]);
    RWProgramSettings(ini, program, true);
    SaveSettingRows(globalRows, ini);
    // IniText() has no kBom prefix, so it is added before comparing.
    EXPECT_EQ(std::string(kBom) + ini.IniText(), text);
    ASSERT_TRUE(ini.SaveIniFile(dir.dir() + "Written.ini"));  // a new file: written whole
  }
  // Both the new file and the original hold exactly the starting text.
  EXPECT_EQ(dir.read("Written.ini"), text);
  EXPECT_EQ(dir.read(path), text);
}

// A first start writes the keys in the order the window has always written them, the defaults
// where nothing was chosen; KeepRuns is never written.
TEST(ProgramSettingsTest, FirstSaveWritesTheKeysInTheirOrder) {
  TempDir dir;
  const std::string path = dir.dir() + "Parlovex.ini";
  {
    TDIniFile ini(path);
    // Five defaults fill seven keys: as the expected file shows, they land in DBFSource,
    // TargetDir, SourceDirTXT, TargetDirTXT and UserName, while XMLSource and ContactList are
    // written empty.
    const auto settings = PathSettings({"/p/ICQ/2003b/Messages*.dbf", "/a/ICQLite/HistoryDB/", "",
                                        "/p/QIP/Users/*/History", "Me"});
    // On an empty file Load gives each default, which Save writes in the settings' order.
    for (const TSetting<std::string>& setting : settings) setting.Save(ini, setting.Load(ini));
    TProgramSettings program;
    // Reading an empty section gives the defaults, written back as windows-1250 and auto.
    RWProgramSettings(ini, program, false);
    RWProgramSettings(ini, program, true);
    ini.SaveIniFile();
  }
  EXPECT_EQ(dir.read(path), std::string(kBom) +
                                "\r\n[Options]\r\n"
                                "DBFSource=/p/ICQ/2003b/Messages*.dbf\r\n"
                                "XMLSource=\r\n"
                                "TargetDir=/a/ICQLite/HistoryDB/\r\n"
                                "SourceDirTXT=\r\n"
                                "TargetDirTXT=/p/QIP/Users/*/History\r\n"
                                "ContactList=\r\n"
                                "UserName=Me\r\n"
                                "AnsiCharset=windows-1250\r\n"
                                "QIPEncoding=auto\r\n");
}

TEST(ProgramSettingsTest, RowsAreDropDownListsOfTheNamesUnderTheSettingsKeys) {
  // The rows write into settings, so it must outlive them.
  TProgramSettings settings{TCharset::KOI8R, TQIPEncoding::Utf8};
  const std::vector<TSettingRow> rows = ProgramOptionRows(settings);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Option.Name, kAnsiCharsetSetting.Key);
  EXPECT_EQ(rows[1].Option.Name, kQIPEncodingSetting.Key);
  EXPECT_EQ(rows[0].Option.Name, "AnsiCharset");
  EXPECT_EQ(rows[1].Option.Name, "QIPEncoding");
  // The charset row offers one item per charset, starting with windows-1250; the encoding row
  // offers three names.
  EXPECT_EQ(ComboItems(rows[0].Option).size(), kCharsetCount);
  EXPECT_EQ(ComboItems(rows[0].Option).front(), "windows-1250");
  EXPECT_EQ(ComboItems(rows[1].Option), (std::vector<std::string>{"ansi", "utf-8", "auto"}));
  EXPECT_EQ(rows[1].Option.Default, static_cast<std::int32_t>(TQIPEncoding::Auto));
  EXPECT_EQ(rows[0].Read().Num, static_cast<std::int32_t>(TCharset::KOI8R));
  // Out-of-range numbers never index past the names: they give the defaults.
  TParam value;
  value.Num = 99;
  // Worked example: 99 is past the last charset and -1 before the first encoding, and both turn
  // the settings back to TProgramSettings{}.
  rows[0].Write(value);
  value.Num = -1;
  rows[1].Write(value);
  EXPECT_EQ(settings, TProgramSettings{});
}

// ---- The window ----------------------------------------------------------------------------

class ProgramOptionsWindowTest : public ::testing::Test {
 protected:
  ProgramOptionsWindowTest() {
    // Only AnsiCharset is stored, as KOI8-R, so the window starts with KOI8R and the encoding
    // Auto.
    dir.write("Parlovex.ini", std::string(kBom) + "[Options]\r\nAnsiCharset=KOI8-R\r\n");
    StartMainIni(dir.dir() + "Parlovex.ini");
    ResetMessageList();
    window = std::make_unique<TfMain>();
    window->show();
  }
  ~ProgramOptionsWindowTest() override {
    window.reset();
    StopMainIni();
    ResetMessageList();
  }
  TempDir dir;
  std::unique_ptr<TfMain> window;
};

// Runs action on the options dialog as soon as it is shown.
void OnDialog(std::function<void(TfOptions&)> action) {
  // singleShot(0) fires once the dialog's modal loop runs; ActiveOptionsDialog finds it, and the
  // ASSERT only leaves the lambda.
  QTimer::singleShot(0, [action] {
    TfOptions* d = ActiveOptionsDialog();
    ASSERT_NE(d, nullptr);
    action(*d);
  });
}

// The row's editor as a combo box; qobject_cast gives null for any other widget.
QComboBox* Combo(TfOptions& d, std::size_t index) {
  return qobject_cast<QComboBox*>(d.Rows()[index].Editor);
}

TEST_F(ProgramOptionsWindowTest, MenuItemOpensTheDialogAndAppliedValuesAreKept) {
  EXPECT_EQ(window->ProgramSettings.Charset, TCharset::KOI8R);
  EXPECT_EQ(window->ProgramSettings.QIPEncoding, TQIPEncoding::Auto);
  // The first action of the Options menu must be the Program Options command.
  ASSERT_FALSE(window->Options1->actions().isEmpty());
  QAction* item = window->Options1->actions().front();
  EXPECT_EQ(item, window->ProgramOptions1);
  EXPECT_EQ(item->objectName(), QStringLiteral("ProgramOptions1"));
  EXPECT_EQ(item->text(), QStringLiteral("Program Options..."));

  QString title, charsetShown, label0, label1;
  OnDialog([&](TfOptions& d) {
    title = d.windowTitle();
    label0 = d.Rows()[0].Label->text();
    label1 = d.Rows()[1].Label->text();
    charsetShown = Combo(d, 0)->currentText();
    Combo(d, 1)->setCurrentIndex(1);  // utf-8
    // Apply commits the encoding now; the charset change made after it is thrown away by Cancel.
    d.ButtonApply->click();
    Combo(d, 0)->setCurrentIndex(0);  // never applied
    d.ButtonCancel->click();
  });
  // trigger() returns only once the dialog has closed, so the values captured in the lambda are
  // ready.
  item->trigger();
  EXPECT_EQ(title, QStringLiteral("Program Options"));
  EXPECT_EQ(label0, QStringLiteral("Ansi Charset"));
  EXPECT_EQ(label1, QStringLiteral("QIPEncoding"));
  EXPECT_EQ(charsetShown, QStringLiteral("KOI8-R"));
  EXPECT_EQ(window->ProgramSettings.QIPEncoding, TQIPEncoding::Utf8);
  EXPECT_EQ(window->ProgramSettings.Charset, TCharset::KOI8R);
  // Apply has already written the encoding into MainIni, before the window closes.
  EXPECT_EQ(MainIni->ReadString("Options", "QIPEncoding", ""), "utf-8");

  window->close();
  // The file on disk keeps the charset read at start and the applied encoding.
  MainIni->RW(true);
  std::ifstream in(dir.dir() + "Parlovex.ini");
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_NE(content.str().find("AnsiCharset=KOI8-R\r\n"), std::string::npos) << content.str();
  EXPECT_NE(content.str().find("QIPEncoding=utf-8\r\n"), std::string::npos) << content.str();
}

TEST_F(ProgramOptionsWindowTest, TheNextRunWritesWhatWasApplied) {
  OnDialog([](TfOptions& d) {
    Combo(d, 0)->setCurrentIndex(1);  // windows-1251
    Combo(d, 1)->setCurrentIndex(1);  // utf-8
    // Ok applies both choices and closes the dialog.
    d.ButtonOk->click();
  });
  window->ProgramOptions1->trigger();
  ASSERT_EQ(window->ProgramSettings, (TProgramSettings{TCharset::Windows1251, TQIPEncoding::Utf8}));

  const std::string target = dir.dir() + "target/";
  fs::create_directories(target);
  window->EditSourceDBF->setText(QString::fromStdString(kTable));
  window->EditTargetTXT->setText(QString::fromStdString(target));
  window->UserName = "Me";
  // Accepts the user name dialog the DBF to QIP run opens.
  QTimer::singleShot(0, [] { GetStrDialog()->ButtonOK->click(); });
  QSignalSpy finished(window.get(), &TfMain::RunFinished);
  ASSERT_TRUE(window->StartDBFTXT1->isEnabled());
  window->StartDBFTXT1->trigger();
  ASSERT_TRUE(finished.count() > 0 || finished.wait(120000));
  const auto windowFiles = test::FilesBelow(target);
  ASSERT_FALSE(windowFiles.empty());
  for (const auto& [name, bytes] : windowFiles) {
    EXPECT_EQ(bytes.substr(0, 3), kBom) << name;  // written as UTF-8
  }

  // The command line with the same two settings writes the same files.
  fs::remove_all(target);
  fs::create_directories(target);
  // Same table, target and user name as the window's run, with the two applied settings given as
  // --charset and --qip-encoding.
  const std::string command = std::string(PARLOVEX_BINARY_DIR) +
                              "/cli/parlovex-cli --no-progress convert-dbf-qip --dbf '" + kTable +
                              "' --target '" + target +
                              "' --user-name Me --charset windows-1251 --qip-encoding utf-8 "
                              ">/dev/null 2>&1";
  // The exit status must be 0; both output streams are discarded.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::FilesBelow(target), windowFiles);
}

}  // namespace
}  // namespace parlovex
