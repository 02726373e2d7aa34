/*
 * Builds and shows the start-up splash. FindSplashPicture finds a logo file, and
 * PaintSplashPicture fits it with FitSplashSize (or uses a generated gradient), draws SplashTexts
 * on it, and hands it to a TfSplash. A TfSplash stays in stWait, then its timer fades its opacity
 * in stClosing until it closes and deletes itself. A click, mouse travel, a close request or
 * HideSplashScreen can start the fade early. The process's single splash is kept in shared globals
 * as a QPointer, together with the clock given to new windows and whether the busy cursor is
 * overridden.
 */
#include "framework/shell/uSplash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <array>

#include "framework/core/uFileOperations.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uLogger.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uProjectInfo.h"
#include "framework/platform/uSystem.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// FindSplashPicture returns the first file that exists in this order, so Logo.tiff wins over
// Logo.png.
constexpr std::array<std::string_view, 10> kPictureExtensions = {
    "tiff", "tif", "tga", "ppm", "png", "gif", "jfif", "jpeg", "jpg", "bmp"};
constexpr QSize kGeneratedSize(512, 384);
constexpr int kTitleMargin = 16;
constexpr int kBottomMargin = 9;
constexpr int kLeftMargin = 9;
constexpr int kRightMargin = 10;

struct TSplashGlobals {
  QPointer<TfSplash> Splash;
  TSplashClock Clock;
  bool OverrideCursor = false;  // the busy cursor set by ShowSplashScreen
};

TSplashGlobals& Globals() {
  static TSplashGlobals globals;
  return globals;
}

// The flag makes sure each override from ShowSplashScreen is restored once, whether
// HideSplashScreen or the window's closeEvent gets there first.
void RestoreCursor() {
  TSplashGlobals& globals = Globals();
  if (globals.OverrideCursor) {
    QApplication::restoreOverrideCursor();
    globals.OverrideCursor = false;
  }
}

// Release dates that cannot be read are left out rather than reported.
class TSilentLogger final : public TLogger {
 public:
  // Given to TextToDateTime so that an unreadable release text writes nothing to the log.
  void Add(std::string_view, TMessageLevel) override {}
  void Add(TDateTime, std::string_view, TMessageLevel) override {}
};

QImage GeneratedPicture() {
  QImage image(kGeneratedSize, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, kGeneratedSize.width(), kGeneratedSize.height());
  gradient.setColorAt(0, QColor(24, 58, 112));
  gradient.setColorAt(1, QColor(112, 170, 220));
  painter.fillRect(image.rect(), gradient);
  return image;
}

// Falls back to 1024 x 768 when there is no primary screen.
QSize WorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
}

void DrawText(QPainter& painter, const QRect& rect, int flags, const QString& text) {
  // A dark shadow keeps the white text readable on light pictures.
  painter.setPen(QColor(0, 0, 0, 160));
  painter.drawText(rect.translated(1, 1), flags, text);
  painter.setPen(Qt::white);
  painter.drawText(rect, flags, text);
}

}  // namespace

std::string FindSplashPicture(std::string_view graphicsDir) {
  for (const std::string_view extension : kPictureExtensions) {
    std::string name(graphicsDir);
    name.append("Logo.").append(extension);
    if (QFileInfo(ToQString(name)).isFile()) return name;
  }
  return {};
}

QSize FitSplashSize(QSize picture, QSize workArea, bool mayGrow) {
  int width = picture.width();
  int height = picture.height();
  // A non-positive size gives 0 x 0, which PaintSplashPicture turns into 1 x 1.
  if (width <= 0 || height <= 0) return {0, 0};
  const auto tooLarge = [&] {
    return (width * 2 > workArea.width() || height * 2 > workArea.height()) && width > 1 &&
           height > 1;
  };
  bool halved = false;
  // On 1920 x 1080, a 1600 x 1200 picture becomes 800 x 600, then 400 x 300. A 100 x 80 picture is
  // not halved, so it grows to 200 x 160 and then 400 x 320, which fits. The width > 1 and height
  // > 1 test stops the halving at 1.
  while (tooLarge()) {
    width /= 2;
    height /= 2;
    halved = true;
  }
  if (!halved && mayGrow) {
    while (width < 200 || height < 192) {
      width *= 2;
      height *= 2;
    }
    while (tooLarge()) {
      width /= 2;
      height /= 2;
    }
  }
  return {width, height};
}

TSplashTexts SplashTexts() {
  TSplashTexts texts;
  texts.Title = ToQString(ProjectInfo(piProductName) + " " + ProjectInfo(piProductVersion));
  const std::string& release = ProjectInfo(piRelease);
  if (!release.empty()) {
    TSilentLogger silent;
    const TDateTime date = TextToDateTime(release, TNumericKind::nkFixed, &silent);
    // A zero date means the fixed-format text could not be read, and Release then stays empty.
    if (date != 0) texts.Release = ToQString(DateToText(date, TNumericKind::nkLocale));
  }
  if (!ProjectInfo(piAuthor).empty()) texts.Author = ToQString("by " + ProjectInfo(piAuthor));
  return texts;
}

QImage PaintSplashPicture(const QImage& picture, QSize workArea, const TSplashTexts& texts) {
  // A missing or failed logo gets the gradient, and mayGrow is false for it, so the 512 x 384
  // picture is only ever halved.
  const bool generated = picture.isNull() || picture.width() <= 0 || picture.height() <= 0;
  const QImage source = generated ? GeneratedPicture() : picture;
  QSize size = FitSplashSize(source.size(), workArea, !generated);
  if (size.isEmpty()) size = QSize(1, 1);
  QImage image = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = QApplication::font();
  font.setBold(true);
  // The title is an eighth of the picture's height, at least 12 px: a picture 384 high gets 48.
  font.setPixelSize(std::max(12, image.height() / 8));
  painter.setFont(font);
  const QRect titleRect =
      image.rect().adjusted(kTitleMargin, kTitleMargin, -kTitleMargin, -kTitleMargin);
  DrawText(painter, titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, texts.Title);
  font.setPixelSize(12);
  const QRect bottomRect = image.rect().adjusted(kLeftMargin, 0, -kRightMargin, -kBottomMargin);
  painter.setFont(font);
  DrawText(painter, bottomRect, Qt::AlignLeft | Qt::AlignBottom, texts.Release);
  font.setBold(false);
  painter.setFont(font);
  if (!texts.Author.isEmpty()) {
    DrawText(painter, bottomRect, Qt::AlignRight | Qt::AlignBottom, texts.Author);
  }
  painter.setPen(Qt::white);
  painter.setBrush(Qt::NoBrush);
  // Cut by one pixel so that the frame's right and bottom edges fall inside the image.
  painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
  return image;
}

// ---- TfSplash ------------------------------------------------------------------------------

TfSplash::TfSplash(TSplashClock clock)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FClock(std::move(clock)) {
  // The window deletes itself once a close is accepted. The QPointer in the globals then reads
  // null, and ShowSplashScreen makes a new window.
  setAttribute(Qt::WA_DeleteOnClose);
  // Lets mouseMoveEvent arrive without a button held, so plain mouse travel can start the fade.
  setMouseTracking(true);
  setCursor(Qt::WaitCursor);
  FTimer.setInterval(kSplashTimerMs);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TfSplash::~TfSplash() = default;

std::uint64_t TfSplash::Now() const {
  return FClock ? FClock() : TickCount();
}

std::uint64_t TfSplash::Elapsed() const {
  return Now() - FStartTime;
}  // unsigned: wraps

void TfSplash::SetAlpha(int alpha) {
  FAlpha = alpha;
  // Alpha 0..255 becomes opacity 0..1: 240 gives about 0.94.
  setWindowOpacity(alpha / 255.0);
}

void TfSplash::Start(const QImage& picture) {
  FPicture = picture;
  setFixedSize(picture.size());
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    QRect frame(QPoint(), picture.size());
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
  }
  SetAlpha(kSplashAlpha);
  FState = TSplashState::stWait;
  FMoveCount = 0;
  show();
  // Paints and handles pending events except user input, so the picture appears before start-up
  // goes on. The start time is taken after that, so the wait counts from when the splash was
  // shown.
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FStartTime = Now();
  FTimer.start();
}

void TfSplash::Tick() {
  const std::uint64_t elapsed = Elapsed();
  if (FState == TSplashState::stWait) {
    // Leaving the wait resets the start time in BeginClosing, so the fade's elapsed time counts
    // from its own start.
    if (elapsed >= kSplashWaitMs) BeginClosing();
    return;
  }
  if (elapsed > kSplashFadeMs) {
    FTimer.stop();
    close();
    return;
  }
  // 360000 is 240 * 1500, so alpha falls linearly from 240 to 0: at 750 ms into the fade it is
  // 120.
  SetAlpha(static_cast<int>((360000 - elapsed * kSplashAlpha) / kSplashFadeMs));
}

void TfSplash::BeginClosing() {
  // Repeated calls leave the running fade and its start time untouched.
  if (FState == TSplashState::stClosing) return;
  FState = TSplashState::stClosing;
  FStartTime = Now();
}

void TfSplash::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, FPicture);
}

void TfSplash::mouseMoveEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  // The first move only records a point. A later move 16 px or more from it starts closing,
  // compared squared: (10, 13) gives 269 >= 256.
  if (FMoveCount == 0) {
    FFirst = position;
  } else {
    const QPoint delta = position - FFirst;
    if (delta.x() * delta.x() + delta.y() * delta.y() >=
        kSplashMoveDistance * kSplashMoveDistance) {
      BeginClosing();
    }
  }
  ++FMoveCount;
}

void TfSplash::mousePressEvent(QMouseEvent*) {
  BeginClosing();
}

void TfSplash::closeEvent(QCloseEvent* event) {
  // A close during the wait becomes the fade instead. The close from Tick arrives in stClosing and
  // is accepted.
  if (FState == TSplashState::stWait) {
    BeginClosing();
    event->ignore();
    return;
  }
  FTimer.stop();
  // A splash closed by the user or its timer gives the cursor back too.
  RestoreCursor();
  event->accept();
}

// ---- The process's splash ------------------------------------------------------------------

void ShowSplashScreen(bool hourGlass) {
  TSplashGlobals& globals = Globals();
  // A second call does not stack another override, so the single restore balances it.
  if (hourGlass && !globals.OverrideCursor) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    globals.OverrideCursor = true;
  }
  if (globals.Splash == nullptr) globals.Splash = new TfSplash(globals.Clock);  // deletes itself
  QImage picture;
  const std::string file = FindSplashPicture(GraphicsDir());
  if (!file.empty()) picture.load(ToQString(file));
  // An existing window is reused, and Start restarts its wait from now.
  globals.Splash->Start(PaintSplashPicture(picture, WorkArea(), SplashTexts()));
}

void HideSplashScreen(bool atOnce) {
  TSplashGlobals& globals = Globals();
  TfSplash* splash = globals.Splash;
  if (splash == nullptr || splash->isHidden()) return;
  // Drops the wait cursor set in the constructor.
  splash->unsetCursor();
  RestoreCursor();
  if (atOnce) {
    // Moves out of stWait first so that closeEvent accepts the close instead of turning it into a
    // fade.
    splash->BeginClosing();
    splash->close();
    return;
  }
  // A splash that is still within its first 2000 ms is left alone; its own Tick starts the fade
  // when the wait ends.
  if (splash->State() == TSplashState::stWait && splash->Elapsed() >= kSplashWaitMs) {
    splash->BeginClosing();
  }
}

bool SplashScreenVisible() {
  const TfSplash* splash = Globals().Splash;
  return splash != nullptr && splash->isVisible();
}

TfSplash* SplashScreen() {
  return Globals().Splash;
}

void SetSplashClock(TSplashClock clock) {
  Globals().Clock = std::move(clock);
}

}  // namespace parlovex
