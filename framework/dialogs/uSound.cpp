// Event sounds through libcanberra, loaded at run time so that the program needs no sound
// library to start.
#include "framework/dialogs/uSound.h"

#include <dlfcn.h>

#include <QGuiApplication>

#include <cstdint>
#include <mutex>
#include <string>

#include "framework/core/uLog.h"

namespace parlovex {

namespace {

using TCaCreate = int (*)(void**);
using TCaPlay = int (*)(void*, std::uint32_t, ...);

// The library's context, opened on first use and kept for the life of the process: libcanberra
// plays asynchronously, and closing the context would cut a sound short.
struct TCanberra {
  void* Library = nullptr;
  void* Context = nullptr;
  TCaPlay Play = nullptr;

  TCanberra() {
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

}  // namespace

std::string_view FreedesktopSoundName(std::string_view windowsEventName) {
  if (windowsEventName == "SystemAsterisk") return "dialog-information";
  if (windowsEventName == "SystemHand") return "dialog-error";
  if (windowsEventName == "SystemExclamation") return "dialog-warning";
  if (windowsEventName == "SystemQuestion") return "dialog-question";
  return {};
}

void PlayWindowsSound(std::string_view windowsEventName) {
  if (MainLog) MainLog->Add("Play windows sound " + std::string(windowsEventName) + ".", mlDebug);
  const std::string_view id = FreedesktopSoundName(windowsEventName);
  // A window program without a screen (tests, offscreen rendering) plays nothing.
  if (id.empty() || QGuiApplication::platformName() == QStringLiteral("offscreen")) return;
  const std::lock_guard<std::mutex> lock(SoundMutex());
  TCanberra& canberra = Canberra();
  if (canberra.Context == nullptr) return;
  const std::string name(id);
  canberra.Play(canberra.Context, 0, "event.id", name.c_str(), static_cast<const char*>(nullptr));
}

}  // namespace parlovex
