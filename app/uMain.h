// The main window: six path fields, the message list and the menus that start the four runs.
// A run executes on a worker thread; the window shows its progress and can stop it.
#pragma once

#include <QPointer>
#include <QSize>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/uExportDialog.h"
#include "app/uProgramOptions.h"
#include "framework/widgets/uDForm.h"
#include "framework/widgets/uPathEdit.h"
#include "history/readers/uHistoryFinder.h"
#include "history/runs/uRunRequest.h"
#include "history/runs/uRuns.h"

class QAction;
class QCheckBox;
class QTimer;
class QLineEdit;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTextCursor;

namespace parlovex {

class TFindHistoriesDialog;

class TfMain : public TDFormOf<QMainWindow> {
  Q_OBJECT
 public:
  explicit TfMain(QWidget* parent = nullptr);
  ~TfMain() override;

  // The path settings (keys of the section "Options"), as typed or chosen.
  std::string DBFSource, XMLSource, TargetDir, SourceDirTXT, TargetDirTXT, ContactList, UserName;
  // The code page of ANSI text and the QIP encoding the next run uses (also in "Options").
  TProgramSettings ProgramSettings;
  // The defaults, built when the window is created. A default written with "*" stands for the
  // newest path it matches (kept as written when it matches none); the Default commands let the
  // user pick when it matches several.
  std::string DefaultDBFSource, DefaultTargetDir, DefaultSourceDirTXT, DefaultTargetDirTXT;
  std::string DefaultDBFSourcePattern, DefaultTargetDirTXTPattern;

  void RWPaths(bool save);
  void ShowPaths();
  void UpdateCommands();
  void RefreshPaths();

  // Appends a run message line (time TAB level TAB text); Error lines are coloured.
  void AddMessageLine(TDateTime time, TMessageLevel level, const std::string& line);
  // The same for a run message as the run reported it: a message of the catalogue is translated
  // as a whole, its arguments put back where the translation places them.
  void AddMessageLine(const TRunMessage& message);
  // Appends a line as it is (a preview's planned write).
  void AddPlainLine(const QString& line);
  // The lines added between BeginLines and EndLines go into the list as one edit, laid out and
  // scrolled to once at EndLines (a run's burst of lines); the pairs may nest.
  void BeginLines();
  void EndLines();
  bool RunRunning() const { return FRunning; }
  // Asks a running run to stop (the Stop button and Esc).
  void RequestStop();
  // Waits until the running run has ended, keeping the window's events going.
  void WaitForRun();

  QPlainTextEdit* Memo = nullptr;
  QLabel* Label1 = nullptr;
  TPathEdit *EditSourceDBF = nullptr, *EditSourceXML = nullptr, *EditTargetXML = nullptr,
            *EditSourceTXT = nullptr, *EditTargetTXT = nullptr, *EditContactList = nullptr;
  QMenu *File1 = nullptr, *Run1 = nullptr, *Options1 = nullptr, *Help1 = nullptr;
  QAction *DefaultSourceDBF1 = nullptr, *SourceDBF1 = nullptr, *SourceXML1 = nullptr,
          *DefaultTargetXML1 = nullptr, *TargetXML1 = nullptr, *DefaultSourceTXT1 = nullptr,
          *SourceTXTQIP1 = nullptr, *DefaultTargetTXT1 = nullptr, *argetTXTQIP1 = nullptr,
          *DefaultContactList1 = nullptr, *ContactList1 = nullptr;
  QAction* ProgramOptions1 = nullptr;
  QAction *StartDBFXML1 = nullptr, *StartDBFTXT1 = nullptr, *MergeXMLXML1 = nullptr,
          *MergeSourceQIPTXTtoTargetQIPTXT1 = nullptr;
  // The runs between XML history and QIP text (their Tag holds the run kind).
  QAction *ConvertXMLToQIP1 = nullptr, *ConvertQIPToXML1 = nullptr;
  // "Undo Last Run...": takes back the last run started here, in LastRunTarget.
  QAction* UndoLastRun1 = nullptr;
  std::string LastRunTarget;
  // What the last run started here did (empty while it goes and when it ended by an exception).
  TRunResult LastRunResult;
  QProgressBar* ProgressBar = nullptr;
  QLabel* ProgressLabel = nullptr;
  QPushButton* ButtonStop = nullptr;

  // ---- Finding histories, path looks, preview and the closing line ----
  // "Find Histories..." (File menu) and its dialog while it is open.
  QAction* FindHistories1 = nullptr;
  QPointer<TFindHistoriesDialog> FindDialog;
  // Where Find Histories looks; empty = HistorySearchRoots of the home folder.
  std::vector<std::string> SearchRoots;
  // Picks one of several paths a default matches (Caption names the field); nothing = cancelled.
  std::function<std::optional<std::string>(const QString& Caption,
                                           const std::vector<std::string>& Paths)>
      ChooseAmong;
  // Checks the path fields again now and then, so that their look follows the disk.
  QTimer* PathWatch = nullptr;
  // "Preview" (Run menu) and its check box: the runs list what they would write, and write
  // nothing.
  QAction* Preview1 = nullptr;
  QCheckBox* CheckPreview = nullptr;
  // The optional date range of every run and the export ("--after", "--before").
  QLineEdit* EditAfter = nullptr;
  QLineEdit* EditBefore = nullptr;
  // The closing line of the last run, as the command line prints it.
  QLabel* StatusLine = nullptr;
  void FindHistories1Click();
  // On a first start: when no default path exists, offers to search for the histories.
  void OfferFindHistories();
  // Fills the field a find belongs to.
  void UseFound(const TFoundHistory& found, bool asTarget);

  // Handlers.
  void StartDBFXML1Click(QAction* sender);
  void MergeSourceQIPTXTtoTargetQIPTXT1Click();
  void UndoLastRun1Click();
  void SourceDBF1Click();
  void ContactList1Click();
  void SourceXML1Click();
  void TargetXML1Click();
  void SourceTXTQIP1Click();
  void argetTXTQIP1Click();
  void DefaultSourceDBF1Click();
  void DefaultTargetXML1Click();
  void DefaultSourceTXT1Click();
  void DefaultTargetTXT1Click();
  void DefaultContactList1Click();
  void ProgramOptions1Click();

  // "File" > "Export...": a readable archive of a history, chosen in the export dialog (filled
  // with the last choice of the session) and run on the worker thread like the runs.
  QAction* Export1 = nullptr;
  TExportChoice LastExport;
  void Export1Click();

 signals:
  // A run has ended (also when it ended by an exception).
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void SetPathLook(TPathEdit* edit, const QString& problem);
  void ChooseFile(std::string& setting, const QList<struct TFileFilter>& filters, int index);
  void ChooseFolder(std::string& setting, const char* prompt);
  // Starts the run on the worker thread with the program settings and a journal in its target
  // folder; the window stays responsive meanwhile. Command is what the journal calls the run.
  // Run, when given, is what executes instead of the run of request's kind (the export); it
  // keeps no journal and is no run to undo.
  void StartRun(TRunRequest request, const QString& command,
                std::function<TRunResult(const TRunContext&)> run = {});
  void OnRunEnded(const TRunResult& result, const QString& failure);
  // Opens Find Histories, searching at once or (Start false) offering the search first.
  void OpenFindHistories(bool start);
  void SetRunning(bool running);
  // Runs a menu handler, showing and logging an exception that leaves it.
  void Guarded(const std::function<void()>& handler);

  // The lines of the message list as they came, so that a new language shows them again.
  struct TMemoLine {
    bool Plain = false;  // a preview's planned write, shown as it is
    TDateTime Time = 0;
    TMessageLevel Level = mlNone;
    std::string Line;
    // A run message of the catalogue: its text and arguments (Line is them filled in).
    bool ById = false;
    bool Quoted = true;
    std::string Text;
    std::vector<std::string> Args;
  };
  void ShowMemoLine(const TMemoLine& line);
  std::vector<TMemoLine> FMemoLines;
  // Between BeginLines and EndLines: how deep, and the cursor at the list's end that adds them.
  int FLineBatch = 0;
  std::unique_ptr<QTextCursor> FBatchCursor;

  std::unique_ptr<class TRunController> FRuns;
  bool FRunning = false;
  // The run going: its command line name, its start and the levels of what it reported.
  std::string FRunCommand;
  bool FRunPreview = false;
  std::chrono::steady_clock::time_point FRunStart;
  std::uint32_t FRunWarnings = 0, FRunErrors = 0;
};

// The smallest size the window opens with on a first start, when the screen has room.
inline constexpr QSize kFirstStartMinimum{720, 480};
// The size of the window on a first start (no placement stored yet): two thirds of the primary
// screen's free area, at least kFirstStartMinimum, at most the area. It opens centred there.
QSize FirstStartSize();

// "Your User Name" before the table is converted to QIP text; false when cancelled.
bool AskUserName(std::string& userName);

}  // namespace parlovex
