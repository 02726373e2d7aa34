// Drives a periodically saved file from the window program's event loop: a timer that calls its
// save tick every SaveInterval milliseconds, and the check of the watched files whenever the
// application becomes active.
#pragma once

#include <QObject>
#include <QTimer>

namespace parlovex {

class TDFile;

class TDFileTimer : public QObject {
  Q_OBJECT

 public:
  // The file must outlive this object.
  explicit TDFileTimer(TDFile& file, QObject* parent = nullptr);

  QTimer& Timer() { return FTimer; }

 public slots:
  // Qt's application-state change; becoming active checks the watched files.
  void ApplicationStateChanged(Qt::ApplicationState state);

 private:
  TDFile& FFile;
  QTimer FTimer;
};

}  // namespace parlovex
