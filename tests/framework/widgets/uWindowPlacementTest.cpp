/*
 * Tests RWFormPos, which writes a widget's placement to the settings section named after its
 * object name when its flag is true and reads it back when the flag is false. Each test writes
 * from one widget and reads into a fresh widget with the same name, then checks position, size and
 * window state. The cases cover a normal window, a maximised window that keeps its normal
 * geometry, a minimised window stored as normal, placements pulled back from off every screen, and
 * a fixed-size window that stores only its position.
 */
#include "framework/widgets/uWindowPlacement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// A plain QWidget is used, so only RWFormPos's own handling of the placement is tested.
std::unique_ptr<QWidget> MakeForm(const char* name) {
  auto form = std::make_unique<QWidget>();
  form->setObjectName(QString::fromLatin1(name));
  return form;
}

TEST(RWControlsTest, WindowPlacementRoundTrip) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  auto form = MakeForm("fMain");
  form->resize(400, 300);
  form->move(30, 40);
  RWFormPos(ini, form.get(), true);
  EXPECT_EQ(ini.ReadString("fMain", "WindowState", ""), "wsNormal");
  EXPECT_EQ(ini.ReadNum("fMain", "Width", 0), 400);
  EXPECT_EQ(ini.ReadNum("fMain", "Left", 0), 30);
  auto again = MakeForm("fMain");
  RWFormPos(ini, again.get(), false);
  EXPECT_EQ(again->pos(), QPoint(30, 40));
  EXPECT_EQ(again->size(), QSize(400, 300));
  EXPECT_FALSE(again->isMaximized());
}

TEST(RWControlsTest, MaximisedWindowKeepsItsNormalPlacement) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  auto form = MakeForm("fMain");
  form->resize(400, 300);
  form->move(30, 40);
  // The first write, while normal, records 30,40 and 400x300. After maximising, the second write
  // keeps those as Left and Width and changes only WindowState.
  RWFormPos(ini, form.get(), true);
  form->setWindowState(Qt::WindowMaximized);
  form->show();
  ASSERT_TRUE(form->isMaximized());
  RWFormPos(ini, form.get(), true);
  EXPECT_EQ(ini.ReadString("fMain", "WindowState", ""), "wsMaximized");
  EXPECT_EQ(ini.ReadNum("fMain", "Left", 0), 30);
  EXPECT_EQ(ini.ReadNum("fMain", "Width", 0), 400);
  auto again = MakeForm("fMain");
  RWFormPos(ini, again.get(), false);
  EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
  // Minimised windows come back as normal ones.
  auto minimised = MakeForm("fMin");
  // The widget is never shown; only its minimised state flag decides what is written.
  minimised->setWindowState(Qt::WindowMinimized);
  RWFormPos(ini, minimised.get(), true);
  EXPECT_EQ(ini.ReadString("fMin", "WindowState", ""), "wsNormal");
}

TEST(RWControlsTest, PlacementOffEveryScreenComesBackToThePrimaryScreen) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int left, top, width, height;
  };
  // Width and height may be shrunk on reading, so the check uses a 30-pixel strip at the window's
  // top. That strip must meet the available area and must not start above it.
  const Case cases[] = {{5000, 4000, 300, 200},
                        {-2000, 10, 300, 200},
                        {10, -500, 300, 200},   // the title bar above the screen
                        {0, 0, 20000, 20000}};  // reachable, but larger than the screen
  for (const Case& c : cases) {
    ini.WriteNum("fOpts", "Left", c.left);
    ini.WriteNum("fOpts", "Top", c.top);
    ini.WriteNum("fOpts", "Width", c.width);
    ini.WriteNum("fOpts", "Height", c.height);
    auto form = MakeForm("fOpts");
    RWFormPos(ini, form.get(), false);
    const QRect top(form->pos(), QSize(form->width(), 30));
    EXPECT_TRUE(area.intersects(top)) << c.left << "," << c.top;
    EXPECT_GE(form->y(), area.y()) << c.left << "," << c.top;
  }
  // A window that is on screen stays where it was put.
  ini.WriteNum("fOpts", "Left", 10);
  ini.WriteNum("fOpts", "Top", 20);
  ini.WriteNum("fOpts", "Width", 100);
  ini.WriteNum("fOpts", "Height", 100);
  auto form = MakeForm("fOpts");
  RWFormPos(ini, form.get(), false);
  EXPECT_EQ(form->pos(), QPoint(10, 20));
}

TEST(RWControlsTest, FixedSizeWindowStoresOnlyItsPosition) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  auto form = MakeForm("fAbout");
  // A fixed size makes RWFormPos write only the position. The section then holds exactly Left and
  // Top, in that order, and reading keeps the fixed 200x100.
  form->setFixedSize(200, 100);
  form->move(5, 6);
  RWFormPos(ini, form.get(), true);
  std::vector<std::string> keys;
  ini.ReadSection("fAbout", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"Left=5", "Top=6"}));
  auto again = MakeForm("fAbout");
  again->setFixedSize(200, 100);
  RWFormPos(ini, again.get(), false);
  EXPECT_EQ(again->pos(), QPoint(5, 6));
  EXPECT_EQ(again->size(), QSize(200, 100));
}

}  // namespace
}  // namespace parlovex
