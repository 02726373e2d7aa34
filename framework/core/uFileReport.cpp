// The quiet default of the file layer's report and the installed report.
#include "framework/core/uFileReport.h"

#include <atomic>

#include "framework/platform/uSystem.h"

namespace parlovex {

namespace {

// The report FileReport returns while none is installed: its methods below answer every question
// with false, which means Ignore, and drop every message.
TFileReport gQuiet;
// Set by SetFileReport; a null value selects gQuiet, so installing nullptr brings back the quiet
// default.
std::atomic<TFileReport*> gInstalled{nullptr};

}  // namespace

bool TFileReport::AskIORetry(std::string_view, int) {
  return false;
}

bool TFileReport::AskRetry(std::string_view) {
  return false;
}

void TFileReport::ReportIOError(std::string_view, int) {}

void TFileReport::ReportFileError(std::string_view, std::string_view) {}

void TFileReport::Warning(std::string_view, std::span<const std::string>) {}

bool TFileReport::DebugEnabled() {
  return false;
}

void TFileReport::Debug(std::string_view) {}

TFileReport* SetFileReport(TFileReport* report) {
  // The previous report is handed back so a caller can install it again later.
  return gInstalled.exchange(report);
}

TFileReport& FileReport() {
  TFileReport* report = gInstalled.load(std::memory_order_acquire);
  return report ? *report : gQuiet;
}

std::string SystemErrorText(int code) {
  std::string message = ErrnoText(code);
  if (message.size() > 260) message.resize(260);
  // The explicit length 5 keeps the NUL in the set of blanks; the cut to 260 comes before
  // trimming, so a cut message is trimmed too.
  constexpr std::string_view kBlank(" \t\r\n\0", 5);
  const std::size_t first = message.find_first_not_of(kBlank);
  if (first == std::string::npos) {
    message.clear();
  } else {
    message.erase(message.find_last_not_of(kBlank) + 1);
    message.erase(0, first);
  }
  return "Error Code " + std::to_string(code) + " - " + message;
}

}  // namespace parlovex
