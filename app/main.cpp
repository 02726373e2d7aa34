// parlovex: the window program. Settings, log and dictionary around the main window.
#include <QApplication>
#include <QMenu>
#include <memory>

#include "app/uMain.h"
#include "framework/core/uDIniFile.h"
#include "framework/core/uDictionary.h"
#include "framework/core/uFiles.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uMsgDlg.h"

int main(int argc, char** argv) {
  using namespace parlovex;
  QApplication app(argc, argv);
  SetFileReport(&MessageFileReport());
  InitAppFolders();
  StartMainLog();
  StartMainIni();
  Dictionary = std::make_unique<TDictionary>();
  InstallMessageDialog();
  int status = 0;
  {
    TfMain window;
    CreateLanguageMenu(*Dictionary, window.Options1);
    TranslateForm(&window);
    window.show();
    status = QApplication::exec();
  }
  SetMessageDialogHandler({});
  Dictionary.reset();
  StopMainIni();
  StopMainLog();
  return status;
}
