#include "framework/dialogs/uDictionaryQt.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <unordered_set>

#include "framework/controls/uQtText.h"
#include "framework/settings/uDictionary.h"

namespace parlovex {

namespace {

QString Tr(TDictionary& dictionary, const QString& text) {
  if (text.isEmpty()) return text;
  return KeepAccelerator(text, QString::fromStdString(dictionary.Translate(text.toStdString())));
}

// One translation pass. Remembers what it translated, so that an action reached both through
// its menu and as a child of the window is translated once.
class TTranslator {
 public:
  explicit TTranslator(TDictionary& dictionary) : FDictionary(dictionary) {}

  void Form(QWidget* form) {
    if (!First(form)) return;
    if (form->objectName() != QStringLiteral("fMain")) {
      form->setWindowTitle(Tr(FDictionary, form->windowTitle()));
    }
    Children(form);
  }

  void Component(QObject* component) {
    if (auto* widget = qobject_cast<QWidget*>(component)) {
      if (widget->isWindow() && !qobject_cast<QMenu*>(widget)) {
        Form(widget);
        return;
      }
      if (!First(component)) return;
      widget->setToolTip(Tr(FDictionary, widget->toolTip()));
    } else if (auto* action = qobject_cast<QAction*>(component)) {
      Action(action);
      return;
    } else {
      return;
    }
    if (auto* label = qobject_cast<QLabel*>(component)) {
      label->setText(Tr(FDictionary, label->text()));
    } else if (qobject_cast<QMenuBar*>(component) || qobject_cast<QMenu*>(component)) {
      Menu(static_cast<QWidget*>(component));
    } else if (auto* box = qobject_cast<QCheckBox*>(component)) {
      box->setText(Tr(FDictionary, box->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
      button->setText(Tr(FDictionary, button->text()));
    } else if (auto* combo = qobject_cast<QComboBox*>(component)) {
      const int selected = combo->currentIndex();
      for (int i = 0; i < combo->count(); ++i) {
        combo->setItemText(i, Tr(FDictionary, combo->itemText(i)));
      }
      combo->setCurrentIndex(selected);
    } else if (auto* group = qobject_cast<QGroupBox*>(component)) {
      group->setTitle(Tr(FDictionary, group->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(component)) {
      for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabText(i, Tr(FDictionary, tabs->tabText(i)));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
      if (QTreeWidgetItem* header = tree->headerItem()) {
        for (int i = 0; i < header->columnCount(); ++i) {
          header->setText(i, Tr(FDictionary, header->text(i)));
        }
      }
    } else if (auto* table = qobject_cast<QTableWidget*>(component)) {
      for (int i = 0; i < table->columnCount(); ++i) {
        if (QTableWidgetItem* item = table->horizontalHeaderItem(i)) {
          item->setText(Tr(FDictionary, item->text()));
        }
      }
    }
  }

  void Menu(QWidget* menu) {
    for (QAction* action : menu->actions()) {
      Action(action);
      if (QMenu* sub = action->menu()) {
        First(sub);
        Menu(sub);
      }
    }
  }

 private:
  bool First(const QObject* object) { return FDone.insert(object).second; }

  void Action(QAction* action) {
    if (action->isSeparator() || !First(action)) return;
    action->setText(Tr(FDictionary, action->text()));
    action->setToolTip(Tr(FDictionary, action->toolTip()));
  }

  // Every object below the window, in creation order; nested windows translate themselves.
  void Children(QObject* parent) {
    for (QObject* child : parent->children()) {
      Component(child);
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget != nullptr && widget->isWindow() && !qobject_cast<QMenu*>(widget)) continue;
      Children(child);
    }
  }

  TDictionary& FDictionary;
  std::unordered_set<const QObject*> FDone;
};

}  // namespace

void TranslateForm(TDictionary& dictionary, QWidget* form) {
  if (form == nullptr || !dictionary.LanguageActive()) return;
  TTranslator(dictionary).Form(form);
}

void TranslateForm(QWidget* form) {
  if (Dictionary) TranslateForm(*Dictionary, form);
}

QMenu* CreateLanguageMenu(TDictionary& dictionary, QMenu* menu) {
  if (menu == nullptr || dictionary.AvailableLanguageCount() == 0) return nullptr;
  QMenu* languages = menu->addMenu(QStringLiteral("Language"));
  languages->setObjectName(QStringLiteral("Language1"));
  auto* group = new QActionGroup(languages);  // owned by the submenu
  group->setExclusive(true);
  // An English language file gives the English the program shows: it is the "English" item,
  // not a language of its own.
  int englishFile = -1;
  for (int index = 0; index < dictionary.AvailableLanguageCount(); ++index) {
    if (QString::fromStdString(dictionary.LanguageName(index))
            .compare(QStringLiteral("English"), Qt::CaseInsensitive) == 0)
      englishFile = index;
  }
  for (int index = -1; index < dictionary.AvailableLanguageCount(); ++index) {
    if (index >= 0 && index == englishFile) continue;
    const int language = index < 0 ? englishFile : index;
    std::string caption = dictionary.LanguageName(index);
    if (index == dictionary.DefaultLanguageIndex() ||
        (index < 0 && language >= 0 && language == dictionary.DefaultLanguageIndex())) {
      caption += " (" + dictionary.Translate("Default") + ")";
    }
    QAction* item = languages->addAction(QString::fromStdString(caption));
    item->setCheckable(true);
    item->setData(language);
    item->setActionGroup(group);
    item->setChecked(language == dictionary.LanguageIndex() ||
                     (index < 0 && dictionary.LanguageIndex() < 0));
    QObject::connect(item, &QAction::triggered, languages, [&dictionary, item] {
      item->setChecked(true);
      dictionary.SetLanguageIndex(item->data().toInt());
    });
  }
  QPointer<QMenu> guard(languages);
  dictionary.OnLanguageChanged = [guard](int languageIndex) {
    if (guard.isNull()) return;
    for (QAction* item : guard->actions()) {
      if (item->data().toInt() == languageIndex) item->setChecked(true);
    }
  };
  return languages;
}

}  // namespace parlovex
