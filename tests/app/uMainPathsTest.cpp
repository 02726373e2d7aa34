// The main window's paths as a newcomer meets them: defaults written with "*" expanded, Find
// Histories on a made-up home with a Wine prefix and a mounted disk, dropped files, the look of
// a missing path, a missing target created by the run, the closing line in the status line, the
// preview and the date range fields, each against parlovex-cli.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/uFindHistories.h"
#include "app/uMain.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uMsg.h"
#include "framework/settings/uDIniFile.h"
#include "framework/widgets/uPathEdit.h"
#include "support/DbfWriter.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every sample path is built on the source tree the build passes in, so the tests read the samples
// where they lie and never copy the tree.
const std::string kSource = PARLOVEX_SOURCE_DIR;
const std::string kSamples = kSource + "/samples/";
const std::string kTable = kSamples + "ICQ/12345678/Messages12345678.dbf";

// The Wine prefix of this program: the program folders are computed once, so it is set before
// anything asks for them.
const std::string& Prefix() {
  // The lambda runs once, on the first call, and its result is kept for the rest of the process.
  // mkdtemp replaces the trailing XXXXXX with unique characters and creates that folder. The
  // trailing slash lets callers append names directly.
  static const std::string prefix = [] {
    std::string pattern = (fs::temp_directory_path() / "parlovex-prefix-XXXXXX").string();
    // mkdtemp writes the chosen name into its argument, so it needs a writable, null-terminated
    // buffer rather than the string's own data.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const std::string made = std::string(::mkdtemp(buffer.data())) + "/";
    ::setenv("WINEPREFIX", made.c_str(), 1);
    for (const char* name : {"ProgramFiles", "APPDATA", "WINDIR"}) ::unsetenv(name);
    return made;
  }();
  return prefix;
}
// Initialising this at namespace scope calls Prefix() during static initialisation, before any
// test builds a window.
const bool kPrefixSet = !Prefix().empty();

std::string ProgramFiles() {
  // The same Program Files folder the window's defaults point into, so a test can create
  // installations there.
  return Prefix() + "drive_c/Program Files/";
}

// Standard output and the standard error of parlovex-cli.
struct CliOutput {
  std::vector<std::string> Out, Err;
};

// One entry per line, without the newline. A file that cannot be opened gives an empty vector.
std::vector<std::string> LinesOf(const std::string& fileName) {
  std::ifstream in(fileName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

CliOutput RunCli(const std::string& args, const TempDir& dir) {
  // Standard output and standard error go to out.txt and err.txt in the test's folder. Each call
  // overwrites both files, so the result holds only this run's lines. --no-progress leaves the
  // progress display out, so the lines can be compared with the window's.
  const std::string command = std::string(PARLOVEX_BINARY_DIR) +
                              "/cli/parlovex-cli --no-progress " + args + " >" + dir.dir() +
                              "out.txt 2>" + dir.dir() + "err.txt";
  // Only a shell that could not start fails here. A nonzero exit of parlovex-cli is accepted,
  // because the date test expects the command line to refuse its arguments.
  EXPECT_NE(std::system(command.c_str()), -1);
  return {LinesOf(dir.dir() + "out.txt"), LinesOf(dir.dir() + "err.txt")};
}

// Single quotes make the shell pass a path with spaces, such as "Program Files", as one argument.
std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// A closing line without its time, which differs from run to run.
std::string WithoutSeconds(const std::string& line) {
  // Only a trailing ", <number> s" is removed. For example, "merge-qip: 16 messages added, 0
  // errors, 0.1 s" becomes "merge-qip: 16 messages added, 0 errors".
  return std::regex_replace(line, std::regex(", [0-9.]+ s$"), "");
}

// The lines a preview lists.
std::vector<std::string> PlannedLines(const std::vector<std::string>& lines) {
  // Keeps the lines that start with a planned action word. "create folder ..." starts with "create
  // ", so it is kept as well; time stamps and the closing line are dropped.
  std::vector<std::string> planned;
  for (const std::string& line : lines)
    if (line.starts_with("create ") || line.starts_with("update ") || line.starts_with("copy "))
      planned.push_back(line);
  return planned;
}

std::vector<std::string> SplitLines(const QString& text) {
  std::vector<std::string> lines;
  // Splits at each newline, so a memo line keeps its tab-separated time, level and text.
  std::istringstream in(text.toStdString());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps the window's events going until Done holds (at most a minute).
template <typename F>
bool WaitFor(F done) {
  // The steady clock is used so that a change of the wall clock cannot stretch or cut the minute.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Each round delivers queued events for at most 50 ms: signals from background searches and
    // runs, and the path watch timer. Done is checked again after every round.
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class MainPathsTest : public ::testing::Test {
 protected:
  // Every test starts with an empty drive_c, so no default finds anything unless the test creates
  // it. It also gets its own settings file and an empty message list.
  MainPathsTest() {
    fs::remove_all(Prefix() + "drive_c");
    StartMainIni(dir.dir() + "Parlovex.ini");
    ResetMessageList();
  }
  // The window is released while MainIni is still started, then the settings and the prefix's
  // drive_c are cleared for the next test.
  ~MainPathsTest() override {
    window.reset();
    StopMainIni();
    ResetMessageList();
    fs::remove_all(Prefix() + "drive_c");
  }
  // The window is built on first use, so a test can prepare the disk and the settings before the
  // window reads its defaults. After window.reset(), the next call builds a fresh window.
  TfMain& Window() {
    if (!window) {
      window = std::make_unique<TfMain>();
      window->show();
    }
    return *window;
  }
  // A disabled action fails the test with its tooltip, which names what is missing. The spy is
  // made before the trigger, so it also counts a run that finishes inside trigger(); otherwise the
  // test waits up to two minutes.
  void RunAndWait(QAction* action) {
    ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
    QSignalSpy finished(&Window(), &TfMain::RunFinished);
    action->trigger();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(120000));
  }

  // Declared before window, so the folder outlives the window even without the destructor's reset.
  TempDir dir;
  std::unique_ptr<TfMain> window;
};

TEST_F(MainPathsTest, DefaultsAreExpandedToTheirMatchAndNeverRelative) {
  {
    // Nothing installed: the defaults show what they look for, marked, and say so.
    TfMain& w = Window();
    // With drive_c empty nothing matches, so the field keeps the pattern with its "*".
    EXPECT_EQ(w.DefaultDBFSource, ProgramFiles() + "ICQ/2003b/Messages*.dbf");
    EXPECT_EQ(w.EditSourceDBF->text().toStdString(), w.DefaultDBFSource);
    EXPECT_TRUE(w.EditSourceDBF->Marked());
    EXPECT_EQ(w.EditSourceDBF->toolTip().toStdString(),
              "No file matches " + w.DefaultDBFSource + ".");
    // Only the start and the end are checked, because the user folder in between comes from the
    // environment.
    EXPECT_TRUE(w.DefaultTargetDir.starts_with(Prefix() + "drive_c/users/")) << w.DefaultTargetDir;
    EXPECT_TRUE(w.DefaultTargetDir.ends_with("/AppData/Roaming/ICQLite/HistoryDB/"));
    // Released so that the window built after the files below exist reads the defaults again.
    window.reset();
  }
  const std::string table = ProgramFiles() + "ICQ/2003b/Messages111.dbf";
  fs::create_directories(ProgramFiles() + "ICQ/2003b");
  fs::create_directories(ProgramFiles() + "QIP/Users/555/History");
  // An empty table is enough for the pattern to match.
  test::WriteIcqMessageTable(table, {});
  // A new settings file, so the second window starts from the defaults rather than from what the
  // first window's file holds.
  StartMainIni(dir.dir() + "Fresh.ini");
  TfMain& w = Window();
  EXPECT_EQ(w.DBFSource, table);
  EXPECT_EQ(w.EditSourceDBF->text().toStdString(), table);
  EXPECT_FALSE(w.EditSourceDBF->Marked());
  // The QIP default is expanded to the one user folder that exists, 555.
  EXPECT_EQ(w.TargetDirTXT, ProgramFiles() + "QIP/Users/555/History");
  // Every default is an absolute path, never relative to the working folder.
  for (const std::string* path : {&w.DefaultDBFSource, &w.DefaultTargetDir, &w.DefaultTargetDirTXT})
    EXPECT_TRUE(path->starts_with('/')) << *path;

  // With several matches the user picks; cancelling keeps the field.
  const std::string second = ProgramFiles() + "ICQ/2003b/Messages222.dbf";
  test::WriteIcqMessageTable(second, {});
  // ChooseAmong is replaced by a lambda that records what is offered and returns answer. An empty
  // optional stands for cancelling.
  std::vector<std::string> offered;
  std::optional<std::string> answer = second;
  w.ChooseAmong = [&](const QString&, const std::vector<std::string>& paths) {
    offered = paths;
    return answer;
  };
  w.EditSourceDBF->clear();
  w.DefaultSourceDBF1->trigger();
  // Both matches are offered, Messages111 before Messages222.
  EXPECT_EQ(offered, (std::vector<std::string>{table, second}));
  EXPECT_EQ(w.DBFSource, second);
  // With no answer, the cleared field stays empty.
  answer.reset();
  w.EditSourceDBF->clear();
  w.DefaultSourceDBF1->trigger();
  EXPECT_EQ(w.DBFSource, "");
}

TEST_F(MainPathsTest, FindHistoriesOnAHomeWithAWinePrefixAndAMountedDisk) {
  // A made-up home whose Wine prefix holds an ICQ table with its .fpt beside it.
  const std::string home = dir.dir() + "home/jana/";
  fs::create_directories(home + ".wine/drive_c/Program Files/ICQ/2003b");
  const std::string table = home + ".wine/drive_c/Program Files/ICQ/2003b/Messages12345678.dbf";
  fs::copy_file(kTable, table);
  fs::copy_file(kSamples + "ICQ/12345678/Messages12345678.fpt",
                home + ".wine/drive_c/Program Files/ICQ/2003b/Messages12345678.fpt");
  // A QIP history on a disk mounted below media, the second place the search looks.
  const std::string qip = dir.dir() + "media/jana/WINDISK/Program Files/QIP/Users/555/History/";
  fs::create_directories(qip);
  fs::copy(kSamples + "qip/source", qip);

  TfMain& w = Window();
  // The roots are limited to the made-up home and the made-up mount, so the search never walks the
  // real home.
  w.SearchRoots = HistorySearchRoots(home, {dir.dir() + "media"});
  // Offered at a first start where no default path exists.
  w.OfferFindHistories();
  ASSERT_NE(w.FindDialog, nullptr);
  TFindHistoriesDialog& find = *w.FindDialog;
  EXPECT_TRUE(find.ButtonSearch->isVisible());
  EXPECT_FALSE(find.Searching());
  EXPECT_TRUE(find.Status->text().startsWith(QStringLiteral("No chat history was found")));
  // The search runs while events keep flowing. The search button is hidden until it ends.
  find.ButtonSearch->click();
  EXPECT_FALSE(find.ButtonSearch->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !find.Searching(); }));
  // One history from each root: the ICQ table first, then the QIP folder.
  ASSERT_EQ(find.List->topLevelItemCount(), 2);
  EXPECT_TRUE(find.Status->text().startsWith(QStringLiteral("Found 2 histories in ")));
  // Column 0 holds the kind, 1 the account, 2 the size and 4 the path.
  const QTreeWidgetItem* first = find.List->topLevelItem(0);
  EXPECT_EQ(first->text(0), QStringLiteral("ICQ 2003b messages"));
  EXPECT_EQ(first->text(1), QStringLiteral("12345678"));
  EXPECT_TRUE(first->text(2).endsWith(QStringLiteral(" messages")));
  EXPECT_EQ(first->text(4).toStdString(), table);
  const QTreeWidgetItem* second = find.List->topLevelItem(1);
  EXPECT_EQ(second->text(0), QStringLiteral("QIP history"));
  EXPECT_EQ(second->text(1), QStringLiteral("555"));
  // The sample QIP source holds four contact files.
  EXPECT_TRUE(second->text(2).startsWith(QStringLiteral("4 contact files, ")));

  // A table cannot be a target; a folder fills either field.
  find.List->topLevelItem(0)->setSelected(true);
  // A table is a file, and a target must be a folder, so the target button is disabled.
  EXPECT_FALSE(find.ButtonTarget->isEnabled());
  find.ButtonSource->click();
  EXPECT_EQ(w.DBFSource, table);
  EXPECT_EQ(w.EditSourceDBF->text().toStdString(), table);
  find.List->clearSelection();
  find.List->topLevelItem(1)->setSelected(true);
  // The QIP folder fills the target field and then the source field.
  find.ButtonTarget->click();
  EXPECT_EQ(w.TargetDirTXT, qip);
  find.ButtonSource->click();
  EXPECT_EQ(w.SourceDirTXT, qip);
  // A DBF source and a TXT target are now both set, so the run that needs both is enabled.
  EXPECT_TRUE(w.StartDBFTXT1->isEnabled());
  find.ButtonClose->click();
  // Closing does not clear FindDialog at once; the window clears it once the close has been
  // handled.
  ASSERT_TRUE(WaitFor([&] { return w.FindDialog == nullptr; }));

  // A second search stopped at once ends with what it had, and says so. It walks a tree far too
  // large to be through before the click, however the machine schedules the two threads.
  w.SearchRoots = HistorySearchRoots(home, {"/usr"});
  w.FindHistories1->trigger();
  ASSERT_NE(w.FindDialog, nullptr);
  // Stopped right after the start; the dialog keeps what it found and reports the stop.
  w.FindDialog->ButtonStop->click();
  ASSERT_TRUE(WaitFor([&] { return !w.FindDialog->Searching(); }));
  EXPECT_TRUE(w.FindDialog->Status->text().contains(QStringLiteral("The search was stopped.")));
  w.FindDialog->close();
}

TEST_F(MainPathsTest, DroppedFilesAndFoldersFillTheField) {
  TfMain& w = Window();
  fs::create_directories(dir.dir() + "xml");
  // Each case pairs an edit with what is dropped on it, the text the edit must show, and the
  // setting that must follow it.
  struct Case {
    TPathEdit* Edit;
    std::string Dropped, Expected;
    std::string* Setting;
  };
  // A folder gains a trailing slash ("xml" becomes "xml/"); a file is taken as it is.
  const Case cases[] = {
      {w.EditSourceXML, dir.dir() + "xml", dir.dir() + "xml/", &w.XMLSource},
      {w.EditSourceDBF, kTable, kTable, &w.DBFSource},
  };
  for (const Case& c : cases) {
    // Each drop carries the local path and a web address. Only the local path may be used.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(c.Dropped)),
                   QUrl(QStringLiteral("https://example.org/"))});
    // The enter event must be accepted, or a real drag would never deliver the drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Edit, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Edit, &drop);
    EXPECT_EQ(c.Edit->text().toStdString(), c.Expected);
    EXPECT_EQ(*c.Setting, c.Expected);
    // The events do not take the mime data, so it is deleted after both have been sent.
    delete data;
  }
  // Web addresses are no path.
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/"))});
  // A web address alone gives an empty path.
  EXPECT_EQ(DroppedPath(&web), QString());
}

TEST_F(MainPathsTest, AMissingPathIsMarkedReadablyAndTheMarkFollowsTheDisk) {
  TfMain& w = Window();
  // A plain edit gives the palette that a marked field must keep.
  const QLineEdit plain;
  const std::string missing = dir.dir() + "later/";
  w.EditSourceXML->setText(QString::fromStdString(missing));
  EXPECT_TRUE(w.EditSourceXML->Marked());
  EXPECT_EQ(w.EditSourceXML->toolTip().toStdString(), "The folder " + missing + " does not exist.");
  // The field's own colours, not a greyed box.
  EXPECT_EQ(w.EditSourceXML->palette().color(QPalette::Base),
            plain.palette().color(QPalette::Base));
  EXPECT_EQ(w.EditSourceXML->palette().color(QPalette::Text),
            plain.palette().color(QPalette::Text));
  // The run that needs the folder is disabled and gives the field's reason as its tooltip.
  EXPECT_FALSE(w.MergeXMLXML1->isEnabled());
  EXPECT_EQ(w.MergeXMLXML1->toolTip().toStdString(), "The folder " + missing + " does not exist.");
  // A file where a folder belongs says so.
  w.EditSourceTXT->setText(QString::fromStdString(kTable));
  EXPECT_EQ(w.EditSourceTXT->toolTip().toStdString(),
            kTable + " is a file; a folder is needed here.");
  // An empty field is not marked; the runs that need it say which.
  w.EditSourceTXT->clear();
  EXPECT_FALSE(w.EditSourceTXT->Marked());
  EXPECT_EQ(w.MergeSourceQIPTXTtoTargetQIPTXT1->toolTip().toStdString(),
            "Fill in Source TXT (QIP) first.");

  fs::create_directories(missing);
  // The watch timer must be running, or the mark could never follow the disk.
  ASSERT_TRUE(w.PathWatch->isActive());
  // Once a watch round sees the new folder, the mark and the tooltip go.
  ASSERT_TRUE(WaitFor([&] { return !w.EditSourceXML->Marked(); }));
  EXPECT_EQ(w.EditSourceXML->toolTip(), QString());
}

// A missing target folder leaves the run enabled; the run creates it and says so, and the
// status line shows the command line's closing line.
TEST_F(MainPathsTest, AMissingTargetIsCreatedAndTheStatusLineIsTheClosingLine) {
  TfMain& w = Window();
  const std::string target = dir.dir() + "new/xml/";
  w.EditSourceDBF->setText(QString::fromStdString(kTable));
  w.EditTargetXML->setText(QString::fromStdString(target));
  // A missing target is marked too, but its tooltip promises the run creates it, and the run stays
  // enabled.
  EXPECT_TRUE(w.EditTargetXML->Marked());
  EXPECT_EQ(w.EditTargetXML->toolTip().toStdString(),
            "The folder " + target + " does not exist yet; a run creates it.");
  RunAndWait(w.StartDBFXML1);
  EXPECT_TRUE(fs::is_directory(target));
  const std::vector<std::string> lines = SplitLines(w.Memo->toPlainText());
  ASSERT_GE(lines.size(), 2u);
  // The memo opens with the creation notice; the line after it holds the folder itself.
  EXPECT_TRUE(lines[0].ends_with("\tCreated the target folder")) << lines[0];
  EXPECT_EQ(lines[1], target);
  EXPECT_FALSE(w.EditTargetXML->Marked());

  // The command line converts the same table into a folder of its own, and its last error-stream
  // line is the closing line the status line must match.
  const CliOutput cli = RunCli(
      "convert-dbf-xml --dbf " + Quote(kTable) + " --target " + Quote(dir.dir() + "cli/"), dir);
  ASSERT_FALSE(cli.Err.empty());
  EXPECT_EQ(WithoutSeconds(w.StatusLine->text().toStdString()), WithoutSeconds(cli.Err.back()));
  EXPECT_TRUE(w.StatusLine->text().startsWith(QStringLiteral("convert-dbf-xml: ")));

  // A second run adds nothing, and its line says so too.
  RunAndWait(w.StartDBFXML1);
  const CliOutput again = RunCli(
      "convert-dbf-xml --dbf " + Quote(kTable) + " --target " + Quote(dir.dir() + "cli/"), dir);
  EXPECT_EQ(WithoutSeconds(w.StatusLine->text().toStdString()), WithoutSeconds(again.Err.back()));
}

TEST_F(MainPathsTest, PreviewListsWhatTheCommandLinesDryRunListsAndWritesNothing) {
  TfMain& w = Window();
  const std::string target = dir.dir() + "qip/";
  fs::copy(kSamples + "qip/target", target);
  const auto before = test::FilesBelow(target);
  w.EditSourceTXT->setText(QString::fromStdString(kSamples + "qip/source/"));
  w.EditTargetTXT->setText(QString::fromStdString(target));
  w.UserName = "Me";
  // The check box and the Preview menu item follow each other both ways.
  w.CheckPreview->setChecked(true);
  EXPECT_TRUE(w.Preview1->isChecked());
  w.Preview1->setChecked(false);
  EXPECT_FALSE(w.CheckPreview->isChecked());
  w.Preview1->setChecked(true);
  RunAndWait(w.MergeSourceQIPTXTtoTargetQIPTXT1);
  // A preview leaves the target's files as they were and creates no .parlovex folder.
  EXPECT_EQ(test::FilesBelow(target), before);
  EXPECT_FALSE(fs::exists(target + ".parlovex"));
  const std::vector<std::string> planned = PlannedLines(SplitLines(w.Memo->toPlainText()));

  const CliOutput cli = RunCli("merge-qip --dry-run --source " + Quote(kSamples + "qip/source/") +
                                   " --target " + Quote(target) + " --user-name Me",
                               dir);
  // Both lists are non-empty and equal, line by line and in order.
  EXPECT_FALSE(planned.empty());
  EXPECT_EQ(planned, PlannedLines(cli.Out));
  ASSERT_FALSE(cli.Err.empty());
  EXPECT_EQ(WithoutSeconds(w.StatusLine->text().toStdString()), WithoutSeconds(cli.Err.back()));
  EXPECT_TRUE(
      w.StatusLine->text().startsWith(QStringLiteral("merge-qip (dry run, nothing written): ")));

  // A preview into a missing target names the folder and creates nothing.
  w.Memo->clear();
  const std::string missing = dir.dir() + "none/";
  w.EditTargetTXT->setText(QString::fromStdString(missing));
  RunAndWait(w.MergeSourceQIPTXTtoTargetQIPTXT1);
  EXPECT_FALSE(fs::exists(missing));
  const std::vector<std::string> lines = SplitLines(w.Memo->toPlainText());
  ASSERT_FALSE(lines.empty());
  // The missing folder comes first in the plan, as the command line's dry run also lists it first.
  EXPECT_EQ(lines[0], "create folder " + missing);
  const CliOutput cliMissing =
      RunCli("merge-qip --dry-run --source " + Quote(kSamples + "qip/source/") + " --target " +
                 Quote(missing) + " --user-name Me",
             dir);
  ASSERT_FALSE(cliMissing.Out.empty());
  EXPECT_EQ(cliMissing.Out[0], lines[0]);
  EXPECT_EQ(PlannedLines(lines), PlannedLines(cliMissing.Out));
}

// The date range fields give every run the range "--after" and "--before" give the command line:
// the same files and the same closing line, left-out count included.
TEST_F(MainPathsTest, TheDateRangeFieldsLimitTheRunsAsTheCommandLineOptionsDo) {
  TfMain& w = Window();
  const std::string xmlTarget = dir.dir() + "xml/";
  const std::string qipTarget = dir.dir() + "qip/";
  const std::string cliTarget = dir.dir() + "cli/";
  fs::copy(kSamples + "qip/target", qipTarget);
  fs::create_directories(cliTarget);
  fs::copy(kSamples + "qip/target", cliTarget + "qip/");
  w.EditSourceDBF->setText(QString::fromStdString(kTable));
  w.EditTargetXML->setText(QString::fromStdString(xmlTarget));
  w.EditSourceTXT->setText(QString::fromStdString(kSamples + "qip/source/"));
  w.EditTargetTXT->setText(QString::fromStdString(qipTarget));
  w.UserName = "Me";
  // The spaces around the date are trimmed; the command line gets the same bound without them.
  w.EditAfter->setText(QStringLiteral(" 2003-02-01 "));
  w.EditBefore->setText(QStringLiteral("2003-06-01T12:30"));
  const std::string range = " --after 2003-02-01 --before 2003-06-01T12:30";
  struct Case {
    QAction* Action;
    std::string Target, Args;
  };
  const Case cases[] = {{w.StartDBFXML1, xmlTarget, "convert-dbf-xml --dbf " + Quote(kTable)},
                        {w.MergeSourceQIPTXTtoTargetQIPTXT1, qipTarget,
                         "merge-qip --user-name Me --source " + Quote(kSamples + "qip/source/")}};
  for (const Case& c : cases) {
    RunAndWait(c.Action);
    // For "/tmp/x/xml/", parent_path() gives "/tmp/x/xml" and filename() gives "xml", so the
    // command line writes to cli/xml. For qip it writes to cli/qip, which holds the same copy of
    // the sample target as qipTarget.
    const std::string cliSide = cliTarget + fs::path(c.Target).parent_path().filename().string();
    const CliOutput cli = RunCli(c.Args + " --target " + Quote(cliSide) + range, dir);
    ASSERT_FALSE(cli.Err.empty());
    // The range leaves messages out in both runs, so the closing line must report the count left
    // out.
    EXPECT_NE(cli.Err.back().find("left out"), std::string::npos) << cli.Err.back();
    EXPECT_EQ(WithoutSeconds(w.StatusLine->text().toStdString()), WithoutSeconds(cli.Err.back()));
    EXPECT_FALSE(test::FilesBelow(c.Target).empty());
    // Both sides write the same set of files.
    EXPECT_EQ(test::FilesBelow(c.Target), test::FilesBelow(cliSide));
  }
  // "File" > "Export..." keeps to the range as well.
  const std::string archive = dir.dir() + "archive/";
  // The timer fires inside the export dialog's modal loop and fills the dialog by its object
  // names. Index 2 must be the format that matches --format json below, because the files are
  // compared.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("EditExportSource"))
        ->setText(QString::fromStdString(kSamples + "qip/source/"));
    dialog->findChild<QLineEdit*>(QStringLiteral("EditExportTarget"))
        ->setText(QString::fromStdString(archive));
    dialog->findChild<QComboBox*>(QStringLiteral("ComboExportFormat"))->setCurrentIndex(2);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  // The modal dialog opens inside the trigger; the timer above accepts it.
  RunAndWait(w.Export1);
  const CliOutput cliExport =
      RunCli("export --format json --source " + Quote(kSamples + "qip/source/") + " --target " +
                 Quote(cliTarget + "archive/") + range,
             dir);
  ASSERT_FALSE(cliExport.Err.empty());
  EXPECT_NE(cliExport.Err.back().find("left out"), std::string::npos) << cliExport.Err.back();
  EXPECT_EQ(WithoutSeconds(w.StatusLine->text().toStdString()),
            WithoutSeconds(cliExport.Err.back()));
  EXPECT_FALSE(test::FilesBelow(archive).empty());
  EXPECT_EQ(test::FilesBelow(archive), test::FilesBelow(cliTarget + "archive/"));

  // The fields are the next run's, not settings kept for the next start.
  w.close();
  window.reset();
  MainIni->RW(true);
  std::ifstream in(dir.dir() + "Parlovex.ini");
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(stored.str().find("2003-02-01"), std::string::npos) << stored.str();
  // A new window starts with both range fields empty.
  EXPECT_TRUE(Window().EditAfter->text().isEmpty());
  EXPECT_TRUE(Window().EditBefore->text().isEmpty());
}

// An unreadable bound is the command line's error line, and no run starts: nothing is written.
TEST_F(MainPathsTest, AnUnreadableDateStartsNoRun) {
  TfMain& w = Window();
  const std::string target = dir.dir() + "xml/";
  w.EditSourceDBF->setText(QString::fromStdString(kTable));
  w.EditTargetXML->setText(QString::fromStdString(target));
  struct Case {
    const char *After, *Before;
  };
  // Three cases that must be refused: 30 February, a month without its leading zero, and an after
  // bound later than the before bound.
  for (const Case c :
       {Case{"2003-02-30", ""}, Case{"", "2003-1-1"}, Case{"2004-01-01", "2003-01-01"}}) {
    w.Memo->clear();
    w.EditAfter->setText(QString::fromUtf8(c.After));
    w.EditBefore->setText(QString::fromUtf8(c.Before));
    QSignalSpy finished(&w, &TfMain::RunFinished);
    w.StartDBFXML1->trigger();
    QApplication::processEvents();
    // No run starts: RunFinished is never sent and the target folder is not created.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(fs::exists(target));
    const std::vector<std::string> lines = SplitLines(w.Memo->toPlainText());
    ASSERT_EQ(lines.size(), 1u) << w.Memo->toPlainText().toStdString();
    // The text after the last tab is the message without its time and level.
    const auto tab = lines[0].rfind('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string shown = lines[0].substr(tab + 1);
    std::string args = "convert-dbf-xml --dbf " + Quote(kTable) + " --target " + Quote(target);
    if (*c.After) args += std::string(" --after ") + c.After;
    if (*c.Before) args += std::string(" --before ") + c.Before;
    const CliOutput cli = RunCli(args, dir);
    EXPECT_FALSE(fs::exists(target));
    ASSERT_FALSE(cli.Err.empty());
    EXPECT_FALSE(shown.empty());
    // The window's message must appear in the command line's first error line for the same
    // arguments.
    EXPECT_NE(cli.Err[0].find(shown), std::string::npos) << cli.Err[0] << " / " << shown;
  }
  // The fields sit in the window, whole.
  w.resize(600, 500);
  QApplication::processEvents();
  for (QLineEdit* edit : {w.EditAfter, w.EditBefore}) {
    EXPECT_TRUE(edit->isVisible());
    EXPECT_GE(edit->width(),
              edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00T00:00:00")));
    EXPECT_LE(edit->mapTo(w.centralWidget(), QPoint(edit->width(), 0)).x(),
              w.centralWidget()->width() - 8);
  }
}

}  // namespace
}  // namespace parlovex
