// Renders the README's pictures of the window program in a home folder made for them: the first
// start with Find Histories, a preview, the main window after three runs with its closing line,
// the message dialog, the program's and the global options, About, the
// Options menu and the main window in Czech.
// Usage: parlovex-screenshots HOME OUT, with HOME the home folder tools/screenshots.sh builds
// (the process's HOME too, so that every default path the window shows lies in it).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "app/uFindHistories.h"
#include "app/uMain.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uMsgDlg.h"
#include "framework/dialogs/ufOptions.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "framework/shell/uAbout.h"
#include "framework/shell/uCommon.h"
#include "framework/shell/uMenus.h"

namespace {

using namespace parlovex;

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void RunAndWait(TfMain& w, QAction* action) {
  QEventLoop loop;
  QObject::connect(&w, &TfMain::RunFinished, &loop, &QEventLoop::quit);
  action->trigger();
  if (w.RunRunning()) loop.exec();
}

void ShowWindow(TfMain& w) {
  CommonMenu().Owner = &w;
  CommonMenu().AddCommonMenuItems(w.menuBar());
  OwnerDrawMenu(w.menuBar());
  TranslateForm(&w);
  w.move(0, 0);
  w.show();
}

// The paths of the runs: the table and the QIP folder where the defaults found them, the ICQ 6
// history of the Wine prefix as the target, backups in Documents as the sources.
void SetScenePaths(TfMain& w, const QString& docs, const QString& appData) {
  w.TargetDir = (appData + QStringLiteral("ICQLite/HistoryDB/")).toStdString();
  w.XMLSource = (docs + QStringLiteral("ICQ 6 backup/")).toStdString();
  w.SourceDirTXT = (docs + QStringLiteral("QIP backup/History/")).toStdString();
  w.ContactList = (docs + QStringLiteral("12345678.clb")).toStdString();
  w.RefreshPaths();
  Wait(300);
}

// The window with the dialog over it, as a window manager shows them: there is none under
// xvfb, so the dialog gets a thin frame and a shadow here.
QPixmap WithDialog(TfMain& w, QWidget& dialog) {
  QPixmap picture = w.grab();
  const QPixmap front = dialog.grab();
  const QPoint at = dialog.geometry().topLeft() - w.geometry().topLeft();
  QPainter painter(&picture);
  for (int i = 1; i <= 6; ++i)
    painter.fillRect(QRect(at + QPoint(i, i), front.size()), QColor(0, 0, 0, 14));
  painter.drawPixmap(at, front);
  painter.setPen(QColor(0x70, 0x70, 0x70));
  painter.drawRect(QRect(at - QPoint(1, 1), front.size() + QSize(1, 1)));
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: parlovex-screenshots HOME OUTPUT_FOLDER\n");
    return 2;
  }
  const QString home = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/");
  const QString out = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/");
  const QString config = home + QStringLiteral(".config/Tarvok/Parlovex/");
  QDir().mkpath(config);
  SetFileReport(&MessageFileReport());
  // No settings file yet: the window opens at its first-start size.
  StartMainIni((config + QStringLiteral("Parlovex.ini")).toStdString());
  // The English the program shows comes through its English language file, as on a real start.
  Dictionary = std::make_unique<TDictionary>(
      MainIni.get(),
      (QCoreApplication::applicationDirPath() + QStringLiteral("/Languages/")).toStdString(),
      "English");
  InstallMessageDialog();
  int status = 0;
  const QString docs = home + QStringLiteral("Documents/");
  const QString appData = home + QStringLiteral(".wine/drive_c/users/jana/AppData/Roaming/");
  {
    // The first start: Find Histories over the home folder and its Wine prefix (the build
    // machine's mounted disks stay out), then a preview of the first run.
    TfMain w;
    ShowWindow(w);
    w.SearchRoots =
        HistorySearchRoots(home.toStdString(), {(home + QStringLiteral("-")).toStdString()});
    Wait(300);
    w.FindHistories1->trigger();
    if (TFindHistoriesDialog* d = w.FindDialog) {
      // Over the empty messages, so that the path fields the defaults filled stay in view.
      d->setGeometry(QRect(w.geometry().topLeft() + QPoint(12, 262), QSize(w.width() - 24, 250)));
      if (d->Searching()) {
        QEventLoop loop;
        QObject::connect(d, &TFindHistoriesDialog::SearchFinished, &loop, &QEventLoop::quit);
        loop.exec();
      }
      // The ICQ 6 backup: a find that can be a source or a target.
      for (int i = 0; i < d->List->topLevelItemCount(); ++i)
        if (d->List->topLevelItem(i)->text(4).contains(QStringLiteral("ICQ 6 backup")))
          d->List->setCurrentItem(d->List->topLevelItem(i));
      Wait(500);
      if (!WithDialog(w, *d).save(out + QStringLiteral("first-start.png"))) status = 1;
      d->ButtonClose->click();
    } else {
      status = 1;
    }
    Wait(300);
    SetScenePaths(w, docs, appData);
    w.CheckPreview->setChecked(true);
    RunAndWait(w, w.StartDBFXML1);
    Wait(500);
    if (!w.grab().save(out + QStringLiteral("preview.png"))) status = 1;
    w.CheckPreview->setChecked(false);
    w.close();
  }
  {
    // The next start: three runs, the dialogs and the window in Czech.
    TfMain w;
    ShowWindow(w);
    SetScenePaths(w, docs, appData);
    RunAndWait(w, w.StartDBFXML1);
    RunAndWait(w, w.MergeXMLXML1);
    RunAndWait(w, w.MergeSourceQIPTXTtoTargetQIPTXT1);
    Wait(500);
    if (!w.grab().save(out + QStringLiteral("main-window.png"))) status = 1;

    QTimer::singleShot(600, [&] {
      if (TfMsgDlg* d = VisibleMessageDialog()) {
        if (!d->grab().save(out + QStringLiteral("message-dialog.png"))) status = 1;
        d->AnswerButtons()[1]->click();
      }
    });
    AskIORetry((docs + QStringLiteral("QIP backup/History/100000.txt")).toStdString(), ENOSPC);
    QTimer::singleShot(600, [&] {
      if (TfOptions* d = ActiveOptionsDialog()) {
        if (!d->grab().save(out + QStringLiteral("options-dialog.png"))) status = 1;
        d->ButtonCancel->click();
      }
    });
    w.ProgramOptions1->trigger();
    QTimer::singleShot(600, [&] {
      if (TfOptions* d = ActiveOptionsDialog()) {
        if (!d->grab().save(out + QStringLiteral("global-options.png"))) status = 1;
        d->ButtonCancel->click();
      }
    });
    CommonMenu().ShowGlobalOptions();
    QTimer::singleShot(600, [&] {
      if (auto* d = qobject_cast<TfAbout*>(QApplication::activeModalWidget())) {
        if (!d->grab().save(out + QStringLiteral("about.png"))) status = 1;
        d->accept();
      }
    });
    ShowAbout(&w);
    w.Options1->popup(w.mapToGlobal(QPoint(60, 20)));
    Wait(400);
    if (!w.Options1->grab().save(out + QStringLiteral("options-menu.png"))) status = 1;
    w.Options1->hide();

    // Czech, chosen as the "Language" submenu chooses it: at once, without a restart.
    const auto& languages = Dictionary->AvailableLanguages();
    for (int i = 0; i < static_cast<int>(languages.size()); ++i)
      if (languages[static_cast<std::size_t>(i)] == "Czech") Dictionary->SetLanguageIndex(i);
    ApplyLanguage(*Dictionary);
    Wait(500);
    if (!w.grab().save(out + QStringLiteral("main-window-cs.png"))) status = 1;
    // The next render starts in English again.
    Dictionary->SetLanguageIndex(-1);
    w.close();
  }
  SetMessageDialogHandler({});
  Dictionary->UnregisterLanguage();
  Dictionary.reset();
  StopMainIni();
  return status;
}
