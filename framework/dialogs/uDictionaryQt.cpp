#include "framework/dialogs/uDictionaryQt.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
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

#include "framework/settings/uDictionary.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

QString Tr(TDictionary& dictionary, const QString& text) {
  if (text.isEmpty()) return text;
  return KeepAccelerator(text, QString::fromStdString(dictionary.Translate(text.toStdString())));
}

// A text of an object through the dictionary, from the English it had before it was first
// translated: each translation keeps that English and what it showed on the object, so that
// another language (or English again) is translated from the English, not from the last
// language. A text the program has set since (it differs from what was shown) is the new
// English. Key names the text ("text", "toolTip", "item3").
QString Retranslated(TDictionary& dictionary, QObject* object, const char* key,
                     const QString& current) {
  const QByteArray englishKey = QByteArray("parlovexEnglish.") + key;
  const QByteArray shownKey = QByteArray("parlovexShown.") + key;
  QString english = current;
  const QVariant stored = object->property(englishKey.constData());
  if (stored.isValid() && object->property(shownKey.constData()).toString() == current)
    english = stored.toString();
  const QString translated = Tr(dictionary, english);
  if (translated != english || stored.isValid()) {
    object->setProperty(englishKey.constData(), english);
    object->setProperty(shownKey.constData(), translated);
  }
  return translated;
}

QString Retranslated(TDictionary& dictionary, QObject* object, const char* key, int index,
                     const QString& current) {
  const QByteArray indexed = QByteArray(key) + QByteArray::number(index);
  return Retranslated(dictionary, object, indexed.constData(), current);
}

// The accelerator letter of a menu text ("&File" -> 'f'), or a null character.
QChar AcceleratorOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return {};
}

// A translated menu item whose English had an accelerator but whose translation lacks that
// letter gets the first letter of its text that no other item of the menu uses, so that a
// menu in any language is reached from the keyboard.
void KeepAccelerators(QWidget* menu) {
  QList<QChar> used;
  for (const QAction* action : menu->actions())
    if (const QChar letter = AcceleratorOf(action->text()); !letter.isNull()) used << letter;
  for (QAction* action : menu->actions()) {
    const QString english = action->property("parlovexEnglish.text").toString();
    const QString text = action->text();
    if (action->isSeparator() || AcceleratorOf(english).isNull() || !AcceleratorOf(text).isNull())
      continue;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (!text[i].isLetter() || used.contains(text[i].toLower())) continue;
      used << text[i].toLower();
      QString marked = text;
      marked.insert(i, QLatin1Char('&'));
      action->setText(marked);
      action->setProperty("parlovexShown.text", marked);
      break;
    }
  }
}

// One translation pass. Remembers what it translated, so that an action reached both through
// its menu and as a child of the window is translated once.
class TTranslator {
 public:
  explicit TTranslator(TDictionary& dictionary) : FDictionary(dictionary) {}

  void Form(QWidget* form) {
    if (!First(form)) return;
    if (form->objectName() != QStringLiteral("fMain")) {
      form->setWindowTitle(Retranslated(FDictionary, form, "title", form->windowTitle()));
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
      widget->setToolTip(Retranslated(FDictionary, widget, "toolTip", widget->toolTip()));
    } else if (auto* action = qobject_cast<QAction*>(component)) {
      Action(action);
      return;
    } else {
      return;
    }
    if (auto* label = qobject_cast<QLabel*>(component)) {
      // A label the program fills with a line of its own language (a run's closing line, as
      // the command line prints it) keeps it: word by word it would come out mixed.
      if (!label->property(kUntranslatedProperty).toBool())
        label->setText(Retranslated(FDictionary, label, "text", label->text()));
    } else if (qobject_cast<QMenuBar*>(component) || qobject_cast<QMenu*>(component)) {
      Menu(static_cast<QWidget*>(component));
    } else if (auto* box = qobject_cast<QCheckBox*>(component)) {
      box->setText(Retranslated(FDictionary, box, "text", box->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
      button->setText(Retranslated(FDictionary, button, "text", button->text()));
    } else if (auto* combo = qobject_cast<QComboBox*>(component)) {
      const int selected = combo->currentIndex();
      for (int i = 0; i < combo->count(); ++i) {
        combo->setItemText(i, Retranslated(FDictionary, combo, "item", i, combo->itemText(i)));
      }
      combo->setCurrentIndex(selected);
    } else if (auto* group = qobject_cast<QGroupBox*>(component)) {
      group->setTitle(Retranslated(FDictionary, group, "title", group->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(component)) {
      for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabText(i, Retranslated(FDictionary, tabs, "tab", i, tabs->tabText(i)));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
      if (QTreeWidgetItem* header = tree->headerItem()) {
        for (int i = 0; i < header->columnCount(); ++i) {
          header->setText(i, Retranslated(FDictionary, tree, "column", i, header->text(i)));
        }
      }
    } else if (auto* table = qobject_cast<QTableWidget*>(component)) {
      for (int i = 0; i < table->columnCount(); ++i) {
        if (QTableWidgetItem* item = table->horizontalHeaderItem(i)) {
          item->setText(Retranslated(FDictionary, table, "column", i, item->text()));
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
    KeepAccelerators(menu);
  }

 private:
  bool First(const QObject* object) { return FDone.insert(object).second; }

  void Action(QAction* action) {
    if (action->isSeparator() || !First(action)) return;
    action->setText(Retranslated(FDictionary, action, "text", action->text()));
    action->setToolTip(Retranslated(FDictionary, action, "toolTip", action->toolTip()));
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
  if (form == nullptr) return;
  TTranslator(dictionary).Form(form);
}

void TranslateForm(QWidget* form) {
  if (Dictionary) TranslateForm(*Dictionary, form);
}

void ApplyLanguage(TDictionary& dictionary) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(window) != nullptr) continue;
    TranslateForm(dictionary, window);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(window, &change);
  }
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
  dictionary.OnLanguageChanged = [guard, &dictionary](int languageIndex) {
    if (guard.isNull()) return;
    for (QAction* item : guard->actions()) {
      if (item->data().toInt() == languageIndex) item->setChecked(true);
    }
    ApplyLanguage(dictionary);
  };
  return languages;
}

}  // namespace parlovex
