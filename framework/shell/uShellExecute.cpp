// Opening through QDesktopServices (xdg-open), with the file layer's Retry/Ignore question.
#include "framework/shell/uShellExecute.h"

#include <QDesktopServices>
#include <QUrl>
#include <cerrno>

#include "framework/core/uFileOperations.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"

namespace parlovex {

namespace {

TShellOpener& Opener() {
  static TShellOpener opener;
  return opener;
}

bool IsAddress(std::string_view target) {
  return target.find("://") != std::string_view::npos;
}

}  // namespace

TShellOpener SetShellOpener(TShellOpener opener) {
  TShellOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

bool ShellExecute(std::string_view fileOrAddress, std::string_view parameters) {
  std::string target =
      IsAddress(fileOrAddress) ? std::string(fileOrAddress) : ResolvePath(fileOrAddress);
  std::string line = "ShellExecute ";
  line += target;
  line += ' ';
  line += parameters;
  MainLogAdd(line, mlDebug);
  const QString text = QString::fromStdString(target);
  const QUrl url = IsAddress(target) ? QUrl(text) : QUrl::fromLocalFile(text);
  for (;;) {
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (opened) return true;
    // The desktop gives no reason; "not found" is what xdg-open failing almost always means.
    if (!AskIORetry(target, ENOENT)) return false;
  }
}

}  // namespace parlovex
