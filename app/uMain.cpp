// The main window: path settings with their defaults, browse and default commands, the enabling
// of the run commands, the message list, and the runs on a worker thread.
#include "app/uMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/uRunController.h"
#include "framework/controls/uQtText.h"
#include "framework/core/uFiles.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/dialogs/uFileDialogs.h"
#include "framework/dialogs/uGetStr.h"
#include "framework/dialogs/uSound.h"
#include "framework/platform/uFileSystem.h"
#include "framework/platform/uSystem.h"
#include "framework/platform/uWineFolders.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "history/readers/uContacts.h"
#include "history/runs/uRunInputs.h"
#include "history/runs/uUndo.h"

namespace parlovex {

namespace {

// A setting made usable for the runs: resolved, and a folder ending with "/".
std::string ResolvedFolder(const std::string& setting) {
  std::string dir = ResolvePath(setting);
  AddTrailingBackslash(dir);
  return dir;
}

bool IsFile(const std::string& setting) {
  return !setting.empty() && FileExists(ResolvePath(setting));
}

bool IsFolder(const std::string& setting) {
  return !setting.empty() && FolderExists(ResolvePath(setting));
}

// The short form of a chosen file: relative below the program folder, else the full name.
// (Names are never shortened to "%HOME%/...": nobody on Linux reads paths that way.)
std::string ShortFileName(const std::string& fileName) {
  const std::string& exeDir = ExeDir();
  if (fileName.size() > exeDir.size() &&
      QString::compare(ToQString(fileName.substr(0, exeDir.size())), ToQString(exeDir),
                       Qt::CaseInsensitive) == 0)
    return fileName.substr(exeDir.size());
  return fileName;
}

// What a path field shows: a setting written with "%NAME%" variables (by older versions) shows
// as the path it stands for.
std::string ShownPath(const std::string& setting) {
  return setting.find('%') == std::string::npos ? setting : ResolvePath(setting);
}

}  // namespace

QSize FirstStartSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // Two thirds of the screen, so that a whole path and a message line fit, but never less
  // than a path field needs on a small screen, nor more than the screen.
  return {std::min(area.width(), std::max(area.width() * 2 / 3, kFirstStartMinimum.width())),
          std::min(area.height(), std::max(area.height() * 2 / 3, kFirstStartMinimum.height()))};
}

bool AskUserName(std::string& userName) {
  return GetStr("Your User Name", userName, DefaultUserName(EnvironmentValue));
}

TfMain::TfMain(QWidget* parent) : TDFormOf<QMainWindow>(parent) {
  setObjectName(QStringLiteral("fMain"));
  setWindowTitle(QStringLiteral("Parlovex"));
  setMinimumSize(192, 192);
  resize(FirstStartSize());
  CreateControls();
  CreateMenus();
  // FormCreate: the defaults, the settings, then the fields.
  DefaultDBFSource = ProgramFilesDir() + "ICQ/2003b/Messages*.dbf";
  DefaultTargetDir = ShellAppDataFolder() + "ICQLite/HistoryDB/";
  DefaultTargetDirTXT = ProgramFilesDir() + "QIP/Users/*/History";
  DefaultSourceDirTXT.clear();
  StorePlacement();
  RWPaths(false);
  RefreshPaths();
}

TfMain::~TfMain() {
  FRuns.reset();
  SetRunMessageSink({});
}

void TfMain::CreateControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(3);
  auto addEdit = [&](const char* name, const char* label, std::string* setting) {
    auto* edit = new QLineEdit(central);
    edit->setObjectName(QString::fromUtf8(name));
    auto* caption = new QLabel(QString::fromUtf8(label), central);
    caption->setBuddy(edit);
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    connect(edit, &QLineEdit::textChanged, this, [this, setting](const QString& text) {
      *setting = text.toStdString();
      UpdateCommands();
    });
    return edit;
  };
  EditSourceDBF = addEdit("EditSourceDBF", "Source DBF (ICQ 2003b)", &DBFSource);
  EditSourceXML = addEdit("EditSourceXML", "Source XML (ICQ 5 - 6.1)", &XMLSource);
  EditTargetXML = addEdit("EditTargetXML", "Target XML (ICQ 5 - 6.1)", &TargetDir);
  EditSourceTXT = addEdit("EditSourceTXT", "Source TXT (QIP)", &SourceDirTXT);
  EditTargetTXT = addEdit("EditTargetTXT", "Target TXT (QIP)", &TargetDirTXT);
  EditContactList = addEdit("EditContactList", "Contact List", &ContactList);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  Label1 = new QLabel(QStringLiteral("Messages"), central);
  Label1->setObjectName(QStringLiteral("Label1"));
  layout->addWidget(Label1);
  Memo = new QPlainTextEdit(central);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette memoPalette = Memo->palette();
  memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
  Memo->setPalette(memoPalette);
  Label1->setBuddy(Memo);
  layout->addWidget(Memo, 1);

  auto* progressRow = new QHBoxLayout;
  ProgressLabel = new QLabel(central);
  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  ProgressBar = new QProgressBar(central);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  ButtonStop = new QPushButton(QStringLiteral("Stop"), central);
  ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
  connect(ButtonStop, &QPushButton::clicked, this, &TfMain::RequestStop);
  progressRow->addWidget(ProgressLabel, 2);
  progressRow->addWidget(ProgressBar, 1);
  progressRow->addWidget(ButtonStop);
  layout->addLayout(progressRow);
  for (QWidget* w : {static_cast<QWidget*>(ProgressLabel), static_cast<QWidget*>(ProgressBar),
                     static_cast<QWidget*>(ButtonStop)})
    w->setVisible(false);
  setCentralWidget(central);
}

void TfMain::CreateMenus() {
  auto item = [this](QMenu* menu, const char* name, const char* caption, auto handler) {
    auto* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return action;
  };
  File1 = menuBar()->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  DefaultSourceDBF1 =
      item(File1, "DefaultSourceDBF1", "Default Source DBF", &TfMain::DefaultSourceDBF1Click);
  SourceDBF1 = item(File1, "SourceDBF1", "Source DBF (ICQ 2003b)...", &TfMain::SourceDBF1Click);
  File1->addSeparator();
  SourceXML1 = item(File1, "SourceXML1", "Source XML (ICQ 5 - 6.1)...", &TfMain::SourceXML1Click);
  File1->addSeparator();
  DefaultTargetXML1 =
      item(File1, "DefaultTargetXML1", "Default Target XML", &TfMain::DefaultTargetXML1Click);
  TargetXML1 = item(File1, "TargetXML1", "Target XML (ICQ 5 - 6.1)...", &TfMain::TargetXML1Click);
  DefaultSourceTXT1 =
      item(File1, "DefaultSourceTXT1", "Default Source TXT", &TfMain::DefaultSourceTXT1Click);
  SourceTXTQIP1 = item(File1, "SourceTXTQIP1", "Source TXT (QIP)...", &TfMain::SourceTXTQIP1Click);
  DefaultTargetTXT1 =
      item(File1, "DefaultTargetTXT1", "Default Target TXT", &TfMain::DefaultTargetTXT1Click);
  argetTXTQIP1 = item(File1, "argetTXTQIP1", "Target TXT (QIP)...", &TfMain::argetTXTQIP1Click);
  DefaultContactList1 =
      item(File1, "DefaultContactList1", "Default Contact List", &TfMain::DefaultContactList1Click);
  ContactList1 = item(File1, "ContactList1", "Contact List...", &TfMain::ContactList1Click);
  File1->addSeparator();
  Export1 = item(File1, "Export1", "Export...", &TfMain::Export1Click);

  Run1 = menuBar()->addMenu(QStringLiteral("&Run"));
  Run1->setObjectName(QStringLiteral("Run1"));
  auto runItem = [this](const char* name, const char* caption, TRunKind kind) {
    auto* action = Run1->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    action->setProperty("Tag", static_cast<int>(kind));
    connect(action, &QAction::triggered, this,
            [this, action] { Guarded([this, action] { StartDBFXML1Click(action); }); });
    return action;
  };
  StartDBFXML1 = runItem("StartDBFXML1", "Convert Source DBF to Target XML", rkConvertTableToXml);
  StartDBFTXT1 = runItem("StartDBFTXT1", "Convert Source DBF to QIP TXT", rkConvertTableToQip);
  MergeXMLXML1 = runItem("MergeXMLXML1", "Merge Source XML to Target XML", rkMergeXml);
  MergeSourceQIPTXTtoTargetQIPTXT1 =
      Run1->addAction(QStringLiteral("Merge Source QIP TXT to Target QIP TXT"));
  MergeSourceQIPTXTtoTargetQIPTXT1->setObjectName(
      QStringLiteral("MergeSourceQIPTXTtoTargetQIPTXT1"));
  connect(MergeSourceQIPTXTtoTargetQIPTXT1, &QAction::triggered, this,
          [this] { Guarded([this] { MergeSourceQIPTXTtoTargetQIPTXT1Click(); }); });
  // Between the two formats, on the paths the window has: the XML source into the QIP target
  // and the QIP source into the XML target.
  ConvertXMLToQIP1 =
      runItem("ConvertXMLToQIP1", "Convert Source XML to QIP TXT", rkConvertXmlToQip);
  ConvertQIPToXML1 =
      runItem("ConvertQIPToXML1", "Convert Source QIP TXT to Target XML", rkConvertQipToXml);
  Run1->addSeparator();
  UndoLastRun1 = item(Run1, "UndoLastRun1", "Undo Last Run...", &TfMain::UndoLastRun1Click);

  Options1 = menuBar()->addMenu(QStringLiteral("&Options"));
  Options1->setObjectName(QStringLiteral("Options1"));
  ProgramOptions1 = Options1->addAction(QStringLiteral("Program Options..."));
  ProgramOptions1->setObjectName(QStringLiteral("ProgramOptions1"));
  connect(ProgramOptions1, &QAction::triggered, this,
          [this] { Guarded([this] { ProgramOptions1Click(); }); });
  Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
}

void TfMain::RWPaths(bool save) {
  if (!MainIni) return;
  TDIniFile& ini = *MainIni;
  // The placement is read when the window registers it at creation; closing writes it with the
  // paths.
  if (save) RWPlacement(true);
  const auto settings = PathSettings({DefaultDBFSource, DefaultTargetDir, DefaultSourceDirTXT,
                                      DefaultTargetDirTXT, DefaultUserName(EnvironmentValue)});
  std::string* const paths[kPathSettingCount] = {
      &DBFSource, &XMLSource, &TargetDir, &SourceDirTXT, &TargetDirTXT, &ContactList, &UserName};
  for (std::size_t i = 0; i < kPathSettingCount; ++i) settings[i].RW(ini, *paths[i], save);
  RWProgramSettings(ini, ProgramSettings, save);
}

void TfMain::ShowPaths() {
  // Copies first: setting an edit's text passes through its change handler, which stores it.
  const std::string values[] = {DBFSource,    XMLSource,    TargetDir,
                                SourceDirTXT, TargetDirTXT, ContactList};
  QLineEdit* edits[] = {EditSourceDBF, EditSourceXML, EditTargetXML,
                        EditSourceTXT, EditTargetTXT, EditContactList};
  for (int i = 0; i < 6; ++i) {
    edits[i]->setText(ToQString(ShownPath(values[i])));
    edits[i]->setCursorPosition(0);
  }
  DBFSource = ShownPath(values[0]);
  XMLSource = ShownPath(values[1]);
  TargetDir = ShownPath(values[2]);
  SourceDirTXT = ShownPath(values[3]);
  TargetDirTXT = ShownPath(values[4]);
  ContactList = ShownPath(values[5]);
}

void TfMain::SetPathLook(QLineEdit* edit, bool exists) {
  SetGreyedLook(edit, !exists);
  edit->setProperty("PathExists", exists);
}

void TfMain::UpdateCommands() {
  const bool dbf = IsFile(DBFSource), xml = IsFolder(XMLSource), target = IsFolder(TargetDir),
             txt = IsFolder(SourceDirTXT), targetTxt = IsFolder(TargetDirTXT);
  const bool idle = !RunRunning();
  StartDBFXML1->setEnabled(idle && dbf && target);
  MergeXMLXML1->setEnabled(idle && xml && target);
  StartDBFTXT1->setEnabled(idle && dbf && targetTxt);
  MergeSourceQIPTXTtoTargetQIPTXT1->setEnabled(idle && txt && targetTxt);
  ConvertXMLToQIP1->setEnabled(idle && xml && targetTxt);
  ConvertQIPToXML1->setEnabled(idle && txt && target);
  UndoLastRun1->setEnabled(idle && !LastRunTarget.empty());
  SetPathLook(EditSourceDBF, dbf);
  SetPathLook(EditSourceXML, xml);
  SetPathLook(EditTargetXML, target);
  SetPathLook(EditSourceTXT, txt);
  SetPathLook(EditTargetTXT, targetTxt);
  SetPathLook(EditContactList, IsFile(ContactList));
}

void TfMain::RefreshPaths() {
  ShowPaths();
  UpdateCommands();
}

void TfMain::AddMessageLine(TDateTime time, TMessageLevel level, const std::string& line) {
  // The run's lines arrive with their file names filled in. The English language file only
  // mends phrases ("readed" -> "read"), safe to apply to a whole line; another language's
  // words could also stand in a file name, so those lines stay as the run wrote them.
  const bool readableEnglish = Dictionary && Dictionary->LanguageActive() &&
                               Dictionary->LanguageName(Dictionary->LanguageIndex()) == "English";
  QString text =
      ToQString(RunMessageLine(time, level, readableEnglish ? TranslateMessage(line) : line));
  text.remove(QLatin1Char('\r'));
  QTextCursor cursor(Memo->document());
  cursor.movePosition(QTextCursor::End);
  if (!Memo->document()->isEmpty()) cursor.insertBlock();
  QTextCharFormat format;
  if (level >= mlError)
    format.setForeground(QColor(0xC0, 0x00, 0x00));
  else if (level == mlWarning)
    format.setForeground(QColor(0x90, 0x50, 0x00));
  cursor.setCharFormat(format);
  cursor.insertText(text);
  Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
}

// ---- Browse and default commands -------------------------------------------------------------

void TfMain::ChooseFile(std::string& setting, const QList<TFileFilter>& filters, int index) {
  std::string folder = ResolvePath(setting);
  std::string fileName;
  if (const auto slash = folder.rfind('/'); slash != std::string::npos) {
    fileName = folder.substr(slash + 1);
    folder.erase(slash + 1);
  }
  while (!FolderExists(folder)) {
    const std::string parent = ParentFolder(folder);
    if (parent == folder) break;
    folder = parent;
  }
  const auto chosen =
      OpenFileDialog(this, {}, ToQString(folder), ToQString(fileName), filters, index);
  if (!chosen) return;
  setting = ShortFileName(chosen->toStdString());
  RefreshPaths();
}

void TfMain::ChooseFolder(std::string& setting, const char* prompt) {
  QString start;
  if (!setting.empty()) {
    std::string folder = ResolvedFolder(setting);
    while (!FolderExists(folder)) {
      const std::string parent = ParentFolder(folder);
      if (parent == folder) break;
      folder = parent;
    }
    start = ToQString(folder);
  }
  const QString caption = Translated(std::string("Select ") + prompt);
  const auto chosen = FolderDialog(this, caption, start);
  if (!chosen) return;
  setting = chosen->toStdString();
  AddTrailingBackslash(setting);
  RefreshPaths();
}

void TfMain::SourceDBF1Click() {
  ChooseFile(DBFSource,
             {{QStringLiteral("ICQ 2003b Messages"), {QStringLiteral("Messages*.dbf")}},
              {QStringLiteral("Database file"), {QStringLiteral("dbf")}},
              {QStringLiteral("All Files"), {QStringLiteral("*")}}},
             1);
}

void TfMain::ContactList1Click() {
  ChooseFile(ContactList,
             {{QStringLiteral("ICQ 2003b Contact List"), {QStringLiteral("clb")}},
              {QStringLiteral("QIP Contact List"), {QStringLiteral("cl")}},
              {QStringLiteral("Contact List"), {QStringLiteral("clb"), QStringLiteral("cl")}},
              {QStringLiteral("All Files"), {QStringLiteral("*")}}},
             3);
}

void TfMain::SourceXML1Click() {
  ChooseFolder(XMLSource, "that contains XML source files");
}
void TfMain::TargetXML1Click() {
  ChooseFolder(TargetDir, "where XML files will be saved");
}
void TfMain::SourceTXTQIP1Click() {
  ChooseFolder(SourceDirTXT, "that contains TXT source files");
}
void TfMain::argetTXTQIP1Click() {
  ChooseFolder(TargetDirTXT, "where TXT files will be saved");
}

void TfMain::DefaultSourceDBF1Click() {
  DBFSource = DefaultDBFSource;
  RefreshPaths();
}
void TfMain::DefaultTargetXML1Click() {
  TargetDir = DefaultTargetDir;
  RefreshPaths();
}
void TfMain::DefaultSourceTXT1Click() {
  SourceDirTXT = DefaultSourceDirTXT;
  RefreshPaths();
}
void TfMain::DefaultTargetTXT1Click() {
  TargetDirTXT = DefaultTargetDirTXT;
  RefreshPaths();
}
void TfMain::DefaultContactList1Click() {
  const std::string table = ResolvePath(DBFSource);
  ContactList = FindDefaultContactList(table, FileNameNumber(table), ContactList);
  RefreshPaths();
}

void TfMain::ProgramOptions1Click() {
  ShowProgramOptions(ProgramSettings, this);
  // Stored at once, so that a crash later in the session does not lose what was applied.
  if (MainIni) RWProgramSettings(*MainIni, ProgramSettings, true);
}

// ---- Runs ----------------------------------------------------------------------------------

void TfMain::StartDBFXML1Click(QAction* sender) {
  if (RunRunning()) return;
  TRunRequest request;
  request.Kind = sender != nullptr ? static_cast<TRunKind>(sender->property("Tag").toInt())
                                   : rkConvertTableToXml;
  if ((request.Kind == rkConvertTableToQip || request.Kind == rkConvertXmlToQip) &&
      !AskUserName(UserName))
    return;
  if (ReadsXml(request.Kind))
    request.Source = ResolvedFolder(XMLSource);
  else if (request.Kind == rkConvertQipToXml)
    request.Source = ResolvedFolder(SourceDirTXT);
  else
    request.Source = ResolvePath(DBFSource);
  if (request.Kind == rkConvertQipToXml) {
    // The account the QIP folder belongs to, else the owner of the table the window has; with
    // neither the run says that it has no account number to write below.
    request.OwnerNumber = AccountNumberInPath(request.Source);
    if (request.OwnerNumber.empty()) request.OwnerNumber = FileNameNumber(DBFSource);
  }
  request.Target = ResolvedFolder(WritesQip(request.Kind) ? TargetDirTXT : TargetDir);
  if (!ContactList.empty()) request.ContactList = ResolvePath(ContactList);
  request.UserName = UserName;
  StartRun(std::move(request), sender != nullptr ? sender->text() : QString());
}

void TfMain::MergeSourceQIPTXTtoTargetQIPTXT1Click() {
  if (RunRunning()) return;
  TRunRequest request;
  request.Kind = rkMergeQip;
  request.Source = ResolvedFolder(SourceDirTXT);
  request.Target = ResolvedFolder(TargetDirTXT);
  if (!ContactList.empty()) request.ContactList = ResolvePath(ContactList);
  request.UserName = UserName;
  StartRun(std::move(request), MergeSourceQIPTXTtoTargetQIPTXT1->text());
}

void TfMain::Export1Click() {
  if (RunRunning()) return;
  TExportChoice initial = LastExport;
  if (initial.Source.empty()) initial.Source = ResolvePath(DBFSource);
  const std::optional<TExportChoice> choice = AskExport(this, initial);
  if (!choice) return;
  LastExport = *choice;
  TRunRequest request;
  request.Source = choice->Source;
  request.Target = choice->Target;
  TExportOptions options;
  options.Source = choice->Source;
  options.Target = choice->Target;
  options.Format = choice->Format;
  StartRun(std::move(request), Export1->text(),
           [options](const TRunContext& context) { return ExportHistory(context, options); });
}

void TfMain::UndoLastRun1Click() {
  if (RunRunning() || LastRunTarget.empty()) return;
  const TUndoPlan plan = PlanUndo(LastRunTarget, 0);
  if (plan.Run.Id == 0) {
    AddRunMessage(plan.Problem, mlError);
    return;
  }
  if (Confirmation(UndoPlanText(plan, LastRunTarget), {mbYes, mbNo}) != mbYes) return;
  TUndoContext context;
  context.Target = LastRunTarget;
  context.WaitForTarget = false;
  context.Force = plan.ChangedCount > 0;
  context.Messages = [this](TDateTime time, TMessageLevel level, const std::string& line) {
    AddMessageLine(time, level, line);
  };
  QApplication::setOverrideCursor(Qt::BusyCursor);
  UndoRun(context);
  QApplication::restoreOverrideCursor();
  UpdateCommands();
}

void TfMain::StartRun(TRunRequest request, const QString& command,
                      std::function<TRunResult(const TRunContext&)> run) {
  if (!FRuns) {
    FRuns = std::make_unique<TRunController>();
    connect(FRuns.get(), &TRunController::Message, this,
            [this](TDateTime time, TMessageLevel level, const std::string& line) {
              AddMessageLine(time, level, line);
            });
    connect(FRuns.get(), &TRunController::Progress, this,
            [this](TRunPhase phase, std::uint64_t done, std::uint64_t total) {
              ProgressLabel->setText(
                  Translated(RunPhaseName(phase)) + QStringLiteral(" ") +
                  ToQString(Int64ToText(static_cast<std::int64_t>(done), 0, nkGrouped)) +
                  QStringLiteral(" / ") +
                  ToQString(Int64ToText(static_cast<std::int64_t>(total), 0, nkGrouped)));
              ProgressBar->setMaximum(1000);
              ProgressBar->setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
            });
    connect(FRuns.get(), &TRunController::Finished, this, &TfMain::OnRunEnded);
  }
  if (!run) LastRunTarget = request.Target;
  LastRunResult = {};
  SetRunning(true);
  request.Journal = true;
  request.JournalCommand = command.toStdString();
  request.KeepRuns = ProgramSettings.KeepRuns;
  request.Charset = ProgramSettings.Charset;
  // The default stands for no choice: a table may then show its own code page.
  request.CharsetChosen = ProgramSettings.Charset != kDefaultCharset;
  request.QIPEncoding = ProgramSettings.QIPEncoding;
  if (run)
    FRuns->Start(request, std::move(run));
  else
    FRuns->Start(request);
}

void TfMain::OnRunEnded(const TRunResult& result, const QString& failure) {
  LastRunResult = result;
  SetRunning(false);
  PlayWindowsSound("SystemAsterisk");
  emit RunFinished();
  if (!failure.isEmpty()) ErrorMsg(failure.toStdString());
}

void TfMain::SetRunning(bool running) {
  FRunning = running;
  if (running)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
  ProgressLabel->setText(running ? Translated("Starting") : QString());
  ProgressBar->setValue(0);
  ButtonStop->setEnabled(true);
  for (QWidget* w : {static_cast<QWidget*>(ProgressLabel), static_cast<QWidget*>(ProgressBar),
                     static_cast<QWidget*>(ButtonStop)})
    w->setVisible(running);
  // The paths a run reads stay as they are until it ends; "Exit" (added by the common menu)
  // stays, since closing asks whether to stop the run.
  for (QAction* a : File1->actions())
    if (a->objectName() != u"Exit1") a->setEnabled(!running);
  for (QLineEdit* e :
       {EditSourceDBF, EditSourceXML, EditTargetXML, EditSourceTXT, EditTargetTXT, EditContactList})
    e->setReadOnly(running);
  UpdateCommands();
}

void TfMain::RequestStop() {
  if (!RunRunning()) return;
  FRuns->RequestStop();
  ButtonStop->setEnabled(false);
  ProgressLabel->setText(Translated("Stopping..."));
}

void TfMain::WaitForRun() {
  if (!RunRunning()) return;
  QEventLoop loop;
  connect(this, &TfMain::RunFinished, &loop, &QEventLoop::quit);
  if (RunRunning()) loop.exec();
}

void TfMain::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    LogException(e);
    ErrorMsg(e.what());
  }
}

void TfMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && RunRunning()) {
    RequestStop();
    return;
  }
  TDFormOf<QMainWindow>::keyPressEvent(event);
}

void TfMain::closeEvent(QCloseEvent* event) {
  if (RunRunning()) {
    const TDlgButton answer =
        Confirmation("A run is still going. Stop it and close the window?", {mbYes, mbNo});
    if (answer != mbYes) {
      event->ignore();
      return;
    }
    RequestStop();
    WaitForRun();
  }
  RWPaths(true);
  event->accept();
}

}  // namespace parlovex
