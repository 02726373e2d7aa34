// A field for a file or folder path: takes a file or folder dropped on it, and shows a path
// that is not there with a warning mark and a tooltip that says what is missing, in the
// field's normal colours.
#pragma once

#include <QLineEdit>
#include <QString>

class QAction;
class QMimeData;

namespace parlovex {

class TPathEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TPathEdit(QWidget* parent = nullptr);

  // Problem: what is missing, as a sentence; empty when the path is fine. The mark and the
  // tooltip come and go with it.
  void SetProblem(const QString& problem);
  QString Problem() const { return FProblem; }
  bool Marked() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* FMark = nullptr;
  QString FProblem;
};

// The local path a drop carries: the first local file or folder, a folder ending with "/";
// empty when it carries none.
QString DroppedPath(const QMimeData* data);

}  // namespace parlovex
