// The path field: drops of local files and the mark of a missing path.
#include "framework/widgets/uPathEdit.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

namespace parlovex {

// Returns at the first local URL, so later files in the same drop are ignored; URLs that are not
// local files are skipped.
QString DroppedPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    QString path = url.toLocalFile();
    // A path that already ends in "/" gets no second one.
    if (QFileInfo(path).isDir() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
  }
  return {};
}

TPathEdit::TPathEdit(QWidget* parent) : QLineEdit(parent) {
  setAcceptDrops(true);
  // The mark is an action drawn inside the field at its trailing end; it stays hidden until
  // SetProblem is given a non-empty text.
  FMark =
      addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
  FMark->setObjectName(QStringLiteral("MissingMark"));
  FMark->setVisible(false);
}

void TPathEdit::SetProblem(const QString& problem) {
  // The same problem set again changes nothing.
  if (problem == FProblem) return;
  FProblem = problem;
  FMark->setVisible(!problem.isEmpty());
  FMark->setToolTip(problem);
  setToolTip(problem);
}

bool TPathEdit::Marked() const {
  return FMark->isVisible();
}

void TPathEdit::dragEnterEvent(QDragEnterEvent* event) {
  // Accepted only when the field is editable and the drop carries a local path; any other drag
  // goes to QLineEdit's own handling.
  if (!isReadOnly() && !DroppedPath(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void TPathEdit::dragMoveEvent(QDragMoveEvent* event) {
  // The move must repeat the enter test.
  if (!isReadOnly() && !DroppedPath(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dragMoveEvent(event);
}

void TPathEdit::dropEvent(QDropEvent* event) {
  const QString path = isReadOnly() ? QString() : DroppedPath(event->mimeData());
  if (path.isEmpty()) {
    QLineEdit::dropEvent(event);
    return;
  }
  // The whole field: a path dropped into the middle of another would name nothing.
  setText(path);
  // Position 0 shows the start of a long path rather than its end.
  setCursorPosition(0);
  event->acceptProposedAction();
}

}  // namespace parlovex
