// The sounds dialog.
#include "framework/dialogs/uSounds.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>

#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uSound.h"
#include "framework/settings/uDictionary.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// A QPointer turns null by itself once the dialog it points to is destroyed. ShowSoundsDialog sets
// it only for the time of exec, and VisibleSoundsDialog reads it.
QPointer<TfSounds> gVisible;

}  // namespace

TfSounds::TfSounds(QWidget* parent) : TDForm(parent) {
  setObjectName(QStringLiteral("fSounds"));
  setWindowTitle(QStringLiteral("Sounds"));
  auto* layout = new QVBoxLayout(this);
  ListSounds = new QTreeWidget(this);
  ListSounds->setObjectName(QStringLiteral("ListSounds"));
  ListSounds->setHeaderLabels({QStringLiteral("Event"), QStringLiteral("Sound")});
  ListSounds->setRootIsDecorated(false);
  ListSounds->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const TEventSound& sound : EventSounds()) {
    auto* item = new QTreeWidgetItem(ListSounds);
    item->setText(0, ToQString(TranslateLine(sound.Title)));
    item->setText(1, ToQString(sound.FreedesktopName));
    // The event's Windows name travels in the first column's user data. The shown title is
    // translated, so Apply and PlaySelected read this data back to name the event.
    item->setData(0, Qt::UserRole, ToQString(sound.WindowsName));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Each check box starts from the switch as it stands now, which ShowSoundsDialog has just
    // reread from the settings file.
    item->setCheckState(0, SoundEnabled(sound.WindowsName) ? Qt::Checked : Qt::Unchecked);
  }
  ListSounds->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The first row is made current so that Play has something to play. With no event sounds there
  // is no current item, and PlaySelected then does nothing.
  ListSounds->setCurrentItem(ListSounds->topLevelItem(0));
  layout->addWidget(ListSounds);

  auto* buttons = new QHBoxLayout;
  auto make = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromUtf8(name));
    return b;
  };
  ButtonPlay = make("ButtonPlay", "&Play");
  ButtonOK = make("ButtonOK", "&OK");
  ButtonCancel = make("ButtonCancel", "&Cancel");
  ButtonOK->setDefault(true);
  buttons->addWidget(ButtonPlay);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  connect(ButtonPlay, &QPushButton::clicked, this, &TfSounds::PlaySelected);
  // The switches are applied before accept, so they are in force once exec returns. Cancel only
  // rejects, which leaves every switch as it was.
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    Apply();
    accept();
  });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListSounds, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { ButtonPlay->setEnabled(current != nullptr); });
  TranslateForm(this);
  resize(sizeHint().width() + 40, sizeHint().height());
}

// Every row is written, changed or not, and the whole section is then saved to the settings file
// when there is one.
void TfSounds::Apply() {
  for (int i = 0; i < ListSounds->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = ListSounds->topLevelItem(i);
    SetSoundEnabled(item->data(0, Qt::UserRole).toString().toStdString(),
                    item->checkState(0) == Qt::Checked);
  }
  if (MainIni) RWSounds(*MainIni, true);
}

void TfSounds::PlaySelected() {
  if (const QTreeWidgetItem* item = ListSounds->currentItem())
    PlayWindowsSoundAlways(item->data(0, Qt::UserRole).toString().toStdString());
}

void ShowSoundsDialog(QWidget* parent) {
  // The switches as the settings file holds them now (it may have been edited meanwhile).
  if (MainIni) RWSounds(*MainIni, false);
  // The dialog lives on the stack, and gVisible is set around exec so that code running inside the
  // modal loop can reach it. Afterwards it is cleared by hand, though the QPointer would also
  // clear itself.
  TfSounds dialog(parent);
  gVisible = &dialog;
  dialog.exec();
  gVisible = nullptr;
}

TfSounds* VisibleSoundsDialog() {
  return gVisible.data();
}

}  // namespace parlovex
