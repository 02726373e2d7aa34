// The export dialog: three fields and their choosers, confirmed once source and target are given.
#include "app/uExportDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/core/uFileOperations.h"
#include "framework/dialogs/uFileDialogs.h"
#include "framework/platform/uFileSystem.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// Trims the path and ends it with "/" unless it is empty or already ends with one, so an empty
// field stays empty; " /home/a " becomes "/home/a/".
std::string AsFolder(const QString& path) {
  std::string folder = path.trimmed().toStdString();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::optional<TExportChoice> AskExport(QWidget* Parent, const TExportChoice& Initial) {
  QDialog dialog(Parent);
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  dialog.setWindowTitle(Translated("Export"));
  auto* grid = new QGridLayout(&dialog);
  auto* source = new QLineEdit(ToQString(Initial.Source), &dialog);
  source->setObjectName(QStringLiteral("EditExportSource"));
  source->setMinimumWidth(420);
  auto* sourceTable = new QPushButton(Translated("Table..."), &dialog);
  auto* sourceFolder = new QPushButton(Translated("Folder..."), &dialog);
  auto* target = new QLineEdit(ToQString(Initial.Target), &dialog);
  target->setObjectName(QStringLiteral("EditExportTarget"));
  auto* targetFolder = new QPushButton(Translated("Folder..."), &dialog);
  auto* format = new QComboBox(&dialog);
  format->setObjectName(QStringLiteral("ComboExportFormat"));
  format->addItem(Translated("HTML pages"));
  format->addItem(Translated("Text files"));
  format->addItem(Translated("JSON files"));
  // The combo's rows must keep the order of the TExportFormat values, because the index is cast to
  // the enum here and back again when the choice is built.
  format->setCurrentIndex(static_cast<int>(Initial.Format));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);

  grid->addWidget(new QLabel(Translated("History (ICQ 2003b table, XML or QIP folder):"), &dialog),
                  0, 0, 1, 3);
  grid->addWidget(source, 1, 0);
  grid->addWidget(sourceTable, 1, 1);
  grid->addWidget(sourceFolder, 1, 2);
  grid->addWidget(new QLabel(Translated("Export into folder:"), &dialog), 2, 0, 1, 3);
  grid->addWidget(target, 3, 0);
  grid->addWidget(targetFolder, 3, 2);
  grid->addWidget(new QLabel(Translated("Format:"), &dialog), 4, 0, 1, 3);
  grid->addWidget(format, 5, 0);
  grid->addWidget(buttons, 6, 0, 1, 3);

  // Ok is enabled only while both trimmed fields hold text; the call right after the lambda sets
  // the state for Initial before any edit is made.
  auto update = [&] {
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!source->text().trimmed().isEmpty() && !target->text().trimmed().isEmpty());
  };
  update();
  QObject::connect(source, &QLineEdit::textChanged, &dialog, update);
  QObject::connect(target, &QLineEdit::textChanged, &dialog, update);
  // These handlers capture the dialog's locals by reference, so they must only run inside exec(),
  // while this function's frame is still alive.
  QObject::connect(sourceTable, &QPushButton::clicked, &dialog, [&] {
    const auto chosen = OpenFileDialog(
        &dialog, Translated("Select the ICQ 2003b table to export"), source->text(), QString(),
        {{QStringLiteral("ICQ 2003b Messages"), {QStringLiteral("Messages*.dbf")}},
         {QStringLiteral("Database file"), {QStringLiteral("dbf")}},
         {QStringLiteral("All Files"), {QStringLiteral("*")}}},
        1);
    // A cancelled chooser leaves the field as it was.
    if (chosen) source->setText(*chosen);
  });
  QObject::connect(sourceFolder, &QPushButton::clicked, &dialog, [&] {
    const auto chosen = FolderDialog(
        &dialog, Translated("Select the folder of XML or QIP history to export"), source->text());
    // A chosen folder gets its "/" so that it is read as a folder, like the target.
    if (chosen) source->setText(ToQString(AsFolder(*chosen)));
  });
  QObject::connect(targetFolder, &QPushButton::clicked, &dialog, [&] {
    const auto chosen =
        FolderDialog(&dialog, Translated("Select the folder to export into"), target->text());
    if (chosen) target->setText(ToQString(AsFolder(*chosen)));
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // On cancel nothing is returned, and the child widgets go away with the dialog when the function
  // returns.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;

  TExportChoice choice;
  // A folder is read as a folder whether or not it was typed with its "/".
  std::string path = ResolvePath(source->text().trimmed().toStdString());
  // Only an existing folder gains the "/"; a table file path is kept as typed, so "/x/history"
  // that is a folder becomes "/x/history/".
  if (FolderExists(path) && path.back() != '/') path += '/';
  choice.Source = path;
  // The target is resolved first and then always ends with "/", unless the field is empty.
  choice.Target = AsFolder(ToQString(ResolvePath(target->text().trimmed().toStdString())));
  choice.Format = static_cast<TExportFormat>(format->currentIndex());
  return choice;
}

}  // namespace parlovex
