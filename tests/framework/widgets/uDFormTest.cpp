// The framework window base: placement through the settings file, off-screen placements pulled
// back, the caption, and the shared look switched for every open window.
#include "framework/widgets/uDForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// Reads the whole saved settings file as raw text, so the tests can search it for the expected key
// lines.
std::string FileText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A framework dialog and a framework main window, named as the settings section.
std::unique_ptr<TDForm> MakeDialog(const char* name) {
  // The object name is the settings section. Two forms with the same name therefore read and write
  // one stored placement, which the round-trip tests depend on.
  auto form = std::make_unique<TDForm>();
  form->setObjectName(QString::fromLatin1(name));
  return form;
}

// Each test gets a fresh settings file in its own temporary folder, started as the main settings
// before the test body runs. The destructor stops the settings and resets the shared look to
// textured with no colour, so a look switched in one test does not carry into the next.
class DFormTest : public ::testing::Test {
 protected:
  // dir is declared before fileName, so it is built first and dir.dir() is ready when fileName is
  // initialised.
  DFormTest() : fileName(dir.dir() + "Parlovex.ini") { StartMainIni(fileName); }
  ~DFormTest() override {
    StopMainIni();
    SetFormLook(true, QColor());
  }
  TempDir dir;
  std::string fileName;
};

// The inner scope matters: the form must be destroyed, which writes its placement, before
// StopMainIni saves the file.
TEST_F(DFormTest, PlacementRoundTripThroughTheSettingsFile) {
  {
    auto form = MakeDialog("fPlaced");
    form->resize(320, 210);
    form->StorePlacement();  // nothing stored yet: the size stays, the window is centred
    EXPECT_EQ(form->size(), QSize(320, 210));
    form->resize(300, 200);
    form->move(40, 50);
  }               // destroyed: the placement is written
  StopMainIni();  // saves the file
  const std::string text = FileText(fileName);
  // Each expected key is searched for as a substring of the saved text. A failure prints the
  // missing key and the whole file.
  for (const char* line :
       {"[fPlaced]", "WindowState=wsNormal", "Width=300", "Height=200", "Left=40", "Top=50"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

  // Restarting from the same file shows that the values come back from disk, not from settings
  // still held in memory.
  StartMainIni(fileName);
  auto again = MakeDialog("fPlaced");
  // Now that the section exists, StorePlacement restores the saved 40,50 and 300x200 instead of
  // keeping the size and centring.
  again->StorePlacement();
  EXPECT_TRUE(again->PlacementStored());
  EXPECT_EQ(again->pos(), QPoint(40, 50));
  EXPECT_EQ(again->size(), QSize(300, 200));
}

TEST_F(DFormTest, MaximisedStateIsStoredAndTheMainWindowClassWorksToo) {
  {
    TDFormOf<QMainWindow> form;
    form.setObjectName(QStringLiteral("fWide"));
    form.StorePlacement();
    form.resize(250, 150);
    form.move(10, 20);
    // This writes the normal placement, 250x150 at 10,20. Destroying the maximised form then
    // stores wsMaximized while Width and Left keep these normal values.
    form.RWPlacement(true);  // the normal placement, before maximising
    form.showMaximized();
    // Lets the window system apply the maximised state before the form is destroyed and writes its
    // placement.
    QApplication::processEvents();
  }
  // The settings were not stopped, so these reads come from the running settings.
  EXPECT_EQ(MainIni->ReadString("fWide", "WindowState", ""), "wsMaximized");
  EXPECT_EQ(MainIni->ReadNum("fWide", "Width", 0), 250);
  EXPECT_EQ(MainIni->ReadNum("fWide", "Left", 0), 10);
  TDFormOf<QMainWindow> again;
  again.setObjectName(QStringLiteral("fWide"));
  again.StorePlacement();
  EXPECT_TRUE(again.windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(DFormTest, PlacementOffEveryScreenIsPulledBackOntoTheAvailableArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int Left, Top;
  };
  // Each case puts the stored window far off one side of the primary screen's available area:
  // left, right, above and below.
  for (const Case c : {Case{-5000, 40}, Case{area.right() + 2000, 10}, Case{30, -4000},
                       Case{20, area.bottom() + 500}}) {
    MainIni->WriteNum("fLost", "Left", c.Left);
    MainIni->WriteNum("fLost", "Top", c.Top);
    MainIni->WriteNum("fLost", "Width", 200);
    MainIni->WriteNum("fLost", "Height", 100);
    auto form = MakeDialog("fLost");
    form->StorePlacement();
    // The whole placed rectangle must lie inside the available area, and the stored 200x100 size
    // must be kept. Only the position is moved.
    const QRect placed(form->pos(), form->size());
    EXPECT_TRUE(area.contains(placed)) << c.Left << "," << c.Top;
    EXPECT_EQ(form->size(), QSize(200, 100));
  }
}

TEST_F(DFormTest, WithoutSettingsNothingIsStored) {
  // With the settings stopped, StorePlacement and RWPlacement have nothing to read or write. The
  // form keeps its own size and reports no stored placement.
  StopMainIni();
  auto form = MakeDialog("fFree");
  form->resize(200, 100);
  form->StorePlacement();
  form->RWPlacement(true);
  EXPECT_FALSE(form->PlacementStored());
  EXPECT_EQ(form->size(), QSize(200, 100));
}

TEST_F(DFormTest, Caption) {
  auto form = MakeDialog("fCaption");
  // The caption holds non-ASCII UTF-8 text. It must come back unchanged from Caption and appear as
  // the same characters in windowTitle.
  form->SetCaption("Zpráva – Parlovex");
  EXPECT_EQ(form->Caption(), "Zpráva – Parlovex");
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zpráva – Parlovex"));
}

// Counts the paint events a window receives.
class PaintCounter : public QObject {
 public:
  int Count = 0;
  // Returning false never swallows the event, so the window still paints while its paints are
  // counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

TEST_F(DFormTest, LookSwitchRepaintsEveryWindowGradientOrPlain) {
  const QColor colour(200, 120, 60);
  auto first = MakeDialog("fFirst");
  auto second = MakeDialog("fSecond");
  for (TDForm* form : {first.get(), second.get()}) {
    form->resize(160, 200);
    form->show();
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
  PaintCounter firstPaints, secondPaints;
  // The counters are installed only after both windows are exposed, so they count the repaints
  // caused by the look switch.
  first->installEventFilter(&firstPaints);
  second->installEventFilter(&secondPaints);

  // In the plain look the colour is used as it is. Both the top row (y 2) and the bottom row (y
  // 197) of the 160-pixel-high window must have exactly that colour.
  SetFormLook(false, colour);
  EXPECT_FALSE(FormLookTexture());
  EXPECT_EQ(FormLookColor(), colour);
  // QTRY_VERIFY keeps processing events until it holds, because repaints arrive asynchronously.
  QTRY_VERIFY(firstPaints.Count > 0 && secondPaints.Count > 0);
  QImage plain = first->grab().toImage();
  EXPECT_EQ(plain.pixelColor(80, 2), colour);
  EXPECT_EQ(plain.pixelColor(80, 197), colour);

  firstPaints.Count = secondPaints.Count = 0;
  // In the textured look the gradient makes the top lighter and the bottom darker than the base
  // colour.
  SetFormLook(true, colour);
  QTRY_VERIFY(firstPaints.Count > 0 && secondPaints.Count > 0);
  QImage textured = second->grab().toImage();
  const QColor top = textured.pixelColor(80, 2), bottom = textured.pixelColor(80, 197);
  EXPECT_NE(top, bottom);
  EXPECT_GT(top.lightness(), colour.lightness());
  EXPECT_LT(bottom.lightness(), colour.lightness());

  // Without a colour of its own the look takes the palette's button colour.
  SetFormLook(false, QColor());
  EXPECT_EQ(first->grab().toImage().pixelColor(80, 100), first->palette().color(QPalette::Button));
  // The counters are declared after the windows and so are destroyed before them. The filters are
  // therefore detached here, explicitly.
  first->removeEventFilter(&firstPaints);
  second->removeEventFilter(&secondPaints);
}

}  // namespace
}  // namespace parlovex
