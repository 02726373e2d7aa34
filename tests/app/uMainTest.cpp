// The main window driven as a user would: typing and browsing paths, the default commands, the
// four runs from the menu against parlovex-cli, stopping a run, resizing and closing.
#include "app/uMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/core/uFileOperations.h"
#include "framework/core/uMsg.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uFileDialogs.h"
#include "framework/dialogs/uGetStr.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "support/DbfWriter.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string kSource = PARLOVEX_SOURCE_DIR;
const std::string kSamples = kSource + "/samples/";
const std::string kTable = kSamples + "ICQ/12345678/Messages12345678.dbf";
const std::string kContactList = kSamples + "Contact List/12345678.clb";

// Lines without their time column.
std::vector<std::string> WithoutTime(const std::string& text) {
  // Collects the lines of a message list or of the command line's output without their first
  // column, so two runs made at different moments can be compared line by line.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A line ending in CR LF loses its CR, so text written with either line end splits into the
    // same lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto tab = line.find('\t');
    // Everything up to and including the first tab is dropped, so "2009-07-06
    // 12:00:00.000\tError\tBad" becomes "Error\tBad"; a line with no tab is kept whole.
    lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Trailing empty lines were popped just above, so a final line end present in one text and
  // missing in the other makes no difference.
  return lines;
}

// Runs parlovex-cli from the build folder through the shell with progress off and its error stream
// discarded, and returns all it wrote to standard output; if the pipe cannot be opened the result
// is empty, which then fails the comparisons that use it.
std::string RunCli(const std::string& args) {
  const std::string command =
      std::string(PARLOVEX_BINARY_DIR) + "/cli/parlovex-cli --no-progress " + args + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // Reads 4096-byte chunks until fread returns 0, appending exactly n bytes each time, so output
    // of any length is kept whole.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Single quotes make the shell pass a path with spaces, such as "Contact List/12345678.clb", or
// with "&", such as "A & B/", as one argument.
std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// A fresh settings file and an empty message list for each test.
class MainWindowTest : public ::testing::Test {
 protected:
  // The settings file is started inside the test's own TempDir before any window exists, so every
  // window built by Window() reads and writes that file only.
  MainWindowTest() {
    StartMainIni(dir.dir() + "Parlovex.ini");
    ResetMessageList();
  }
  // The window goes first, then the dictionary, then the settings file; the message list is
  // cleared again so nothing reaches the next test.
  ~MainWindowTest() override {
    window.reset();
    Dictionary.reset();
    StopMainIni();
    ResetMessageList();
  }
  // Creates and shows the window on first use only; after a test calls window.reset(), the next
  // call builds a new window that reads what the previous one stored.
  TfMain& Window() {
    if (!window) {
      window = std::make_unique<TfMain>();
      window->show();
    }
    return *window;
  }
  void RunAndWait(QAction* action) {
    // A disabled action ignores trigger(), so the wait below could only time out; checking first
    // makes the failure name the action.
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    // The spy exists before the trigger so a RunFinished emitted while trigger() is still running
    // is counted; count() > 0 is tested before the two-minute wait() for that case.
    QSignalSpy finished(&Window(), &TfMain::RunFinished);
    action->trigger();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(120000));
  }
  // The memo's whole text, every message line with its time column still in front.
  std::string MemoText() { return Window().Memo->toPlainText().toStdString(); }

  TempDir dir;
  std::unique_ptr<TfMain> window;
};

TEST_F(MainWindowTest, FirstStartGreysTheDefaultsAndTypingEnablesTheRuns) {
  TfMain& w = Window();
  // The first window shows the default table pattern, which the test expects not to exist, so
  // PathExists is false and both DBF runs are off.
  EXPECT_TRUE(w.EditSourceDBF->text().endsWith(QStringLiteral("ICQ/2003b/Messages*.dbf")));
  EXPECT_FALSE(w.EditSourceDBF->property("PathExists").toBool());
  EXPECT_FALSE(w.StartDBFXML1->isEnabled());
  EXPECT_FALSE(w.StartDBFTXT1->isEnabled());

  w.EditSourceDBF->setText(QString::fromStdString(kTable));
  EXPECT_TRUE(w.EditSourceDBF->property("PathExists").toBool());
  // An existing table alone does not enable the QIP run; it also needs an existing target folder
  // for the text files.
  EXPECT_FALSE(w.StartDBFTXT1->isEnabled());
  fs::create_directories(dir.dir() + "qip");
  w.EditTargetTXT->clear();
  // keyClicks types the path one key at a time, so the run is enabled by the edit's own change
  // handling, and TargetDirTXT follows the typed text without a trailing "/".
  QTest::keyClicks(w.EditTargetTXT, QString::fromStdString(dir.dir() + "qip"));
  EXPECT_TRUE(w.StartDBFTXT1->isEnabled());
  EXPECT_EQ(w.TargetDirTXT, dir.dir() + "qip");
}

TEST_F(MainWindowTest, BrowseAndDefaultCommands) {
  TfMain& w = Window();
  fs::create_directories(dir.dir() + "chosen");
  // A folder chosen in a dialog keeps a trailing "/".
  QueueFileDialogAnswer(QString::fromStdString(dir.dir() + "chosen"));
  w.TargetXML1->trigger();
  EXPECT_EQ(w.TargetDir, dir.dir() + "chosen/");
  EXPECT_EQ(w.EditTargetXML->text().toStdString(), dir.dir() + "chosen/");
  // LastFileDialogCall records what the window passed to the dialog, here the caption.
  EXPECT_EQ(LastFileDialogCall().Caption.toStdString(), "Select where XML files will be saved");
  // A cancelled dialog changes nothing.
  QueueFileDialogAnswer(std::nullopt);
  w.SourceXML1->trigger();
  EXPECT_EQ(w.XMLSource, "");
  // A file below the program folder is stored as its full name too: no path is relative.
  const std::string inside = ExeDir() + "Messages1.dbf";
  QueueFileDialogAnswer(QString::fromStdString(inside));
  w.SourceDBF1->trigger();
  EXPECT_EQ(w.DBFSource, inside);
  // Only the start of the filter list is checked; more entries may follow.
  EXPECT_TRUE(LastFileDialogCall().Filter.startsWith(
      QStringLiteral("ICQ 2003b Messages (Messages*.dbf);;Database file (*.dbf);;All Files (*)")));
  // The file dialog opens in the nearest existing folder of the current value.
  w.EditContactList->setText(QString::fromStdString(dir.dir() + "a/b/list.clb"));
  QueueFileDialogAnswer(std::nullopt);
  w.ContactList1->trigger();
  // Neither "a/b" nor "a" exists below the temporary folder, so the dialog opens in the temporary
  // folder itself and proposes only the file name "list.clb".
  EXPECT_EQ(LastFileDialogCall().Folder.toStdString(), dir.dir());
  EXPECT_EQ(LastFileDialogCall().FileName.toStdString(), "list.clb");

  // With an existing source and an existing target the QIP merge is on; the default source, empty
  // here, turns it off again.
  w.EditSourceTXT->setText(QString::fromStdString(dir.dir()));
  w.EditTargetTXT->setText(QString::fromStdString(dir.dir() + "chosen/"));
  EXPECT_TRUE(w.MergeSourceQIPTXTtoTargetQIPTXT1->isEnabled());
  w.DefaultSourceTXT1->trigger();
  EXPECT_EQ(w.EditSourceTXT->text(), QString());
  EXPECT_FALSE(w.MergeSourceQIPTXTtoTargetQIPTXT1->isEnabled());
  // Each remaining default command sets the stored path to the window's own default value.
  w.DefaultTargetXML1->trigger();
  EXPECT_EQ(w.TargetDir, w.DefaultTargetDir);
  w.DefaultSourceDBF1->trigger();
  EXPECT_EQ(w.DBFSource, w.DefaultDBFSource);
  w.DefaultTargetTXT1->trigger();
  EXPECT_EQ(w.TargetDirTXT, w.DefaultTargetDirTXT);
}

TEST_F(MainWindowTest, ResizeKeepsEditsAndListEightPixelsFromTheEdges) {
  TfMain& w = Window();
  // processEvents lets the new size reach the layout before any geometry is read.
  w.resize(600, 500);
  QApplication::processEvents();
  const QWidget* client = w.centralWidget();
  // QRect::right() is left + width - 1, hence the + 1: each edit and the memo end exactly 8 pixels
  // inside the client area's right edge, and the memo 8 pixels above its bottom.
  for (QLineEdit* edit : {w.EditSourceDBF, w.EditSourceXML, w.EditTargetXML, w.EditSourceTXT,
                          w.EditTargetTXT, w.EditContactList})
    EXPECT_EQ(edit->geometry().right() + 1, client->width() - 8);
  EXPECT_EQ(w.Memo->geometry().bottom() + 1, client->height() - 8);
  EXPECT_EQ(w.Memo->geometry().right() + 1, client->width() - 8);
}

TEST_F(MainWindowTest, ClosingWritesEveryOptionsKey) {
  Window().close();
  // close() stores the options in MainIni; the file is opened only after RW(true), so the check
  // reads what reached the disk.
  MainIni->RW(true);
  std::ifstream in(dir.dir() + "Parlovex.ini");
  std::stringstream content;
  content << in.rdbuf();
  // All seven keys must be present, even those whose value is empty.
  for (const char* key : {"DBFSource=", "XMLSource=", "TargetDir=", "SourceDirTXT=",
                          "TargetDirTXT=", "ContactList=", "UserName="})
    EXPECT_NE(content.str().find(key), std::string::npos) << key;
}

TEST_F(MainWindowTest, FirstStartOpensCentredOnTwoThirdsOfTheScreen) {
  // availableGeometry leaves out panels and task bars, so size and centre are checked against the
  // area a window can use.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TfMain& w = Window();
  QApplication::processEvents();
  // Two thirds of the screen, but room for a path and a message line on a small one.
  EXPECT_EQ(w.size(), FirstStartSize());
  // Worked example: on an area of 1920 by 1040 the window must reach at least max(1280, 720) =
  // 1280 by max(693, 480) = 693; on 900 by 600 the floors win, giving 720 by 480, and min() caps
  // both at the area on a smaller screen.
  EXPECT_GE(w.width(), std::min(area.width(), std::max(area.width() * 2 / 3, 720)));
  EXPECT_GE(w.height(), std::min(area.height(), std::max(area.height() * 2 / 3, 480)));
  EXPECT_LE(w.width(), area.width());
  EXPECT_LE(w.height(), area.height());
  // Halving the width and finding the area's centre both round, so centring is checked to within 1
  // pixel.
  EXPECT_LE(std::abs(w.x() + w.width() / 2 - area.center().x()), 1);
  EXPECT_LE(std::abs(w.y() + w.height() / 2 - area.center().y()), 1);
  // A whole default path fits its field.
  EXPECT_GT(w.EditTargetXML->width(),
            w.EditTargetXML->fontMetrics().horizontalAdvance(w.EditTargetXML->text()));
  // The next start opens where this one was left.
  w.resize(w.width() - 40, w.height() - 30);
  w.move(w.x() + 10, w.y() + 20);
  // The changed placement is captured before close(); destroying the window and building a new one
  // through Window() must reproduce it exactly.
  const QRect left(w.pos(), w.size());
  w.close();
  window.reset();
  TfMain& again = Window();
  EXPECT_EQ(QRect(again.pos(), again.size()), left);
}

TEST_F(MainWindowTest, PlacementIsStoredUnderFMainAndReadByTheNextWindow) {
  TfMain& w = Window();
  w.resize(500, 400);
  w.move(30, 20);
  w.close();
  // No RW(true) here: close() alone has put the placement into MainIni, and it is read back from
  // there.
  EXPECT_EQ(MainIni->ReadString("fMain", "WindowState", ""), "wsNormal");
  EXPECT_EQ(MainIni->ReadNum("fMain", "Width", 0), 500);
  EXPECT_EQ(MainIni->ReadNum("fMain", "Left", 0), 30);
  // The new window takes its size and position from those keys.
  window.reset();
  TfMain& again = Window();
  EXPECT_EQ(again.size(), QSize(500, 400));
  EXPECT_EQ(again.pos(), QPoint(30, 20));
}

// Each run from the menu writes the same files and the same messages as parlovex-cli.
struct RunCase {
  // The case's name, shown for the parameter and used to build the instantiated test names.
  const char* Name;
  int Kind;  // 0 DBF->XML, 1 DBF->QIP, 2 XML merge, 3 QIP merge, 4 XML->QIP, 5 QIP->XML
};

// Lets GoogleTest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.Name;
}

// Each instance gets the fresh settings file and window of MainWindowTest plus one RunCase.
class MainWindowRunTest : public MainWindowTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(MainWindowRunTest, SameFilesAndMessagesAsTheCommandLine) {
  const RunCase& c = GetParam();
  const std::string target = dir.dir() + "target/";
  // Empties the target and, for the two merges, fills it with the sample target tree; it is called
  // before the window's run and again before the command line's, so both start from the same
  // files.
  auto prepare = [&] {
    fs::remove_all(target);
    fs::create_directories(target);
    if (c.Kind == 2) fs::copy(kSamples + "xml/target", target, fs::copy_options::recursive);
    if (c.Kind == 3) fs::copy(kSamples + "qip/target", target, fs::copy_options::recursive);
  };
  prepare();
  TfMain& w = Window();
  w.EditSourceDBF->setText(QString::fromStdString(kTable));
  w.EditSourceXML->setText(QString::fromStdString(kSamples + "xml/source/"));
  w.EditSourceTXT->setText(QString::fromStdString(kSamples + "qip/source/"));
  w.EditTargetXML->setText(QString::fromStdString(target));
  w.EditTargetTXT->setText(QString::fromStdString(target));
  w.EditContactList->setText(QString::fromStdString(kContactList));
  // Set directly, because the runs that ask for a user name show this value in their dialog.
  w.UserName = "Me";
  // Indexed by Kind, so this order must match RunCase's Kind comment: StartDBFXML1 is 0 and
  // ConvertQIPToXML1 is 5.
  QAction* actions[] = {w.StartDBFXML1,     w.StartDBFTXT1,
                        w.MergeXMLXML1,     w.MergeSourceQIPTXTtoTargetQIPTXT1,
                        w.ConvertXMLToQIP1, w.ConvertQIPToXML1};
  // Only kinds 1 and 4 get a click queued; singleShot(0) fires once the modal name dialog's event
  // loop runs, and OK accepts "Me".
  if (c.Kind == 1 || c.Kind == 4) {
    // "Your User Name" is asked first; OK keeps the name shown.
    QTimer::singleShot(0, [] { GetStrDialog()->ButtonOK->click(); });
  }
  RunAndWait(actions[c.Kind]);
  // The window's files and lines are captured before the second prepare() wipes the target for the
  // command line.
  const auto windowFiles = test::FilesBelow(target);
  const auto windowLines = WithoutTime(MemoText());
  ASSERT_FALSE(windowFiles.empty());

  prepare();
  std::string args;
  // The arguments repeat what the window was given for the same kind: the same table, sources,
  // target, contact list and user name "Me".
  switch (c.Kind) {
    case 0:
      args = "convert-dbf-xml --dbf " + Quote(kTable) + " --target " + Quote(target);
      break;
    case 1:
      args = "convert-dbf-qip --dbf " + Quote(kTable) + " --target " + Quote(target) +
             " --user-name Me --contact-list " + Quote(kContactList);
      break;
    case 2:
      args = "merge-xml --source " + Quote(kSamples + "xml/source/") + " --target " + Quote(target);
      break;
    case 3:
      args = "merge-qip --source " + Quote(kSamples + "qip/source/") + " --target " +
             Quote(target) + " --user-name Me --contact-list " + Quote(kContactList);
      break;
    case 4:
      args = "convert-xml-qip --source " + Quote(kSamples + "xml/source/") + " --target " +
             Quote(target) + " --user-name Me --contact-list " + Quote(kContactList);
      break;
    default:
      // The QIP folder names no account: the window takes the owner of its table.
      args = "convert-qip-xml --source " + Quote(kSamples + "qip/source/") + " --target " +
             Quote(target) + " --owner 12345678";
  }
  // Both sides go through WithoutTime, so only the time column may differ between the two sets of
  // lines.
  const auto cliLines = WithoutTime(RunCli(args));
  // FilesBelow pairs each name with its content, so equal results mean the same files with the
  // same bytes.
  EXPECT_EQ(test::FilesBelow(target), windowFiles);
  EXPECT_EQ(windowLines, cliLines);
}

// The name generator gives readable suffixes, e.g.
// Runs/MainWindowRunTest.SameFilesAndMessagesAsTheCommandLine/DbfToXml.
INSTANTIATE_TEST_SUITE_P(Runs, MainWindowRunTest,
                         ::testing::Values(RunCase{"DbfToXml", 0}, RunCase{"DbfToQip", 1},
                                           RunCase{"MergeXml", 2}, RunCase{"MergeQip", 3},
                                           RunCase{"XmlToQip", 4}, RunCase{"QipToXml", 5}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Read through the English language file, the window shows plain English where the stored
// texts (the dictionary's keys, and what the command line prints) are odd; the rest of each
// line, file names included, stays as the run wrote it.
TEST_F(MainWindowTest, TheEnglishFileMendsWhatTheWindowShows) {
  // The dictionary must be active, or the window would show the stored texts and the checks below
  // would prove nothing about the language file.
  Dictionary = std::make_unique<TDictionary>(MainIni.get(), kSource + "/Languages/", "English");
  ASSERT_TRUE(Dictionary->LanguageActive());
  // Spaces and "&" in the target check that file names inside translated lines stay exactly as
  // written.
  const std::string target = dir.dir() + "A & B/";
  fs::create_directories(target);
  TfMain& w = Window();
  // Even a cancelled dialog records its caption, which shows the translated text.
  QueueFileDialogAnswer(std::nullopt);
  w.SourceXML1->trigger();
  EXPECT_EQ(LastFileDialogCall().Caption.toStdString(),
            "Select the folder that contains the XML source files");
  w.EditSourceDBF->setText(QString::fromStdString(kTable));
  w.EditTargetXML->setText(QString::fromStdString(target));
  RunAndWait(w.StartDBFXML1);
  const std::string shown = MemoText();
  const std::string cli =
      RunCli("convert-dbf-xml --dbf " + Quote(kTable) + " --target " + Quote(dir.dir() + "cli/"));
  // The command line prints the stored text "Readed", while the window shows "Read" right after a
  // tab.
  EXPECT_NE(cli.find("Readed "), std::string::npos) << cli;
  EXPECT_EQ(shown.find("Readed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\tRead "), std::string::npos) << shown;
  EXPECT_NE(shown.find(target), std::string::npos) << shown;
  // The menus keep their accelerators.
  TranslateForm(&w);
  // After TranslateForm the titles still begin with "&", so the menus keep their keyboard
  // accelerators.
  EXPECT_EQ(w.File1->title(), QStringLiteral("&File"));
  EXPECT_EQ(w.Options1->title(), QStringLiteral("&Options"));
}

TEST_F(MainWindowTest, StopDuringALargeRunLeavesEveryFileCompleteAndSaysSo) {
  // A table large enough that the run is still reading when Stop is pressed.
  std::vector<test::IcqMessage> rows;
  // 60000 rows spread over the 50 contacts 1000 to 1049, each with its own text.
  for (int i = 0; i < 60000; ++i) {
    test::IcqMessage m;
    m.UserId = std::to_string(1000 + i % 50);
    m.Time = "2005010112:00:00.000";
    m.Time[8] = '1';
    m.Text = "message " + std::to_string(i);
    rows.push_back(m);
  }
  // WriteIcqMessageTable returns the path of the table it wrote, used below as the source.
  const std::string table = test::WriteIcqMessageTable(dir.dir() + "Messages555.dbf", rows);
  const std::string target = dir.dir() + "target/";
  fs::create_directories(target);
  TfMain& w = Window();
  w.EditSourceDBF->setText(QString::fromStdString(table));
  w.EditTargetXML->setText(QString::fromStdString(target));
  // Made before the trigger so a finish during trigger() is not missed.
  QSignalSpy finished(&w, &TfMain::RunFinished);
  w.StartDBFXML1->trigger();
  // The run is still going right after trigger(), and both the start command and the source browse
  // command stay disabled while it lasts.
  EXPECT_TRUE(w.RunRunning());
  EXPECT_FALSE(w.StartDBFXML1->isEnabled());
  EXPECT_FALSE(w.SourceDBF1->isEnabled());
  // Escape on the window asks the running conversion to stop.
  QTest::keyClick(&w, Qt::Key_Escape);
  ASSERT_TRUE(finished.count() > 0 || finished.wait(120000));
  // The stop is reported in the message list, and afterwards the start command is enabled again.
  EXPECT_NE(MemoText().find("Run stopped by the user."), std::string::npos);
  EXPECT_TRUE(w.StartDBFXML1->isEnabled());
  // Nothing half written: no temporary is left, and every file present is complete XML.
  for (const auto& [name, content] : test::FilesBelow(target)) {
    // The lock file is the only entry allowed that is not XML.
    if (name.find(".parlovex.lock") != std::string::npos) continue;
    EXPECT_EQ(name.substr(name.size() - 4), ".xml") << name;
    EXPECT_NE(content.rfind("</"), std::string::npos) << name;
  }
}

// A run that reports thousands of lines at once (a preview of a table with a file per contact
// and month) shows every one of them, in the command line's order.
TEST_F(MainWindowTest, APreviewOfThousandsOfFilesShowsWhatTheCommandLineLists) {
  std::vector<test::IcqMessage> rows(3000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].UserId = std::to_string(1000 + i % 300);
    // Worked example: row i goes to contact 1000 + i % 300 and gets the two digits 1 + i / 300
    // after "2005", padded with "0" while i / 300 < 9; rows 0 to 299 give "01", rows 2700 to 2999
    // give "10", so each of the 3000 rows lands in its own contact and month.
    rows[i].Time = "2005" + std::string(i / 300 < 9 ? "0" : "") + std::to_string(1 + i / 300) +
                   "0112:00:00.000";
    rows[i].Text = "message " + std::to_string(i);
    // Warnings amidst the planned writes, some of them summed up.
    if (i % 97 == 5) rows[i].Subject.clear();
  }
  // Rows 5, 102, 199 and so on have an empty subject: 31 of them, the last being 5 + 97 * 30 =
  // 2915.
  const std::string table = test::WriteIcqMessageTable(dir.dir() + "Messages557.dbf", rows);
  const std::string target = dir.dir() + "target/";
  fs::create_directories(target);
  TfMain& w = Window();
  w.EditSourceDBF->setText(QString::fromStdString(table));
  w.EditTargetXML->setText(QString::fromStdString(target));
  // The preview only lists what would be written; the command line does the same with --dry-run
  // against the same target.
  w.CheckPreview->setChecked(true);
  RunAndWait(w.StartDBFXML1);
  const auto windowLines = WithoutTime(MemoText());
  const auto cliLines = WithoutTime(
      RunCli("convert-dbf-xml --dry-run --dbf " + Quote(table) + " --target " + Quote(target)));
  // With one planned file per row, the warnings must push the line count above 3000.
  EXPECT_GT(windowLines.size(), rows.size());
  // Same lines in the same order as the command line prints them.
  EXPECT_EQ(windowLines, cliLines);
}

TEST_F(MainWindowTest, ClosingDuringARunAsksStopsAndWaits) {
  // One contact with 60000 rows, so the run is long enough to still be going when close() is
  // tried.
  std::vector<test::IcqMessage> rows(60000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].UserId = "4321";
    rows[i].Time = "2005010112:00:00.000";
    rows[i].Text = "message " + std::to_string(i);
  }
  const std::string table = test::WriteIcqMessageTable(dir.dir() + "Messages556.dbf", rows);
  const std::string target = dir.dir() + "target/";
  fs::create_directories(target);
  TfMain& w = Window();
  w.EditSourceDBF->setText(QString::fromStdString(table));
  w.EditTargetXML->setText(QString::fromStdString(target));
  {
    // "No" keeps the window and the run going.
    test::ScriptedDialog dialog({"&No"});
    // ScriptedDialog answers the confirmation with "&No"; its scope ends before the next answer is
    // set up.
    w.StartDBFXML1->trigger();
    // close() returns false because the answer kept the window open, and exactly one question was
    // asked.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(dialog.ShownMessages().size(), 1u);
  }
  // The run may already have ended during the first exchange; only if it is still going is the Yes
  // path checked.
  if (w.RunRunning()) {
    test::ScriptedDialog dialog({"&Yes"});
    // After "&Yes", close() returns true only once the run has stopped, so RunRunning is false at
    // once.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.RunRunning());
  }
}

TEST_F(MainWindowTest, AContactListThatIsNoListIsAnErrorLineAndTheRunGoesOn) {
  // The number column of this "contact list" holds a name: the list is not used, and the run
  // names the contacts by their numbers instead of ending.
  const std::string list = dir.dir() + "bad.clb";
  // One line with a name where a number is expected, so the list fails on its first line.
  std::ofstream(list) << "abc\tJana\n";
  const std::string target = dir.dir() + "qip/";
  fs::create_directories(target);
  // No answers are scripted; the test expects no message box at all, the error going only to the
  // message list.
  test::ScriptedDialog dialog({}, "OK");
  TfMain& w = Window();
  w.EditSourceDBF->setText(QString::fromStdString(kTable));
  w.EditTargetTXT->setText(QString::fromStdString(target));
  w.EditContactList->setText(QString::fromStdString(list));
  // Accepts the user name dialog that the DBF to QIP run opens as soon as it shows.
  QTimer::singleShot(0, [] { GetStrDialog()->ButtonOK->click(); });
  RunAndWait(w.StartDBFTXT1);
  EXPECT_TRUE(dialog.ShownMessages().empty());
  // The error line carries the list's path and line '1'; what follows "to" is not checked.
  EXPECT_TRUE(w.Memo->toPlainText().contains(QString::fromStdString(
      "\tError\t'" + list + "', line '1': expected a contact number from '0' to")));
  // At least one .txt file written shows the run went on without the list.
  std::size_t written = 0;
  for (const auto& [name, content] : test::FilesBelow(target))
    if (name.ends_with(".txt")) ++written;
  EXPECT_GT(written, 0u);
  EXPECT_TRUE(w.StartDBFTXT1->isEnabled());
}

TEST_F(MainWindowTest, AnErrorLineIsColouredWithoutChangingItsText) {
  TfMain& w = Window();
  // 40000.5 is shown as "2009-07-06 12:00:00.000": the fraction .5 becomes noon, and the kind
  // becomes the second column.
  w.AddMessageLine(40000.5, mlError, "Bad Time ('x') in row '7'.");
  // The trailing CR LF is kept as one line end, so the text ends in "Done\n".
  w.AddMessageLine(40000.5, mlInformation, "Done\r\n");
  const QString text = w.Memo->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("2009-07-06 12:00:00.000\tError\tBad Time")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("Information\tDone\n")));
  // The first fragment of the first block starts the error line; its colour must differ from the
  // palette's text colour while its text stays as given.
  const QTextBlock first = w.Memo->document()->firstBlock();
  EXPECT_NE(first.begin().fragment().charFormat().foreground().color(),
            w.Memo->palette().color(QPalette::Text));
}

// "File" > "Export...": the dialog's choice runs on the worker like the runs, reports into the
// message list and writes the same files as the command line's export.
TEST_F(MainWindowTest, ExportWritesWhatTheCommandLineWrites) {
  TfMain& w = Window();
  const std::string source = kSamples + "xml/source/";
  const std::string target = dir.dir() + "archive/";
  // Fills the export dialog once it is the active modal widget; an ASSERT inside the lambda only
  // leaves the lambda.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("EditExportSource"))
        ->setText(QString::fromStdString(source));
    dialog->findChild<QLineEdit*>(QStringLiteral("EditExportTarget"))
        ->setText(QString::fromStdString(target));
    // Index 2 of the format list is checked against the command line's --format json below.
    dialog->findChild<QComboBox*>(QStringLiteral("ComboExportFormat"))->setCurrentIndex(2);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  RunAndWait(w.Export1);
  // The window keeps the last run's result; the XML sample source gives 30 added items.
  EXPECT_EQ(w.LastRunResult.AddedCount, 30U);
  const std::string shown = MemoText();
  EXPECT_NE(shown.find("Exporting"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Done"), std::string::npos) << shown;
  // The command line's printed output is ignored; only the files it writes under "cli/" are
  // compared.
  RunCli("export --source " + Quote(source) + " --target " + Quote(dir.dir() + "cli/") +
         " --format json");
  const auto files = test::FilesBelow(target);
  // Four files, equal in names and contents to the command line's export.
  EXPECT_EQ(files.size(), 4U);
  EXPECT_EQ(files, test::FilesBelow(dir.dir() + "cli/"));
}

}  // namespace
}  // namespace parlovex
