// Event sounds through libcanberra, loaded at run time so that the program needs no sound
// library to start.
#include "framework/dialogs/uSound.h"

#include <dlfcn.h>

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "framework/core/uLog.h"

namespace parlovex {

namespace {

using TCaCreate = int (*)(void**);

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
using TCaPlay = int (*)(void*, std::uint32_t, ...);

// The library's context, opened on first use and kept for the life of the process: libcanberra
// plays asynchronously, and closing the context would cut a sound short.
struct TCanberra {
  void* Library = nullptr;
  void* Context = nullptr;
  TCaPlay Play = nullptr;

  TCanberra() {
    // Without a device libcanberra's ALSA backend prints error lines on every sound; it is
    // better not started at all.
    if (!SoundOutputPresent(EnvironmentText("XDG_RUNTIME_DIR"), "/dev/snd/",
                            EnvironmentText("PULSE_SERVER")))
      return;
    Library = ::dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (Library == nullptr) return;
    auto create = reinterpret_cast<TCaCreate>(::dlsym(Library, "ca_context_create"));
    Play = reinterpret_cast<TCaPlay>(::dlsym(Library, "ca_context_play"));
    if (create == nullptr || Play == nullptr || create(&Context) != 0) Context = nullptr;
  }
};

TCanberra& Canberra() {
  static TCanberra canberra;
  return canberra;
}

std::mutex& SoundMutex() {
  static std::mutex mutex;
  return mutex;
}

constexpr std::array<TEventSound, 4> kEventSounds{{
    {"SystemAsterisk", "dialog-information", "End of a run"},
    {"SystemExclamation", "dialog-warning", "Information and warning"},
    {"SystemHand", "dialog-error", "Error"},
    {"SystemQuestion", "dialog-question", "Question"},
}};

std::array<std::atomic<bool>, kEventSounds.size()>& Enabled() {
  static std::array<std::atomic<bool>, kEventSounds.size()> enabled{true, true, true, true};
  return enabled;
}

// The index of the event in kEventSounds, or the size when it is none of them.
std::size_t EventIndex(std::string_view windowsEventName) {
  std::size_t i = 0;
  while (i < kEventSounds.size() && kEventSounds[i].WindowsName != windowsEventName) ++i;
  return i;
}

TSoundPlayer& Player() {
  static TSoundPlayer player;
  return player;
}

void PlayWithCanberra(std::string_view id) {
  // A window program without a screen (tests, offscreen rendering) plays nothing.
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) return;
  TCanberra& canberra = Canberra();
  if (canberra.Context == nullptr) return;
  const std::string name(id);
  canberra.Play(canberra.Context, 0, "event.id", name.c_str(), static_cast<const char*>(nullptr));
}

}  // namespace

bool SoundOutputPresent(const std::string& runtimeDir, const std::string& soundDevicesDir,
                        const std::string& pulseServer) {
  if (!pulseServer.empty()) return true;
  namespace fs = std::filesystem;
  std::error_code error;
  if (!runtimeDir.empty()) {
    for (const char* server : {"pulse/native", "pipewire-0"}) {
      if (fs::is_socket(fs::path(runtimeDir) / server, error)) return true;
    }
  }
  // ALSA names playback devices pcmC<card>D<device>p.
  for (fs::directory_iterator it(soundDevicesDir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with('p')) return true;
  }
  return false;
}

std::span<const TEventSound> EventSounds() {
  return kEventSounds;
}

std::string_view FreedesktopSoundName(std::string_view windowsEventName) {
  const std::size_t i = EventIndex(windowsEventName);
  return i < kEventSounds.size() ? kEventSounds[i].FreedesktopName : std::string_view();
}

bool SoundEnabled(std::string_view windowsEventName) {
  const std::size_t i = EventIndex(windowsEventName);
  return i >= kEventSounds.size() || Enabled()[i].load(std::memory_order_relaxed);
}

void SetSoundEnabled(std::string_view windowsEventName, bool enabled) {
  const std::size_t i = EventIndex(windowsEventName);
  if (i < kEventSounds.size()) Enabled()[i].store(enabled, std::memory_order_relaxed);
}

void RWSounds(TDIniFile& ini, bool save) {
  for (std::size_t i = 0; i < kEventSounds.size(); ++i) {
    bool enabled = Enabled()[i].load(std::memory_order_relaxed);
    ini.RWBool("Sounds", kEventSounds[i].WindowsName, enabled, save);
    if (!save) Enabled()[i].store(enabled, std::memory_order_relaxed);
  }
}

void PlayWindowsSound(std::string_view windowsEventName) {
  if (MainLog) MainLog->Add("Play windows sound " + std::string(windowsEventName) + ".", mlDebug);
  if (!SoundEnabled(windowsEventName)) return;
  PlayWindowsSoundAlways(windowsEventName);
}

void PlayWindowsSoundAlways(std::string_view windowsEventName) {
  const std::string_view id = FreedesktopSoundName(windowsEventName);
  if (id.empty()) return;
  const std::lock_guard<std::mutex> lock(SoundMutex());
  if (Player())
    Player()(id);
  else
    PlayWithCanberra(id);
}

TSoundPlayer SetSoundPlayer(TSoundPlayer player) {
  const std::lock_guard<std::mutex> lock(SoundMutex());
  std::swap(Player(), player);
  return player;
}

}  // namespace parlovex
