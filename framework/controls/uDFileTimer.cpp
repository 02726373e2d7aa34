/*
 * Runs a periodic save and a files check from the Qt event loop: a timer calls the file's save
 * tick on each timeout, and the application's change to active triggers the watched-files check.
 * Exceptions from either are logged and not let through.
 */
#include "framework/controls/uDFileTimer.h"

#include <QGuiApplication>
#include <exception>

#include "framework/core/uDFile.h"
#include "framework/core/uMsg.h"
#include "framework/core/uWatch.h"

namespace parlovex {

// The interval is read from the file once, here; a later change of SaveInterval does not reach the
// running timer.
TDFileTimer::TDFileTimer(TDFile& file, QObject* parent) : QObject(parent), FFile(file) {
  FTimer.setInterval(static_cast<int>(FFile.SaveInterval()));
  connect(&FTimer, &QTimer::timeout, this, [this] {
    // An error must not leave the event loop; the next tick tries again.
    try {
      FFile.SaveTick();
    } catch (const std::exception& e) {
      LogException(e);
    }
  });
  FTimer.start();
  // The cast gives null when the application object is not a QGuiApplication, and then only the
  // save timer runs.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            &TDFileTimer::ApplicationStateChanged);
  }
}

void TDFileTimer::ApplicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive) return;
  try {
    WatchApplicationActivated();
  } catch (const std::exception& e) {
    LogException(e);
  }
}

}  // namespace parlovex
