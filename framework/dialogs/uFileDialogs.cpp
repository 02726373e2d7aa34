// Qt's file dialogs with the queued answers of tests.
#include "framework/dialogs/uFileDialogs.h"

#include <QFileDialog>
#include <deque>

#include "framework/settings/uDictionary.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// Answers queued by QueueFileDialogAnswer, taken from the front by whichever dialog function runs
// next; a queued empty optional acts as a cancel.
std::deque<std::optional<QString>>& QueuedAnswers() {
  static std::deque<std::optional<QString>> answers;
  return answers;
}

TFileDialogCall& LastCall() {
  static TFileDialogCall call;
  return call;
}

QString Tr(const QString& text) {
  return Translated(text.toStdString());
}

}  // namespace

// Extensions without a dot become "*." patterns and the others are kept as they are: description
// "Tables" with "dbf", "Messages*.dbf" and "*" gives "Tables (*.dbf Messages*.dbf *)", with the
// description translated.
QString FileDialogFilter(const QList<TFileFilter>& filters) {
  QStringList entries;
  for (const TFileFilter& f : filters) {
    QStringList patterns;
    for (const QString& e : f.Extensions)
      patterns << (e.contains(QLatin1Char('.')) || e == QStringLiteral("*")
                       ? e
                       : QStringLiteral("*.") + e);
    entries << Tr(f.Description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QStringLiteral(")");
  }
  return entries.join(QStringLiteral(";;"));
}

std::optional<QString> OpenFileDialog(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& fileName,
                                      const QList<TFileFilter>& filters, int filterIndex) {
  const QString filter = FileDialogFilter(filters);
  // Recorded before the hook is checked, so a test sees the call even when no dialog is shown.
  LastCall() = {caption, folder, fileName, filter};
  if (!QueuedAnswers().empty()) {
    std::optional<QString> answer = QueuedAnswers().front();
    QueuedAnswers().pop_front();
    return answer;
  }
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The filter is split on the same ";;" that joined its entries, so filterIndex 2 selects the
  // second entry; an index outside 1..count leaves Qt's own choice.
  const QStringList names = filter.split(QStringLiteral(";;"));
  if (filterIndex >= 1 && filterIndex <= names.size())
    dialog.selectNameFilter(names[filterIndex - 1]);
  if (!fileName.isEmpty()) dialog.selectFile(fileName);
  // Cancelling, or accepting with nothing selected, gives an empty result.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> FolderDialog(QWidget* parent, const QString& caption,
                                    const QString& folder) {
  // A folder dialog has no file name or filter, so both are recorded empty.
  LastCall() = {caption, folder, {}, {}};
  if (!QueuedAnswers().empty()) {
    std::optional<QString> answer = QueuedAnswers().front();
    QueuedAnswers().pop_front();
    return answer;
  }
  QFileDialog dialog(parent, caption, folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void QueueFileDialogAnswer(std::optional<QString> answer) {
  QueuedAnswers().push_back(std::move(answer));
}

TFileDialogCall LastFileDialogCall() {
  return LastCall();
}

}  // namespace parlovex
