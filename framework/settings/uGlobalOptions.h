// The nine global options every program of the framework has, with "LastUpdate" and the run
// statistics, read from and written to the settings file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/platform/uBasicTypes.h"
#include "framework/settings/uSetting.h"
#include "framework/settings/uSettingRow.h"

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

  // The options as rows of the options dialog, indexed by TGlobalOption, bound to this object.
  std::vector<TSettingRow> Rows();
  bool IsOn(TGlobalOption option) const { return FValues[option] != 0; }
  std::int32_t Number(TGlobalOption option) const { return FValues[option]; }
  void SetOn(TGlobalOption option, bool on) { FValues[option] = on ? 1 : 0; }
  void SetNumber(TGlobalOption option, std::int32_t value) { FValues[option] = value; }

  // "LastUpdate": when the update check last started; 0 is never.
  TDateTime LastUpdate = 0;

  // Load (save false) or save the options, the older keys, the statistics and "LastUpdate".
  void RWCommon(TDIniFile& ini, bool save);

  // True when the automatic check is on and more than the period (in days, with fraction) has
  // passed since "LastUpdate".
  bool UpdateCheckDue(TDateTime now) const;

 private:
  // The settings with this object's defaults: an older key replaces a default.
  std::array<TSetting<std::int32_t>, kGlobalOptionCount> FSettings;
  std::array<std::int32_t, kGlobalOptionCount> FValues{};
};

// The process's global options, read at start-up and written at shutdown.
TGlobalOptions& GlobalOptions();

}  // namespace parlovex
