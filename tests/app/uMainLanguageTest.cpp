// Choosing a language in the window: every open window, the run lines and the texts the window
// builds itself change at once, and back again, without a restart; menus keep accelerators.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "app/uMain.h"
#include "framework/core/uMsg.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

const std::string kSource = PARLOVEX_SOURCE_DIR;

QAction* LanguageItem(QMenu* languages, const char* name) {
  for (QAction* item : languages->actions())
    if (item->text().startsWith(QString::fromUtf8(name))) return item;
  return nullptr;
}

TEST(MainLanguageTest, ChoosingALanguageAppliesToEveryOpenWindowAtOnce) {
  test::TempDir dir;
  StartMainIni(dir.dir() + "Parlovex.ini");
  ResetMessageList();
  Dictionary = std::make_unique<TDictionary>(MainIni.get(), kSource + "/Languages/", "English");
  {
    TfMain w;
    w.show();
    TranslateForm(&w);
    QDialog other;
    other.setWindowTitle(QStringLiteral("Find Histories"));
    auto* label = new QLabel(QStringLiteral("Messages"), &other);
    other.show();
    QMenu* languages = CreateLanguageMenu(*Dictionary, w.Options1);
    ASSERT_NE(languages, nullptr);
    // A run line: its words are translated, the file name in it is not.
    w.AddMessageLine(0, mlInformation, "'/home/jana/Done/' Done");
    // A whole message the dictionary knows comes out in one language, its values where the
    // translation puts them.
    w.AddMessageLine(0, mlInformation, "'5' files readed from '/home/jana/Messages/'.");
    w.AddMessageLine(0, mlInformation, "Readed '40' messages.");
    // The closing line is the command line's, in its words, not translated word by word.
    const QString closing = QStringLiteral("merge-qip: 16 messages added, 0 errors, 0.1 s");
    w.StatusLine->setText(closing);
    w.EditSourceXML->setText(QString::fromStdString(dir.dir() + "missing/"));

    LanguageItem(languages, "Czech")->trigger();
    EXPECT_EQ(w.File1->title(), QStringLiteral("&Soubor"));
    EXPECT_EQ(w.Run1->title(), QStringLiteral("S&pustit"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Zprávy"));
    EXPECT_EQ(w.CheckPreview->text(), QStringLiteral("Jen náhled (nic nezapiso&vat)"));
    EXPECT_EQ(w.FindHistories1->text(), QStringLiteral("&Najít historie..."));
    // Every menu keeps an accelerator, each letter once in the menu bar.
    QStringList letters;
    for (QAction* menu : w.menuBar()->actions()) {
      const QString text = menu->text();
      const qsizetype mark = text.indexOf(QLatin1Char('&'));
      ASSERT_GE(mark, 0) << text.toStdString();
      const QString letter = text.mid(mark + 1, 1).toLower();
      EXPECT_FALSE(letters.contains(letter)) << text.toStdString();
      letters << letter;
    }
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Najít historie"));
    EXPECT_EQ(label->text(), QStringLiteral("Zprávy"));
    const QString czech = w.Memo->toPlainText();
    EXPECT_TRUE(czech.contains(QStringLiteral("'/home/jana/Done/' Hotovo"))) << czech.toStdString();
    EXPECT_TRUE(czech.contains(QStringLiteral("Načteno souborů: '5' z '/home/jana/Messages/'.")))
        << czech.toStdString();
    EXPECT_TRUE(czech.endsWith(QStringLiteral("Načteno zpráv: '40'."))) << czech.toStdString();
    EXPECT_EQ(w.StatusLine->text(), closing);

    LanguageItem(languages, "English")->trigger();
    EXPECT_EQ(w.File1->title(), QStringLiteral("&File"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Messages"));
    EXPECT_EQ(w.CheckPreview->text(), QStringLiteral("Pre&view only (write nothing)"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Find Histories"));
    EXPECT_TRUE(w.Memo->toPlainText().contains(QStringLiteral("'/home/jana/Done/' Done")));
    EXPECT_TRUE(w.Memo->toPlainText().endsWith(QStringLiteral("Readed '40' messages.")) ||
                w.Memo->toPlainText().endsWith(QStringLiteral("Read '40' messages.")))
        << w.Memo->toPlainText().toStdString();
    // A text the window set meanwhile is what a later language starts from.
    EXPECT_TRUE(w.EditSourceXML->toolTip().startsWith(QStringLiteral("The folder ")));
  }
  Dictionary.reset();
  StopMainIni();
  ResetMessageList();
}

}  // namespace
}  // namespace parlovex
