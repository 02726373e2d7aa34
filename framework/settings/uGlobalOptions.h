// The nine global options every program of the framework has, with "LastUpdate" and the run
// statistics, read from and written to the settings file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/platform/uBasicTypes.h"
#include "framework/settings/uOptions.h"

namespace parlovex {

class TDIniFile;

enum TGlobalOption : std::uint8_t {
  goStartMenuIcon,
  goDesktopIcon,
  goQuickLaunchIcon,
  goRunAfterStartUp,
  goShowSplashScreenWhenApplicationStarts,
  goWindowBackgroundTexture,
  goWindowBackgroundColor,
  goAutomaticallyCheckForUpdate,
  goCheckForUpdateDaysPeriod
};
inline constexpr std::size_t kGlobalOptionCount = 9;

class TGlobalOptions {
 public:
  TGlobalOptions();

  std::span<const TOption> Options() const { return FOptions; }
  std::span<TParam> Values() { return FValues; }
  TParam& Value(TGlobalOption option) { return FValues[option]; }
  bool IsOn(TGlobalOption option) const { return FValues[option].Num != 0; }
  std::int32_t Number(TGlobalOption option) const { return FValues[option].Num; }
  void SetOn(TGlobalOption option, bool on) { FValues[option].Num = on ? 1 : 0; }

  // "LastUpdate": when the update check last started; 0 is never.
  TDateTime LastUpdate = 0;

  // Load (save false) or save the options, the older keys, the statistics and "LastUpdate".
  void RWCommon(TDIniFile& ini, bool save);

  // True when the automatic check is on and more than the period (in days, with fraction) has
  // passed since "LastUpdate".
  bool UpdateCheckDue(TDateTime now) const;

 private:
  std::array<TOption, kGlobalOptionCount> FOptions;
  std::array<TParam, kGlobalOptionCount> FValues;
};

// The process's global options, read at start-up and written at shutdown.
TGlobalOptions& GlobalOptions();

}  // namespace parlovex
