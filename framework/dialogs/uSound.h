// Event sounds of the desktop's sound theme, played through libcanberra when the library is
// installed; nothing at all otherwise.
#pragma once

#include <string_view>

namespace parlovex {

// The freedesktop sound name of a Windows event sound ("SystemAsterisk" ->
// "dialog-information", "SystemHand" -> "dialog-error", "SystemExclamation" ->
// "dialog-warning", "SystemQuestion" -> "dialog-question"); empty for other names.
std::string_view FreedesktopSoundName(std::string_view windowsEventName);

// Plays the event sound without waiting for it to end. Logged at debug level as
// "Play windows sound " + name + ".". Safe from any thread.
void PlayWindowsSound(std::string_view windowsEventName);

}  // namespace parlovex
