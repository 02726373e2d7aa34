// Event sounds of the desktop's sound theme, played through libcanberra when the library is
// installed and the machine has a sound output; nothing at all otherwise. Each event the program
// plays can be switched off.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "framework/settings/uDIniFile.h"

namespace parlovex {

// One event sound the program plays: its Windows event name (also its key in the settings
// file), the freedesktop sound name played for it, and what it is played for.
struct TEventSound {
  std::string_view WindowsName;
  std::string_view FreedesktopName;
  std::string_view Title;
};

// Every event sound the program plays, in the order the sounds dialog lists them.
std::span<const TEventSound> EventSounds();

// The freedesktop sound name of a Windows event sound ("SystemAsterisk" ->
// "dialog-information", "SystemHand" -> "dialog-error", "SystemExclamation" ->
// "dialog-warning", "SystemQuestion" -> "dialog-question"); empty for other names.
std::string_view FreedesktopSoundName(std::string_view windowsEventName);

// Whether the event's sound is played (all are by default). Safe from any thread.
bool SoundEnabled(std::string_view windowsEventName);
void SetSoundEnabled(std::string_view windowsEventName, bool enabled);
// The switches in the section "Sounds", one Boolean key per event named as the Windows event.
void RWSounds(TDIniFile& ini, bool save);

// Plays the event sound without waiting for it to end, unless it is switched off. Logged at
// debug level as "Play windows sound " + name + ".". Safe from any thread.
void PlayWindowsSound(std::string_view windowsEventName);
// Plays the event sound even when it is switched off (the sounds dialog's "Play").
void PlayWindowsSoundAlways(std::string_view windowsEventName);

// Whether this machine can play sounds at all: a sound server is named (PULSE_SERVER) or has
// its socket in the runtime folder (PulseAudio's "pulse/native", PipeWire's "pipewire-0"), or
// soundDevicesDir ("/dev/snd/") holds an ALSA playback device. Without one nothing is played.
bool SoundOutputPresent(const std::string& runtimeDir, const std::string& soundDevicesDir,
                        const std::string& pulseServer);

// What plays a freedesktop sound name. The default (empty) is libcanberra, silent on a program
// without a screen; tests install their own. Returns the player it replaces.
using TSoundPlayer = std::function<void(std::string_view freedesktopName)>;
TSoundPlayer SetSoundPlayer(TSoundPlayer player);

}  // namespace parlovex
