// The open-file and folder dialogs of the windows (Qt's own dialogs, never the platform's), with
// a test hook: answers queued by a test are taken instead of showing a dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace parlovex {

// One filter entry: a description and its extensions ("dbf", or a pattern holding a "." such as
// "Messages*.dbf").
struct TFileFilter {
  QString Description;
  QStringList Extensions;
};

// Qt's form of the entries: description + " (" + patterns joined by ";" + ")" for each, joined
// by ";;", with "All Files (*)" last. Only the descriptions are translated.
QString FileDialogFilter(const QList<TFileFilter>& filters);

// Shows the open-file dialog on the folder and file name given; filterIndex counts from 1.
// Returns the chosen file, or nothing when cancelled.
std::optional<QString> OpenFileDialog(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& fileName,
                                      const QList<TFileFilter>& filters, int filterIndex);
// Shows the folder dialog, starting at folder when not empty. Returns the chosen folder (without
// a trailing "/"), or nothing when cancelled.
std::optional<QString> FolderDialog(QWidget* parent, const QString& caption, const QString& folder);

// Test hook: the next dialog returns answer (nothing = cancelled) without being shown. Answers
// are taken in the order they were queued.
void QueueFileDialogAnswer(std::optional<QString> answer);
// The caption, folder and file name the last dialog was opened with (shown or answered by hook).
struct TFileDialogCall {
  QString Caption, Folder, FileName, Filter;
};
TFileDialogCall LastFileDialogCall();

}  // namespace parlovex
