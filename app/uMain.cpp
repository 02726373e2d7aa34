// The main window: path settings with their defaults, browse and default commands, the enabling
// of the run commands, the message list, and the runs on a worker thread.
#include "app/uMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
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
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <span>
#include <utility>

#include "app/uFindHistories.h"
#include "app/uRunController.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uLog.h"
#include "framework/core/uLogger.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uStrings.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uFileDialogs.h"
#include "framework/dialogs/uGetStr.h"
#include "framework/dialogs/uSound.h"
#include "framework/platform/uFileSystem.h"
#include "framework/platform/uSystem.h"
#include "framework/platform/uWineFolders.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "framework/widgets/uPathEdit.h"
#include "framework/widgets/uQtText.h"
#include "history/models/uDateRange.h"
#include "history/readers/uContacts.h"
#include "history/runs/uRunInputs.h"
#include "history/runs/uRunSummary.h"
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

// What a path field shows: a setting written with "%NAME%" variables (by older versions) shows
// as the path it stands for.
std::string ShownPath(const std::string& setting) {
  return setting.find('%') == std::string::npos ? setting : ResolvePath(setting);
}

// The newest of the paths a default written with "*" matches (all of them in matches); the
// default as written when it matches none, so that the field shows what is looked for.
std::string ExpandedDefault(const std::string& pattern, std::vector<std::string>& matches) {
  matches = MatchingPaths(pattern);
  if (matches.empty()) return pattern;
  const auto newest = std::max_element(
      matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
        return FileStatus(a).ModifiedSeconds < FileStatus(b).ModifiedSeconds;
      });
  return *newest;
}

bool HasWildcard(const std::string& path) {
  return path.find_first_of("*?") != std::string::npos;
}

// What is wrong with a path field that must name an existing file or folder (Folder), "" when
// nothing is. An empty field is no problem of its own: the runs that need it say so.
QString PathProblem(const std::string& setting, bool folder) {
  if (setting.empty()) return {};
  const std::string path = ResolvePath(setting);
  const QString shown = ToQString(path);
  if (HasWildcard(path))
    return Translated(folder ? "No folder matches %1." : "No file matches %1.").arg(shown);
  if (folder) {
    if (FolderExists(path)) return {};
    if (FileExists(path)) return Translated("%1 is a file; a folder is needed here.").arg(shown);
    return Translated("The folder %1 does not exist.").arg(shown);
  }
  if (FileExists(path)) return {};
  if (FolderExists(path)) return Translated("%1 is a folder; a file is needed here.").arg(shown);
  return Translated("The file %1 does not exist.").arg(shown);
}

// The same for a target folder, which a run creates when it is missing: only a path that
// cannot become a folder is a problem; Note tells that it will be created.
QString TargetProblem(const std::string& setting, QString& note) {
  note.clear();
  if (setting.empty()) return {};
  const std::string path = ResolvePath(setting);
  if (FolderExists(path)) return {};
  const QString shown = ToQString(path);
  if (HasWildcard(path)) return Translated("No folder matches %1.").arg(shown);
  if (FileExists(path)) return Translated("%1 is a file; a folder is needed here.").arg(shown);
  if (!path.starts_with('/'))
    return Translated("%1 is no full path: it must start with \"/\".").arg(shown);
  note = Translated("The folder %1 does not exist yet; a run creates it.").arg(shown);
  return {};
}

std::optional<std::string> ChooseAmongPaths(QWidget* parent, const QString& caption,
                                            const std::vector<std::string>& paths) {
  QStringList items;
  for (const std::string& path : paths) items << ToQString(path);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(
      parent, caption, Translated("Several paths match. Choose one:"), items, 0, false, &ok);
  if (!ok) return std::nullopt;
  return chosen.toStdString();
}

// A run line through the dictionary, its quoted values (file names) and a line that is a path
// kept as they are: the dictionary replaces words wherever they stand, and a file name may
// hold one. The kept parts stand in as "%1", "%2", ... while the line is translated, so that a
// whole message matches the dictionary's entry for it ("Readed %1 messages.") and comes out in
// one language, its values put back wherever the translation places them.
std::string TranslatedRunLine(const std::string& line) {
  if (!Dictionary || !Dictionary->LanguageActive()) return line;
  std::vector<std::string> kept;
  std::string masked;
  auto keep = [&](std::size_t from, std::size_t to) {
    kept.push_back(line.substr(from, to - from));
    masked += '%';
    masked += std::to_string(kept.size());
  };
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      if (end != std::string::npos) {
        keep(i, end + 1);
        i = end + 1;
        continue;
      }
    }
    if (line[i] == '/' && (i == 0 || line[i - 1] == '\n')) {
      const std::size_t end = std::min(line.find_first_of("\r\n", i), line.size());
      keep(i, end);
      i = end;
      continue;
    }
    // A "%" of the line's own would be taken for a kept part: such a line stays as it is.
    if (line[i] == '%') return line;
    masked += line[i++];
  }
  // One digit names a kept part, so that a value followed by a digit of the text stays apart.
  if (kept.size() > 9) return line;
  const std::string translated = TranslateMessage(masked);
  std::string out;
  for (std::size_t i = 0; i < translated.size(); ++i) {
    const char next = i + 1 < translated.size() ? translated[i + 1] : '\0';
    if (translated[i] == '%' && next >= '1' && next <= '9' &&
        static_cast<std::size_t>(next - '0') <= kept.size()) {
      out += kept[static_cast<std::size_t>(next - '0') - 1];
      ++i;
      continue;
    }
    out += translated[i];
  }
  return out;
}

// A run message of the catalogue through the dictionary: its text is the dictionary's entry
// ("Readed %1 messages."), so the whole message comes out in one language with its arguments
// where the translation places them, whatever the arguments hold.
std::string TranslatedRunMessage(std::string_view text, std::span<const std::string> args,
                                 bool quoted, const std::string& line) {
  if (!Dictionary || !Dictionary->LanguageActive()) return line;
  TPlaceholderRules rules;
  rules.Quote = quoted;
  return FillPlaceholders(TranslateMessage(text), args, rules).Text;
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
  std::vector<std::string> matches;
  DefaultDBFSourcePattern = ProgramFilesDir() + "ICQ/2003b/Messages*.dbf";
  DefaultDBFSource = ExpandedDefault(DefaultDBFSourcePattern, matches);
  // Inside the Wine prefix also when it has no user folder yet: a default is never relative.
  std::string appData = ShellAppDataFolder();
  if (appData.empty()) {
    std::string user = DefaultUserName(EnvironmentValue);
    if (user.empty()) user = LoginName();
    appData = WinePrefix() + "drive_c/users/" + user + "/AppData/Roaming/";
  }
  DefaultTargetDir = appData + "ICQLite/HistoryDB/";
  DefaultTargetDirTXTPattern = ProgramFilesDir() + "QIP/Users/*/History";
  DefaultTargetDirTXT = ExpandedDefault(DefaultTargetDirTXTPattern, matches);
  DefaultSourceDirTXT.clear();
  ChooseAmong = [this](const QString& caption, const std::vector<std::string>& paths) {
    return ChooseAmongPaths(this, caption, paths);
  };
  PathWatch = new QTimer(this);
  PathWatch->setObjectName(QStringLiteral("PathWatch"));
  PathWatch->setInterval(1500);
  connect(PathWatch, &QTimer::timeout, this, &TfMain::UpdateCommands);
  PathWatch->start();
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
    auto* edit = new TPathEdit(central);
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
  // The date range of the next run, below the paths. It belongs to one run, so it is not kept in
  // the settings.
  auto* rangeRow = new QHBoxLayout;
  auto addDateEdit = [&](const char* name, const char* tip) {
    auto* edit = new QLineEdit(central);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setToolTip(QString::fromUtf8(tip));
    edit->setClearButtonEnabled(true);
    const QFontMetrics metrics = edit->fontMetrics();
    edit->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("0000-00-00T00:00:00")) +
                          metrics.height() * 3);
    return edit;
  };
  EditAfter = addDateEdit("EditAfter",
                          "Only messages at or after this moment: YYYY-MM-DD or "
                          "YYYY-MM-DDTHH:MM[:SS]; empty for no limit");
  EditBefore = addDateEdit("EditBefore",
                           "Only messages before this moment, not at it: YYYY-MM-DD or "
                           "YYYY-MM-DDTHH:MM[:SS]; empty for no limit");
  auto* afterCaption = new QLabel(QStringLiteral("After"), central);
  afterCaption->setBuddy(EditAfter);
  auto* beforeCaption = new QLabel(QStringLiteral("Before"), central);
  beforeCaption->setBuddy(EditBefore);
  // A caption stands as far from its field as the captions of the grid stand from theirs.
  rangeRow->setSpacing(8);
  rangeRow->addWidget(EditAfter);
  rangeRow->addSpacing(8);
  rangeRow->addWidget(beforeCaption);
  rangeRow->addWidget(EditBefore);
  rangeRow->addStretch(1);
  const int rangeLine = grid->rowCount();
  grid->addWidget(afterCaption, rangeLine, 0);
  grid->addLayout(rangeRow, rangeLine, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  Label1 = new QLabel(QStringLiteral("Messages"), central);
  Label1->setObjectName(QStringLiteral("Label1"));
  auto* messagesRow = new QHBoxLayout;
  messagesRow->addWidget(Label1);
  messagesRow->addStretch(1);
  CheckPreview = new QCheckBox(QStringLiteral("Pre&view only (write nothing)"), central);
  CheckPreview->setObjectName(QStringLiteral("CheckPreview"));
  CheckPreview->setToolTip(QStringLiteral(
      "The runs list each file they would create, update or copy, and write nothing"));
  messagesRow->addWidget(CheckPreview);
  layout->addLayout(messagesRow);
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
  StatusLine = new QLabel(central);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A preview's closing line is longer than a window of two thirds of a laptop screen: it
  // wraps rather than losing its end. Below the messages, not in a QStatusBar, which keeps the
  // height a wrapping label asks for at its narrowest, several empty lines.
  StatusLine->setWordWrap(true);
  StatusLine->setProperty(kUntranslatedProperty, true);
  StatusLine->hide();  // until a run has ended: the messages reach down to the edge
  layout->addWidget(StatusLine);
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
  FindHistories1 =
      item(File1, "FindHistories1", "&Find Histories...", &TfMain::FindHistories1Click);
  File1->addSeparator();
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
  Preview1 = Run1->addAction(QStringLiteral("Pre&view (Write Nothing)"));
  Preview1->setObjectName(QStringLiteral("Preview1"));
  Preview1->setCheckable(true);
  connect(Preview1, &QAction::toggled, CheckPreview, &QCheckBox::setChecked);
  connect(CheckPreview, &QCheckBox::toggled, Preview1, &QAction::setChecked);
  Run1->setToolTipsVisible(true);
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

void TfMain::SetPathLook(TPathEdit* edit, const QString& problem) {
  edit->SetProblem(problem);
  edit->setProperty("PathExists", problem.isEmpty() && !edit->text().isEmpty());
}

void TfMain::UpdateCommands() {
  const QString dbf = PathProblem(DBFSource, false), xml = PathProblem(XMLSource, true),
                txt = PathProblem(SourceDirTXT, true), list = PathProblem(ContactList, false);
  QString targetNote, targetTxtNote;
  const QString target = TargetProblem(TargetDir, targetNote),
                targetTxt = TargetProblem(TargetDirTXT, targetTxtNote);
  SetPathLook(EditSourceDBF, dbf);
  SetPathLook(EditSourceXML, xml);
  SetPathLook(EditTargetXML, target.isEmpty() ? targetNote : target);
  SetPathLook(EditSourceTXT, txt);
  SetPathLook(EditTargetTXT, targetTxt.isEmpty() ? targetTxtNote : targetTxt);
  SetPathLook(EditContactList, list);
  // Why a run cannot start: the first of its fields that is empty or wrong.
  auto reason = [](const std::string& setting, const QString& problem, const char* field) {
    if (setting.empty()) return Translated("Fill in %1 first.").arg(Translated(field));
    return problem;
  };
  const bool idle = !RunRunning();
  auto enable = [idle](QAction* action, const std::initializer_list<QString>& reasons) {
    QString why;
    for (const QString& r : reasons)
      if (!r.isEmpty()) {
        why = r;
        break;
      }
    action->setEnabled(idle && why.isEmpty());
    action->setToolTip(!why.isEmpty() ? why
                       : idle         ? action->text().remove(QLatin1Char('&'))
                                      : Translated("A run is going."));
  };
  const QString dbfWhy = reason(DBFSource, dbf, "Source DBF (ICQ 2003b)");
  const QString targetWhy = reason(TargetDir, target, "Target XML (ICQ 5 - 6.1)");
  const QString targetTxtWhy = reason(TargetDirTXT, targetTxt, "Target TXT (QIP)");
  enable(StartDBFXML1, {dbfWhy, targetWhy});
  enable(MergeXMLXML1, {reason(XMLSource, xml, "Source XML (ICQ 5 - 6.1)"), targetWhy});
  enable(StartDBFTXT1, {dbfWhy, targetTxtWhy});
  enable(MergeSourceQIPTXTtoTargetQIPTXT1,
         {reason(SourceDirTXT, txt, "Source TXT (QIP)"), targetTxtWhy});
  enable(ConvertXMLToQIP1, {reason(XMLSource, xml, "Source XML (ICQ 5 - 6.1)"), targetTxtWhy});
  enable(ConvertQIPToXML1, {reason(SourceDirTXT, txt, "Source TXT (QIP)"), targetWhy});
  UndoLastRun1->setEnabled(idle && !LastRunTarget.empty());
}

void TfMain::RefreshPaths() {
  ShowPaths();
  UpdateCommands();
}

void TfMain::AddMessageLine(TDateTime time, TMessageLevel level, const std::string& line) {
  if (RunRunning()) {
    if (level >= mlError)
      ++FRunErrors;
    else if (level == mlWarning)
      ++FRunWarnings;
  }
  TMemoLine memoLine;
  memoLine.Time = time;
  memoLine.Level = level;
  memoLine.Line = line;
  FMemoLines.push_back(std::move(memoLine));
  ShowMemoLine(FMemoLines.back());
}

void TfMain::AddMessageLine(const TRunMessage& message) {
  if (!message.Id) {
    AddMessageLine(message.Time, message.Level, message.Line);
    return;
  }
  if (RunRunning()) {
    if (message.Level >= mlError)
      ++FRunErrors;
    else if (message.Level == mlWarning)
      ++FRunWarnings;
  }
  FMemoLines.push_back({false, message.Time, message.Level, message.Line, true, message.Quoted,
                        message.Text, message.Args});
  ShowMemoLine(FMemoLines.back());
}

void TfMain::AddPlainLine(const QString& line) {
  TMemoLine memoLine;
  memoLine.Plain = true;
  memoLine.Line = line.toStdString();
  FMemoLines.push_back(std::move(memoLine));
  ShowMemoLine(FMemoLines.back());
}

void TfMain::ShowMemoLine(const TMemoLine& line) {
  QString text;
  if (line.Plain) {
    text = ToQString(line.Line);
  } else {
    // The command line's layout (time, level, message) with the level word in the window's
    // language too.
    const std::string message =
        line.ById ? TranslatedRunMessage(line.Text, line.Args, line.Quoted, line.Line)
                  : TranslatedRunLine(line.Line);
    text = ToQString(DateTimeToText(line.Time, 3, nkFixed));
    text += QLatin1Char('\t');
    text += Translated(MessageLevelName(line.Level));
    text += QLatin1Char('\t');
    text += ToQString(message);
  }
  text.remove(QLatin1Char('\r'));
  std::optional<QTextCursor> own;
  if (!FBatchCursor) {
    own.emplace(Memo->document());
    own->movePosition(QTextCursor::End);
  }
  QTextCursor& cursor = FBatchCursor ? *FBatchCursor : *own;
  if (!Memo->document()->isEmpty()) cursor.insertBlock();
  QTextCharFormat format;
  if (line.Plain)
    ;
  else if (line.Level >= mlError)
    format.setForeground(QColor(0xC0, 0x00, 0x00));
  else if (line.Level == mlWarning)
    format.setForeground(QColor(0x90, 0x50, 0x00));
  cursor.setCharFormat(format);
  cursor.insertText(text);
  if (!FBatchCursor) Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
}

void TfMain::BeginLines() {
  if (FLineBatch++ > 0) return;
  FBatchCursor = std::make_unique<QTextCursor>(Memo->document());
  FBatchCursor->movePosition(QTextCursor::End);
  FBatchCursor->beginEditBlock();
}

void TfMain::EndLines() {
  if (FLineBatch == 0 || --FLineBatch > 0) return;
  FBatchCursor->endEditBlock();
  FBatchCursor.reset();
  Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
}

void TfMain::changeEvent(QEvent* event) {
  TDFormOf<QMainWindow>::changeEvent(event);
  if (event->type() != QEvent::LanguageChange || Memo == nullptr) return;
  // The texts the window builds itself, and the run lines, in the new language.
  Memo->clear();
  BeginLines();
  for (const TMemoLine& line : FMemoLines) ShowMemoLine(line);
  EndLines();
  UpdateCommands();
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
  setting = chosen->toStdString();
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
  std::vector<std::string> matches;
  DefaultDBFSource = ExpandedDefault(DefaultDBFSourcePattern, matches);
  if (matches.size() > 1) {
    const auto chosen = ChooseAmong(Translated("Default Source DBF"), matches);
    if (!chosen) return;
    DefaultDBFSource = *chosen;
  }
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
  std::vector<std::string> matches;
  DefaultTargetDirTXT = ExpandedDefault(DefaultTargetDirTXTPattern, matches);
  if (matches.size() > 1) {
    const auto chosen = ChooseAmong(Translated("Default Target TXT"), matches);
    if (!chosen) return;
    DefaultTargetDirTXT = *chosen;
  }
  TargetDirTXT = DefaultTargetDirTXT;
  RefreshPaths();
}

void TfMain::FindHistories1Click() {
  OpenFindHistories(true);
}

void TfMain::OpenFindHistories(bool start) {
  if (FindDialog != nullptr) {
    FindDialog->raise();
    FindDialog->activateWindow();
    return;
  }
  std::vector<std::string> roots = SearchRoots;
  if (roots.empty()) roots = HistorySearchRoots(EnvironmentValue("HOME"));
  FindDialog = new TFindHistoriesDialog(
      std::move(roots),
      [this](const TFoundHistory& found, bool asTarget) { UseFound(found, asTarget); }, this);
  FindDialog->setAttribute(Qt::WA_DeleteOnClose);
  if (!start)
    FindDialog->SetOffer(Translated(
        "No chat history was found where ICQ and QIP keep it. Search this computer for it: the "
        "home folder, the Wine prefixes and the mounted disks?"));
  FindDialog->open();
  if (start) FindDialog->Start();
}

void TfMain::UseFound(const TFoundHistory& found, bool asTarget) {
  if (RunRunning()) return;
  switch (found.Kind) {
    case hkTable:
      DBFSource = found.Path;
      break;
    case hkXmlTree:
      (asTarget ? TargetDir : XMLSource) = found.Path;
      break;
    case hkQipFolder:
      (asTarget ? TargetDirTXT : SourceDirTXT) = found.Path;
      break;
    default:
      ContactList = found.Path;
      break;
  }
  RefreshPaths();
}

void TfMain::OfferFindHistories() {
  // A window closed already (-Exit came with the start) offers nothing.
  if (!isVisible()) return;
  if (IsFile(DBFSource) || IsFolder(XMLSource) || IsFolder(SourceDirTXT) ||
      IsFolder(TargetDirTXT) || IsFolder(TargetDir))
    return;
  // Not a question that waits: the offer is the dialog itself, which -Exit or closing the
  // window closes with it.
  OpenFindHistories(false);
}
void TfMain::DefaultContactList1Click() {
  const std::string table = ResolvePath(DBFSource);
  ContactList = FindDefaultContactList(table, FileNameNumber(table), ContactList);
  RefreshPaths();
}

void TfMain::ProgramOptions1Click() {
  // Applied values are stored at once, so that a crash later in the session does not lose them.
  ShowProgramOptions(ProgramSettings, MainIni.get(), this);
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
    CurrentRunReport().Add(plan.Problem, plan.ProblemArgs);
    return;
  }
  if (Confirmation(UndoPlanText(plan, LastRunTarget), {mbYes, mbNo}) != mbYes) return;
  TUndoContext context;
  context.Target = LastRunTarget;
  context.WaitForTarget = false;
  context.Force = plan.ChangedCount > 0;
  context.Messages = [this](const TRunMessage& message) { AddMessageLine(message); };
  QApplication::setOverrideCursor(Qt::BusyCursor);
  UndoRun(context);
  QApplication::restoreOverrideCursor();
  UpdateCommands();
}

void TfMain::StartRun(TRunRequest request, const QString& command,
                      std::function<TRunResult(const TRunContext&)> run) {
  // An unreadable date range starts nothing, as on the command line.
  std::string rangeError;
  const std::optional<TDateRange> range =
      ParseDateRange(EditAfter->text().trimmed().toStdString(),
                     EditBefore->text().trimmed().toStdString(), rangeError);
  if (!range) {
    AddMessageLine(NowDateTime(), mlError, rangeError);
    return;
  }
  request.DateRange = *range;
  if (!FRuns) {
    FRuns = std::make_unique<TRunController>();
    connect(FRuns.get(), &TRunController::Reported, this,
            [this](const TRunMessage& message) { AddMessageLine(message); });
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
    connect(FRuns.get(), &TRunController::Planned, this,
            [this](const std::string& line) { AddPlainLine(ToQString(line)); });
    connect(FRuns.get(), &TRunController::BatchStarted, this, &TfMain::BeginLines);
    connect(FRuns.get(), &TRunController::BatchEnded, this, &TfMain::EndLines);
    connect(FRuns.get(), &TRunController::Finished, this, &TfMain::OnRunEnded);
  }
  // The export has no preview: it only writes an archive of its own.
  const bool preview = !run && CheckPreview->isChecked();
  FRunCommand = run ? std::string("export") : std::string(RunCommandName(request.Kind));
  FRunPreview = preview;
  FRunWarnings = FRunErrors = 0;
  FRunStart = std::chrono::steady_clock::now();
  StatusLine->clear();
  // A missing target folder is created first, as the command line does; a preview only names it.
  const std::string& target = request.Target;
  if (!FolderExists(target)) {
    if (preview) {
      AddPlainLine(ToQString("create folder " + target));
    } else {
      std::error_code error;
      std::filesystem::create_directories(target, error);
      if (error) {
        AddMessageLine(NowDateTime(), mlError,
                       "Cannot create the target folder: " + error.message() + "\n" + target);
        return;
      }
      AddMessageLine(NowDateTime(), mlInformation, "Created the target folder\n" + target);
    }
  }
  if (!preview && !run) LastRunTarget = request.Target;
  LastRunResult = {};
  SetRunning(true);
  request.DryRun = preview;
  // A preview keeps no journal: there is nothing to take back.
  request.Journal = !preview;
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
  if (failure.isEmpty() && !result.TargetBusy) {
    TSummary summary;
    summary.Command = FRunCommand;
    summary.DryRun = FRunPreview;
    summary.Result = result;
    // Skipped duplicates are counted as such, not among the warnings (as on the command line).
    summary.WarningCount = FRunWarnings - (result.DuplicateCount > 0 && FRunWarnings > 0 ? 1 : 0);
    summary.ErrorCount = FRunErrors;
    summary.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - FRunStart).count();
    StatusLine->setText(ToQString(SummaryLine(summary)));
  } else if (result.TargetBusy) {
    StatusLine->setText(
        Translated("Another run is writing to the target folder; nothing was done."));
  } else {
    StatusLine->setText(Translated("The run was aborted: %1").arg(failure));
  }
  StatusLine->setToolTip(StatusLine->text());
  StatusLine->setVisible(!StatusLine->text().isEmpty());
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
  if (FindDialog != nullptr) FindDialog->close();
  RWPaths(true);
  event->accept();
}

}  // namespace parlovex
