#include "cli/uProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string_view>
#include <utility>

#include "framework/core/uOutputFormat.h"
#include "framework/platform/uFd.h"

namespace parlovex {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};
// Rate and time left are guesses until the phase has run for a while.
constexpr double kRateAfterSeconds = 0.5;
constexpr double kTimeLeftAfterSeconds = 1.0;
// Carriage return and "erase to the end of the line".
constexpr std::string_view kErase = "\r\x1b[K";

std::string Count(std::uint64_t Value) {
  return Int64ToText(static_cast<std::int64_t>(Value), 0, nkLocale);
}

std::string Duration(double Seconds) {
  auto total = static_cast<std::uint64_t>(std::ceil(Seconds));
  const std::uint64_t hours = total / 3600;
  const std::uint64_t minutes = total / 60 % 60;
  const std::uint64_t seconds = total % 60;
  std::string text;
  if (hours > 0) text = std::to_string(hours) + ":" + (minutes < 10 ? "0" : "");
  text += std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
  return text;
}

}  // namespace

TProgressLine::TProgressLine(int Handle, TClock Clock)
    : FHandle(Handle), FClock(std::move(Clock)) {}

TProgressLine::~TProgressLine() {
  Clear();
}

std::string TProgressLine::Text(TRunPhase Phase, std::uint64_t Done, std::uint64_t Total,
                                double PhaseSeconds, std::size_t Columns) {
  std::string text(RunPhaseName(Phase));
  if (Total > 0) {
    const auto percent = static_cast<unsigned>(static_cast<long double>(Done) * 100 / Total);
    text += "  " + std::to_string(percent) + "%";
  }
  text += "  " + Count(Done) + "/" + Count(Total) + (Phase == rpReadingTable ? " rows" : " files");
  if (PhaseSeconds >= kRateAfterSeconds && Done > 0) {
    const double rate = static_cast<double>(Done) / PhaseSeconds;
    text += "  " + Count(static_cast<std::uint64_t>(rate)) + "/s";
    if (PhaseSeconds >= kTimeLeftAfterSeconds && Done < Total)
      text += "  " + Duration(static_cast<double>(Total - Done) / rate) + " left";
  }
  // A line longer than the terminal wraps and could no longer be erased in place; the text is
  // ASCII but for the digit grouping of the locale, so bytes are a close bound of columns.
  if (Columns > 0 && text.size() >= Columns) text.resize(Columns - 1);
  return text;
}

void TProgressLine::Update(TRunPhase Phase, std::uint64_t Done, std::uint64_t Total) {
  const auto now = FClock();
  const bool newPhase = !FStarted || Phase != FPhase;
  if (newPhase) {
    FStarted = true;
    FPhase = Phase;
    FPhaseStart = now;
  } else if (now - FLastDraw < kRedrawInterval) {
    return;
  }
  FLastDraw = now;
  const std::chrono::duration<double> seconds = now - FPhaseStart;
  Draw(Text(Phase, Done, Total, seconds.count(), Columns()));
}

void TProgressLine::Clear() {
  if (!FShown) return;
  WriteAll(FHandle, kErase);
  FShown = false;
}

void TProgressLine::Draw(const std::string& Text) {
  std::string bytes(kErase);
  bytes += Text;
  // A terminal that went away takes no progress line; the run goes on.
  WriteAll(FHandle, bytes);
  FShown = true;
}

std::size_t TProgressLine::Columns() const {
  winsize size{};
  if (::ioctl(FHandle, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace parlovex
