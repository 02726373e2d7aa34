// Opening a file, folder or web address with the desktop's associated program.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QUrl;

namespace parlovex {

// Opens the file (made a full path with ResolvePath) or the address (anything with "://") with
// the desktop's associated program. Logged at debug level as "ShellExecute " + the target + " " +
// the parameters. When the desktop reports failure the Retry/Ignore question is asked and the
// open is tried again while Retry is chosen. Returns whether it was opened. The desktop starts
// the program detached, so the call returns at once; call it on the window thread.
bool ShellExecute(std::string_view fileOrAddress, std::string_view parameters = {});

// Replaces the desktop's opener (tests record what would be opened); an empty function puts
// the desktop's back. Returns the previous one.
using TShellOpener = std::function<bool(const QUrl& url)>;
TShellOpener SetShellOpener(TShellOpener opener);

}  // namespace parlovex
