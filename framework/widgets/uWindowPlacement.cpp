/*
 * Reads or writes a window's placement in the settings section named after the window, and keeps a
 * restored window where the mouse can reach it. RWFormPos reads with the current size and a
 * centred position as defaults, then always calls KeepOnScreen. KeepOnScreen tests the top strip
 * of the frame against every screen's available area and recentres the window on the primary
 * screen when no screen shows enough of it.
 */
#include "framework/widgets/uWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace parlovex {

namespace {

std::string Name(const QObject* object) {
  return object->objectName().toStdString();
}

// Equal minimum and maximum size mean a fixed size; such a window stores only Left and Top.
bool Sizeable(const QWidget* form) {
  return form->minimumSize() != form->maximumSize();
}

QRect PrimaryArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen an 800 x 600 area at the origin is used.
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// Enough of the window's top edge to grab it with the mouse.
bool Reachable(const QRect& frame) {
  // The strip is at most 30 pixels high. Example: a 400-wide window at x = -380 on a single screen
  // starting at 0 shows 20 pixels, fewer than 50, so it is unreachable.
  const QRect top(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 30));
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect visible = top.intersected(screen->availableGeometry());
    if (visible.width() >= std::min(frame.width(), 50) && visible.height() >= 1) return true;
  }
  return false;
}

}  // namespace

void RWFormPos(TDIniFile& ini, QWidget* form, bool save) {
  const std::string section = Name(form);
  const bool sizeable = Sizeable(form);
  // 2 is the index of "wsMaximized"; full screen counts as maximised. On reading, the current
  // state is the default.
  int state = form->isMaximized() || form->isFullScreen() ? 2 : 0;
  if (sizeable) ini.RWEnumOrdinal(section, "WindowState", kWindowStateIdentifiers, state, save);
  if (save) {
    if (state == 2) return;  // the normal placement stored before stays
    if (sizeable) {
      ini.WriteNum(section, "Width", form->width());
      ini.WriteNum(section, "Height", form->height());
    }
    ini.WriteNum(section, "Left", form->x());
    ini.WriteNum(section, "Top", form->y());
    return;
  }
  int width = form->width();
  int height = form->height();
  if (sizeable) {
    width = ini.ReadNum(section, "Width", width);
    height = ini.ReadNum(section, "Height", height);
  }
  const QRect area = PrimaryArea();
  // Example: with an area of 1920 x 1040 at the origin and a width of 800, the default left is
  // 560.
  const int left = ini.ReadNum(section, "Left", area.x() + (area.width() - width) / 2);
  const int top = ini.ReadNum(section, "Top", area.y() + (area.height() - height) / 2);
  form->resize(width, height);
  form->move(left, top);
  KeepOnScreen(form);
  if (sizeable) {
    // The state of a window of fixed size is left alone.
    form->setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
  }
}

void KeepOnScreen(QWidget* form) {
  const QRect frame(form->pos(), form->size());
  if (Reachable(frame)) return;
  const QRect area = PrimaryArea();
  // Clamped to the area first, so the centred position never falls left of or above it.
  const int width = std::min(form->width(), area.width());
  const int height = std::min(form->height(), area.height());
  form->resize(width, height);
  form->move(area.x() + (area.width() - form->width()) / 2,
             area.y() + (area.height() - form->height()) / 2);
}

}  // namespace parlovex
