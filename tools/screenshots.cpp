// Renders the README's pictures of the window program: the main window after two runs on the
// samples, its Options menu, the message dialog, the user-name question, the program's and the
// global options and the About window. Usage: parlovex-screenshots SAMPLES OUT
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "app/uMain.h"
#include "framework/core/uFiles.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uGetStr.h"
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: parlovex-screenshots SAMPLES_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  const QString samples = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/");
  const QString out = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/");
  QTemporaryDir temp;
  const QString target = temp.path() + QStringLiteral("/History/");
  QDir().mkpath(target);
  SetFileReport(&MessageFileReport());
  StartMainIni((temp.path() + QStringLiteral("/Parlovex.ini")).toStdString());
  // The English the program shows comes through its English language file, as on a real start.
  Dictionary = std::make_unique<TDictionary>(
      MainIni.get(), QDir(samples).absoluteFilePath(QStringLiteral("../Languages/")).toStdString(),
      "English");
  InstallMessageDialog();
  int status = 0;
  {
    TfMain w;
    CommonMenu().Owner = &w;
    CommonMenu().AddCommonMenuItems(w.menuBar());
    OwnerDrawMenu(w.menuBar());
    TranslateForm(&w);
    w.resize(760, 460);
    w.show();
    w.EditSourceDBF->setText(samples + QStringLiteral("ICQ/12345678/Messages12345678.dbf"));
    w.EditSourceXML->setText(samples + QStringLiteral("xml/source/"));
    w.EditTargetXML->setText(target);
    w.EditSourceTXT->setText(samples + QStringLiteral("qip/source/"));
    w.EditContactList->setText(samples + QStringLiteral("Contact List/12345678.clb"));
    Wait(300);
    RunAndWait(w, w.StartDBFXML1);
    RunAndWait(w, w.MergeXMLXML1);
    Wait(500);
    if (!w.grab().save(out + QStringLiteral("main-window.png"))) status = 1;

    QTimer::singleShot(600, [&] {
      if (TfMsgDlg* d = VisibleMessageDialog()) {
        if (!d->grab().save(out + QStringLiteral("message-dialog.png"))) status = 1;
        d->AnswerButtons()[1]->click();
      }
    });
    AskIORetry("/home/jana/.local/share/Parlovex/History/12345678.txt", ENOSPC);
    QTimer::singleShot(600, [&] {
      TfGetStr* d = GetStrDialog();
      if (!d->grab().save(out + QStringLiteral("input-dialog.png"))) status = 1;
      d->ButtonCancel->click();
    });
    std::string name = "Me";
    GetStr("Your User Name", name, "jana");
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
    w.close();
  }
  SetMessageDialogHandler({});
  Dictionary->UnregisterLanguage();
  Dictionary.reset();
  StopMainIni();
  return status;
}
