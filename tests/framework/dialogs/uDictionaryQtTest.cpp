/*
 * Tests translation into Czech three ways: the dictionary loaded from the language files,
 * TranslateForm run over a window shaped like the main window, and the language menu built from
 * the language files. CzechFixture gives every test its own settings file in a temporary directory
 * and a dictionary reading from it. Window builds menus, an action shared by a menu and a toolbar,
 * controls and a child dialog, then keeps pointers to them so a test can compare their texts after
 * translation. One test moves the fixture's dictionary into the global Dictionary and resets it
 * before the test ends.
 */
#include "framework/dialogs/uDictionaryQt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>
#include <set>
#include <string>

#include "framework/core/uFileOperations.h"
#include "framework/settings/uDictionary.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// Builds a QString from UTF-8 bytes, so expected Czech texts with accented letters compare equal
// to the widgets' texts.
QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The dictionary on the language files the build copied beside this test program.
struct CzechFixture {
  // dir is declared before ini, so it already exists when the settings path is formed from it. The
  // dictionary is made in the body and gets a pointer to ini.
  CzechFixture() : ini(dir.dir() + "settings.ini") {
    dictionary = std::make_unique<TDictionary>(&ini, ExeDir() + "Languages/", "Czech");
  }
  // The declaration order also sets the destruction order: the dictionary goes first, then the ini
  // it points to, then the directory.
  TempDir dir;
  TDIniFile ini;
  std::unique_ptr<TDictionary> dictionary;
};

TEST(CzechTranslationTest, FileIsBesideTheProgramAndChosenForACzechSystem) {
  CzechFixture f;
  ASSERT_GE(f.dictionary->AvailableLanguageCount(), 1);
  EXPECT_EQ(f.dictionary->LanguageName(f.dictionary->LanguageIndex()), "Czech");
  // The accelerator mark of the English text is not carried into the result: "&File" gives
  // "Soubor".
  EXPECT_EQ(f.dictionary->Translate("&File"), "Soubor");
  EXPECT_GT(f.dictionary->Entries().size(), 100u);
}

TEST(CzechTranslationTest, EveryEntryTranslatesItsOwnTextUndisturbedByTheOthers) {
  CzechFixture f;
  // Called before Entries() so the entries are read only after the language file has loaded.
  f.dictionary->Translate("File");  // loads
  std::set<std::string> seen;
  for (const TDictEntry& entry : f.dictionary->Entries()) {
    // Upper-case copies make the duplicate check ignore case, so "File" and "FILE" would count as
    // the same entry.
    std::string upper = entry.En;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(upper).second) << "twice: " << entry.En;
    EXPECT_EQ(entry.En.find('&'), std::string::npos) << entry.En;
    EXPECT_EQ(f.dictionary->Translate(entry.En), entry.Other) << entry.En;
  }
}

TEST(CzechTranslationTest, TextsOfTheProgram) {
  CzechFixture f;
  struct Case {
    const char* english;
    const char* czech;
  };
  // Numbers, paths, dates and versions inside the English text come through unchanged, "\r\n" is
  // kept, and "N&o to All" loses its ampersand.
  const Case cases[] = {
      {"Source DBF (ICQ 2003b)...", "Zdrojový DBF (ICQ 2003b)..."},
      {"Contact List...", "Seznam kontaktů..."},
      {"Global Options...", "Globální možnosti..."},
      {"Writing 12/40 xml files to /home/jan/HistoryDB/",
       "Zapisuji 12/40 souborů XML do /home/jan/HistoryDB/"},
      {"Done\r\n", "Hotovo\r\n"},
      {"N&o to All", "Ne pro všechny"},
      {"%1\nhas been modified 15.12.2026 13:00:00 outside of the application\nReload it?",
       "%1\nbyl změněn 15.12.2026 13:00:00 mimo aplikaci\nNačíst jej znovu?"},
      {"New version 1.1 is available. Your version is 1.0. Do you want to download it?",
       "Nová verze 1.1 je k dispozici. Vaše verze je 1.0. Chcete ji stáhnout?"},
      {"Check For Update Days Period", "Interval kontroly aktualizací (dny)"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.dictionary->Translate(c.english), c.czech) << c.english;
}

// A small window in the shape of the main window: menus, a labelled edit, buttons, a list.
struct Window {
  // Every widget is parented to main, to central or to dialog, so Qt deletes them with main and
  // the raw pointers below own nothing.
  Window() {
    main.setObjectName(QStringLiteral("fMain"));
    main.setWindowTitle(QStringLiteral("Parlovex"));
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    defaultSource = file->addAction(QStringLiteral("Default Source DBF"));
    file->addSeparator();
    QMenu* options = main.menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* log = options->addMenu(QStringLiteral("Log"));
    viewLog = log->addAction(QStringLiteral("View Log File"));
    run = main.menuBar()
              ->addMenu(QStringLiteral("&Run"))
              ->addAction(QStringLiteral("Convert Source DBF to Target XML"));
    main.addToolBar(QStringLiteral("tools"))->addAction(run);  // reachable twice
    auto* central = new QWidget(&main);
    main.setCentralWidget(central);
    label = new QLabel(QStringLiteral("Source DBF (ICQ 2003b)"), central);
    edit = new QLineEdit(central);
    label->setBuddy(edit);
    edit->setToolTip(QStringLiteral("Default Source DBF"));
    messages = new QLabel(QStringLiteral("&Messages"), central);
    cancel = new QPushButton(QStringLiteral("&Cancel"), central);
    box = new QCheckBox(QStringLiteral("Automatically Check For Update"), central);
    combo = new QComboBox(central);
    combo->addItems({QStringLiteral("Debug"), QStringLiteral("Warning"), QStringLiteral("Error")});
    // Selects Warning, so the test can check that translating the items does not move the
    // selection.
    combo->setCurrentIndex(1);
    tree = new QTreeWidget(central);
    tree->setHeaderLabels({QStringLiteral("Message"), QStringLiteral("Created:")});
    // Being a child of main, the dialog is reached by TranslateForm on main, and its title is
    // translated even though main's title stays.
    dialog = new QDialog(&main);
    dialog->setWindowTitle(QStringLiteral("Global Options"));
    apply = new QPushButton(QStringLiteral("&Apply"), dialog);
  }
  QMainWindow main;
  QAction* defaultSource;
  QAction* viewLog;
  QAction* run;
  QLabel* label;
  QLineEdit* edit;
  QLabel* messages;
  QPushButton* cancel;
  QCheckBox* box;
  QComboBox* combo;
  QTreeWidget* tree;
  QDialog* dialog;
  QPushButton* apply;
};

TEST(TranslateFormTest, WindowMenusAndControls) {
  CzechFixture f;
  Window w;
  TranslateForm(*f.dictionary, &w.main);
  EXPECT_EQ(w.main.windowTitle(), Q("Parlovex"));  // the main window's title stays
  const QList<QAction*> top = w.main.menuBar()->actions();
  // A menu whose accelerator letter the translation lacks gets the first letter no other menu
  // of the bar uses.
  EXPECT_EQ(top[0]->text(), Q("&Soubor"));
  // An accelerator letter the translation also holds stays an accelerator.
  EXPECT_EQ(top[1]->text(), Q("M&ožnosti"));
  // "Spustit" has no r, and its S is taken by "Soubor". The next letter that no other menu of the
  // bar uses, p, gets the mark.
  EXPECT_EQ(top[2]->text(), Q("S&pustit"));
  EXPECT_EQ(w.defaultSource->text(), Q("Výchozí zdrojový DBF"));
  EXPECT_EQ(top[1]->menu()->actions()[0]->text(), Q("Protokol"));
  EXPECT_EQ(w.viewLog->text(), Q("Zobrazit soubor protokolu"));
  // The action is reached through both the menu and the toolbar, yet its text is a single
  // translation of the English.
  EXPECT_EQ(w.run->text(), Q("Převést zdrojový DBF do cílového XML"));
  EXPECT_EQ(w.label->text(), Q("Zdrojový DBF (ICQ 2003b)"));
  EXPECT_EQ(w.edit->toolTip(), Q("Výchozí zdrojový DBF"));
  EXPECT_EQ(w.messages->text(), Q("Zprávy"));
  EXPECT_EQ(w.cancel->text(), Q("Zrušit"));
  EXPECT_EQ(w.box->text(), Q("Automaticky kontrolovat aktualizace"));
  EXPECT_EQ(w.combo->itemText(2), Q("Chyba"));
  // Translating the item texts leaves the selection set in the constructor untouched.
  EXPECT_EQ(w.combo->currentIndex(), 1);
  EXPECT_EQ(w.tree->headerItem()->text(0), Q("Zpráva"));
  EXPECT_EQ(w.tree->headerItem()->text(1), Q("Vytvořeno:"));
  EXPECT_EQ(w.dialog->windowTitle(), Q("Globální možnosti"));
  EXPECT_EQ(w.apply->text(), Q("Použít"));
}

TEST(TranslateFormTest, OtherWindowsTranslateTheirTitleAndEnglishStaysUntouched) {
  CzechFixture f;
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("fOptions"));
  dialog.setWindowTitle(QStringLiteral("Global Options"));
  auto* ok = new QPushButton(QStringLiteral("&Cancel"), &dialog);
  TranslateForm(*f.dictionary, &dialog);
  EXPECT_EQ(dialog.windowTitle(), Q("Globální možnosti"));
  EXPECT_EQ(ok->text(), Q("Zrušit"));

  // Index -1 is English, the same value that choosing the English item yields in the language menu
  // test.
  f.dictionary->SetLanguageIndex(-1);
  Window w;
  TranslateForm(*f.dictionary, &w.main);
  EXPECT_EQ(w.main.menuBar()->actions()[0]->text(), Q("&File"));
  EXPECT_EQ(w.cancel->text(), Q("&Cancel"));
  // Through the global dictionary, and without one.
  TranslateForm(&w.main);
  // No global dictionary is set at this point, so the texts stay as they are.
  EXPECT_EQ(w.cancel->text(), Q("&Cancel"));
  f.dictionary->SetLanguageIndex(0);
  // The fixture's pointer is empty after the move. The global one is reset at the end so it is
  // destroyed before the fixture's ini, and no later test finds it.
  Dictionary = std::move(f.dictionary);
  TranslateForm(&w.main);
  EXPECT_EQ(w.cancel->text(), Q("Zrušit"));
  Dictionary.reset();
}

TEST(LanguageMenuTest, ItemsDefaultMarkAndChoice) {
  TempDir dir;
  // The literal is split because \xBF followed directly by D would read D as one more hex digit of
  // the escape. This file starts with a UTF-8 byte order mark and the German one does not.
  dir.write("Languages/Czech.csv",
            "\xEF\xBB\xBF"
            "Default,Výchozí\n");
  dir.write("Languages/German.csv", "Default,Standard\n");
  TDIniFile ini(dir.dir() + "settings.ini");
  // The stored setting, German, wins over the Czech passed to the constructor, as the checked item
  // below shows.
  ini.WriteString("Options", "Language", "German");
  TDictionary dictionary(&ini, dir.dir() + "Languages/", "Czech");
  QMenu options;
  // The menu is added to options under the title "Language" and returned, so a test can reach its
  // items.
  QMenu* menu = CreateLanguageMenu(dictionary, &options);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(options.actions()[0]->text(), Q("Language"));
  const QList<QAction*> items = menu->actions();
  // The items are English plus one per language file.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), Q("English"));
  // The default mark is translated into the language in use (German here).
  EXPECT_EQ(items[1]->text(), Q("Czech (Standard)"));
  EXPECT_EQ(items[2]->text(), Q("German"));
  EXPECT_TRUE(items[2]->isChecked());
  // Choosing English checks its item and unchecks German, so only one item is checked at a time.
  items[0]->trigger();
  EXPECT_EQ(dictionary.LanguageIndex(), -1);
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_FALSE(items[2]->isChecked());
  // A reload of the settings checks the item of the language read.
  ini.WriteString("Options", "Language", "Czech");
  ini.RW(false);
  // Index 0 is Czech here, and the checked item follows the settings read.
  EXPECT_EQ(dictionary.LanguageIndex(), 0);
  EXPECT_TRUE(items[1]->isChecked());
  dictionary.UnregisterLanguage();
  // Unregistering leaves the stored language as it was read.
  EXPECT_EQ(ini.ReadString("Options", "Language", ""), "Czech");
}

TEST(LanguageMenuTest, NoLanguageFilesNoMenu) {
  TempDir dir;
  // There are no language files in an empty directory, and no settings file is given.
  TDictionary dictionary(nullptr, dir.dir() + "Languages/", "Czech");
  QMenu options;
  EXPECT_EQ(CreateLanguageMenu(dictionary, &options), nullptr);
  EXPECT_TRUE(options.actions().isEmpty());
}

}  // namespace
}  // namespace parlovex
