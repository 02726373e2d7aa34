// The splash window shown while the program starts: the logo picture (or a generated one) with
// the product name, version, release date and author, fading out after two seconds.
//
// Threading: window thread only.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace parlovex {

enum class TSplashState : std::uint8_t { stWait, stClosing };

// Milliseconds of a monotonic clock; tests drive their own.
using TSplashClock = std::function<std::uint64_t()>;

inline constexpr int kSplashTimerMs = 40;
inline constexpr std::uint64_t kSplashWaitMs = 2000;
inline constexpr std::uint64_t kSplashFadeMs = 1500;
inline constexpr int kSplashAlpha = 240;
inline constexpr int kSplashMoveDistance = 16;  // mouse travel that begins closing

// The picture file: "Logo." + the first extension found of tiff, tif, tga, ppm, png, gif, jfif,
// jpeg, jpg, bmp in the folder (ending with "/"); empty when there is none.
std::string FindSplashPicture(std::string_view graphicsDir);
// The shown size of a picture on a work area: halved while wider or higher than half the work
// area; a picture that needed no halving (and may grow) is first doubled while narrower than
// 200 or lower than 192, then halved again while too large.
QSize FitSplashSize(QSize picture, QSize workArea, bool mayGrow = true);
// The texts drawn over the picture.
struct TSplashTexts {
  QString Title;    // product name, space, product version
  QString Release;  // the release date in the date format; empty when unknown
  QString Author;   // "by " + the author; empty when there is no author
};
TSplashTexts SplashTexts();
// The finished picture: the picture (or a generated gradient when null) scaled to the fitted
// size, the texts and a white frame.
QImage PaintSplashPicture(const QImage& picture, QSize workArea, const TSplashTexts& texts);

class TfSplash : public QWidget {
 public:
  explicit TfSplash(TSplashClock clock = {});
  ~TfSplash() override;

  // Shows the window and starts waiting.
  void Start(const QImage& picture);
  // One step of the 40 ms timer: the wait ends at 2000 ms, the fade runs 1500 ms, then the
  // window closes.
  void Tick();
  // Starts the fade unless it runs already.
  void BeginClosing();

  TSplashState State() const { return FState; }
  int Alpha() const { return FAlpha; }
  int MoveCount() const { return FMoveCount; }
  std::uint64_t Elapsed() const;
  const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::uint64_t Now() const;
  void SetAlpha(int alpha);

  TSplashClock FClock;
  QTimer FTimer;
  QImage FPicture;
  QPoint FFirst;
  int FMoveCount = 0;
  int FAlpha = kSplashAlpha;
  TSplashState FState = TSplashState::stWait;
  std::uint64_t FStartTime = 0;
};

// Shows the splash window (creating it when there is none), with the busy cursor over the
// whole program when hourGlass.
void ShowSplashScreen(bool hourGlass);
// Nothing when there is no visible splash. Restores the cursor; atOnce closes the window now,
// otherwise it begins to fade once it has been shown for 2000 ms.
void HideSplashScreen(bool atOnce);
bool SplashScreenVisible();
// The splash window, or null (tests).
TfSplash* SplashScreen();
// The clock of splash windows made from now on; empty: the monotonic clock (tests).
void SetSplashClock(TSplashClock clock);

}  // namespace parlovex
