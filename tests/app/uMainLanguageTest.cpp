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
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/uMain.h"
#include "framework/core/uMsg.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "history/models/uRunMessage.h"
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
    // The level word of a run line is in the window's language as well.
    EXPECT_TRUE(czech.contains(QStringLiteral("\tInformace\t"))) << czech.toStdString();
    EXPECT_FALSE(czech.contains(QStringLiteral("Information"))) << czech.toStdString();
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

// A run message of the catalogue is translated by its text, its arguments put where the
// translation numbers them, whatever they hold (an apostrophe, a "%2", a word the dictionary
// knows); the English line stays the run's line byte for byte; a line without an id is
// translated as before.
TEST(MainLanguageTest, ARunMessageIsTranslatedByItsIdWithItsArgumentsWhereTheTranslationPutsThem) {
  test::TempDir dir;
  StartMainIni(dir.dir() + "Parlovex.ini");
  ResetMessageList();
  const std::string languages = dir.dir() + "Languages/";
  std::filesystem::create_directories(languages);
  std::filesystem::copy_file(kSource + "/Languages/English.csv", languages + "English.csv");
  std::filesystem::copy_file(kSource + "/Languages/Czech.csv", languages + "Czech.csv");
  dir.write("Languages/Reordered.csv",
            "Column %1 not found in table %2.,Table %2 has no column %1.\n"
            "%1 files readed from %2.,From %2: %1 files.\n");
  Dictionary = std::make_unique<TDictionary>(MainIni.get(), languages, "English");
  {
    TfMain w;
    const auto languageIndex = [](const char* name) {
      const std::vector<std::string>& names = Dictionary->AvailableLanguages();
      return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const auto shown = [&w](TRunText id, std::vector<std::string> args) {
      TRunReport report([&w](const TRunMessage& message) { w.AddMessageLine(message); });
      report.Add(id, args);
      const QString text = w.Memo->toPlainText();
      // The time and level before the line.
      return text.mid(text.lastIndexOf(QLatin1Char('\t')) + 1).toStdString();
    };
    const std::vector<std::string> odd = {"it's %2 Done", "/home/jana/Messages1.dbf"};

    Dictionary->SetLanguageIndex(languageIndex("Reordered"));
    EXPECT_EQ(shown(TRunText::rtColumnNotFound, odd),
              "Table '/home/jana/Messages1.dbf' has no column 'it's %2 Done'.");
    EXPECT_EQ(shown(TRunText::rtFilesReaded, {"5", "/home/jana/Done/"}),
              "From '/home/jana/Done/': '5' files.");

    Dictionary->SetLanguageIndex(languageIndex("Czech"));
    // Its arguments stand in the line in another order than they are numbered.
    EXPECT_EQ(shown(TRunText::rtBadId, {"7", "x"}), "Chybné Id ('x') na řádku '7'.");
    EXPECT_EQ(shown(TRunText::rtWritingXmlFiles, {"2", "3", "/home/jana/Done/"}),
              "Zapisuji 2/3 souborů XML do /home/jana/Done/");
    w.AddMessageLine(0, mlInformation, "Readed '40' messages.");
    EXPECT_TRUE(w.Memo->toPlainText().endsWith(QStringLiteral("Načteno zpráv: '40'.")));

    // English: the line as the run made it.
    Dictionary->SetLanguageIndex(languageIndex("English"));
    EXPECT_EQ(shown(TRunText::rtColumnNotFound, odd),
              "Column 'it's %2 Done' not found in table '/home/jana/Messages1.dbf'.");
    EXPECT_EQ(shown(TRunText::rtWritingXmlFiles, {"2", "3", "/home/jana/Done/"}),
              "Writing 2/3 xml files to /home/jana/Done/");
  }
  Dictionary.reset();
  StopMainIni();
  ResetMessageList();
}

}  // namespace
}  // namespace parlovex
