/*
 * Tests the splash screen. FitSplashSize scales the picture to the work area, FindSplashPicture
 * picks a Logo file, and SplashTexts and PaintSplashPicture build the painted image. TfSplash is a
 * window that waits, fades and deletes itself when closed. Its time comes from a clock function,
 * which the fixture points at FNow. Time moves only when a test changes FNow and then calls Tick
 * or sends an event. Deleted flushes deferred deletes so that a QPointer can show whether the
 * window is gone.
 */
#include "framework/shell/uSplash.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <string>
#include <vector>

#include "framework/core/uProjectInfo.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

struct FitCase {
  QSize Picture, WorkArea;
  bool MayGrow;
  QSize Expected;
};

// The limit is half the work area; for 1920x1080 that is 960x540. An 800x600 picture is 600 high,
// which is over 540, so it is halved to 400x300. A 4000x3000 picture against 512x384 is halved to
// 2000x1500, then 1000x750, then 500x375. A 100x50 picture in 300x300 is grown to 400x200, then
// halved twice to 100x50 to fit within 150x150. Halving 3x3 with integer division stops at 1x1.
TEST(SplashFit, HalvesLargeAndGrowsSmallPictures) {
  const std::vector<FitCase> cases = {
      {{800, 600}, {1920, 1080}, true, {400, 300}},   // halved once: no growing after
      {{960, 540}, {1920, 1080}, true, {960, 540}},   // exactly half fits
      {{4000, 3000}, {1024, 768}, true, {500, 375}},  // halved three times
      {{100, 50}, {1920, 1080}, true, {400, 200}},    // doubled until 200 wide and 192 high
      {{100, 50}, {300, 300}, true, {100, 50}},       // doubled, then halved back to fit
      {{250, 250}, {1920, 1080}, true, {250, 250}},   // large enough already
      {{512, 384}, {1024, 768}, false, {512, 384}},   // the generated picture
      {{512, 384}, {800, 600}, false, {256, 192}},
      {{100, 50}, {1920, 1080}, false, {100, 50}},
      {{0, 50}, {1920, 1080}, true, {0, 0}},  // no picture, no endless doubling
      {{3, 3}, {0, 0}, true, {1, 1}},         // no work area: stops at one pixel
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Picture.width() << "x" << c.Picture.height() << " in "
                                    << c.WorkArea.width() << "x" << c.WorkArea.height());
    EXPECT_EQ(FitSplashSize(c.Picture, c.WorkArea, c.MayGrow), c.Expected);
  }
}

// The checks show Logo.tiff preferred over Logo.png, and Logo.png preferred over Logo.jpg and
// Logo.bmp. With no Logo file, the result is the empty string.
TEST(SplashPicture, FirstExtensionInOrderWins) {
  test::TempDir dir;
  EXPECT_EQ(FindSplashPicture(dir.dir()), "");
  dir.write("Logo.bmp", "x");
  EXPECT_EQ(FindSplashPicture(dir.dir()), dir.dir() + "Logo.bmp");
  dir.write("Logo.jpg", "x");
  dir.write("Logo.png", "x");
  dir.write("logo.tiff", "x");  // names are matched exactly
  EXPECT_EQ(FindSplashPicture(dir.dir()), dir.dir() + "Logo.png");
  dir.write("Logo.tiff", "x");
  EXPECT_EQ(FindSplashPicture(dir.dir()), dir.dir() + "Logo.tiff");
}

TEST(SplashPicture, TextsComeFromTheProjectInformation) {
  const TSplashTexts texts = SplashTexts();
  EXPECT_EQ(texts.Title.toStdString(),
            ProjectInfo(piProductName) + " " + ProjectInfo(piProductVersion));
  EXPECT_FALSE(texts.Release.isEmpty());  // the build time
  EXPECT_EQ(texts.Author.isEmpty(), ProjectInfo(piAuthor).empty());
}

// The 100x50 red picture grows to 400x200, as in the fit cases. White corners show the frame, and
// red at the centre shows that the picture itself is inside. Without a picture, a 512x384 image is
// generated and halved for a smaller work area.
TEST(SplashPicture, SizedFramedAndGeneratedWhenMissing) {
  QImage red(100, 50, QImage::Format_RGB32);
  red.fill(Qt::red);
  const TSplashTexts texts{QStringLiteral("Parlovex 1.0"), QStringLiteral("12/15/26"),
                           QStringLiteral("by Someone")};
  const QImage painted = PaintSplashPicture(red, {1920, 1080}, texts);
  EXPECT_EQ(painted.size(), QSize(400, 200));
  EXPECT_EQ(QColor(painted.pixel(0, 0)), QColor(Qt::white));
  EXPECT_EQ(QColor(painted.pixel(399, 199)), QColor(Qt::white));
  EXPECT_EQ(QColor(painted.pixel(200, 100)), QColor(Qt::red));  // below the title, above the rest
  const QImage generated = PaintSplashPicture(QImage(), {1920, 1080}, {});
  EXPECT_EQ(generated.size(), QSize(512, 384));
  EXPECT_EQ(PaintSplashPicture(QImage(), {800, 600}, {}).size(), QSize(256, 192));
  // The texts are drawn: the same picture without them differs.
  EXPECT_NE(PaintSplashPicture(red, {1920, 1080}, {}), painted);
}

// A splash window on a clock the test moves.
class SplashTest : public ::testing::Test {
 protected:
  // This clock serves the splash that ShowSplashScreen creates. NewSplash gives its own windows
  // the same clock directly.
  void SetUp() override {
    SetSplashClock([this] { return FNow; });
  }
  // BeginClosing comes first because close() is refused while the splash is waiting. Override
  // cursors that ShowSplashScreen(true) pushed are popped, so none leaks into the next test.
  void TearDown() override {
    if (TfSplash* splash = SplashScreen()) {
      splash->BeginClosing();
      splash->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetSplashClock({});
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  }
  QPointer<TfSplash> NewSplash() {
    QPointer<TfSplash> splash = new TfSplash([this] { return FNow; });  // deletes itself on close
    splash->Start(PaintSplashPicture(QImage(), {1024, 768}, {}));
    return splash;
  }
  static void Move(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
  static bool Deleted(const QPointer<TfSplash>& splash) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return splash.isNull();
  }

  // The start lies 1000 ms before the unsigned value wraps, so the 2000 ms wait crosses zero. The
  // elapsed time must still come out right through unsigned subtraction.
  std::uint64_t FNow = std::uint64_t{0} - 1000;  // the clock wraps during the tests
};

// Trace: the alpha is 240 while waiting. At 1999 ms the splash still waits, and at 2000 ms it
// starts closing. During the fade the alpha drops in step with time, 240 to 120 to 0 over 1500 ms.
// One millisecond past the end, the window deletes itself.
TEST_F(SplashTest, WaitsFadesAndCloses) {
  QPointer<TfSplash> splash = NewSplash();
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->size(), QSize(512, 384));
  EXPECT_EQ(splash->Alpha(), 240);
  FNow += 1999;
  splash->Tick();
  EXPECT_EQ(splash->State(), TSplashState::stWait);
  FNow += 1;
  splash->Tick();
  EXPECT_EQ(splash->State(), TSplashState::stClosing);
  const std::vector<std::pair<int, int>> fade = {{0, 240}, {750, 120}, {1500, 0}};
  for (const auto& [elapsed, alpha] : fade) {
    // Elapsed() counts from the start of closing, so adding the difference moves the clock to
    // exactly that point of the fade.
    FNow += static_cast<std::uint64_t>(elapsed) - splash->Elapsed();
    splash->Tick();
    EXPECT_EQ(splash->Alpha(), alpha) << elapsed;
    EXPECT_TRUE(splash->isVisible());
  }
  FNow += 1;
  splash->Tick();
  EXPECT_TRUE(Deleted(splash));
}

TEST_F(SplashTest, CloseIsRefusedWhileWaiting) {
  QPointer<TfSplash> splash = NewSplash();
  FNow += 300;
  // A refused close switches the splash to closing and restarts Elapsed().
  EXPECT_FALSE(splash->close());
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->State(), TSplashState::stClosing);
  EXPECT_EQ(splash->Elapsed(), 0u);  // the fade starts now
  EXPECT_TRUE(splash->close());
  EXPECT_TRUE(Deleted(splash));
}

TEST_F(SplashTest, MouseBeginsClosing) {
  QPointer<TfSplash> moved = NewSplash();
  // Distance is measured from the first position. (20, 20) is about 14.1 pixels from (10, 10) and
  // keeps the splash waiting, while (10, 26) is 16 pixels away and starts closing. MoveCount
  // counts all three moves.
  Move(moved, {10, 10});
  Move(moved, {20, 20});  // 14 pixels away
  EXPECT_EQ(moved->State(), TSplashState::stWait);
  Move(moved, {10, 26});  // 16 pixels away
  EXPECT_EQ(moved->State(), TSplashState::stClosing);
  EXPECT_EQ(moved->MoveCount(), 3);
  moved->close();

  QPointer<TfSplash> clicked = NewSplash();
  // A single mouse press begins closing, without any distance check.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                    QPointF(clicked->mapToGlobal(QPoint(5, 5))), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(clicked, &press);
  EXPECT_EQ(clicked->State(), TSplashState::stClosing);
  clicked->close();
}

// ShowSplashScreen(true) sets a wait cursor, and HideSplashScreen removes it at once. If the 2000
// ms wait is not over, the window stays waiting and the timer begins closing later. Once the
// window is closing, HideSplashScreen(true) removes it at once. After ShowSplashScreen(false), no
// cursor is set, and a hide after 2500 ms starts the fade with Elapsed() at 0.
TEST_F(SplashTest, ShowAndHide) {
  EXPECT_FALSE(SplashScreenVisible());
  HideSplashScreen(true);  // nothing to hide
  ShowSplashScreen(true);
  ASSERT_TRUE(SplashScreenVisible());
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  QPointer<TfSplash> splash = SplashScreen();

  FNow += 500;
  HideSplashScreen(false);  // too early: the timer begins closing at 2000 ms
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(splash->State(), TSplashState::stWait);
  FNow += 1500;
  splash->Tick();
  EXPECT_EQ(splash->State(), TSplashState::stClosing);
  HideSplashScreen(true);
  EXPECT_FALSE(SplashScreenVisible());
  EXPECT_TRUE(Deleted(splash));
  EXPECT_EQ(SplashScreen(), nullptr);

  ShowSplashScreen(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  FNow += 2500;
  HideSplashScreen(false);  // shown long enough: the fade starts now
  EXPECT_EQ(SplashScreen()->State(), TSplashState::stClosing);
  EXPECT_EQ(SplashScreen()->Elapsed(), 0u);
}

// The press starts the 1500 ms fade. One millisecond past it, Tick closes the window, and the
// cursor that ShowSplashScreen(true) set is gone as well.
TEST_F(SplashTest, ACursorSetBySplashComesBackWhenItClosesByItself) {
  ShowSplashScreen(true);
  QPointer<TfSplash> splash = SplashScreen();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splash, &press);
  FNow += 1501;
  splash->Tick();
  EXPECT_TRUE(Deleted(splash));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace parlovex
