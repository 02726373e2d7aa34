// The global option table, its older keys and the "Options"/"Global Options" sections.
#include "framework/settings/uGlobalOptions.h"

#include <string_view>

#include "framework/settings/uDIniFile.h"
#include "framework/settings/uStatistics.h"

namespace parlovex {

namespace {

constexpr std::array<std::string_view, kGlobalOptionCount> kEnumNames = {
    "goStartMenuIcon",
    "goDesktopIcon",
    "goQuickLaunchIcon",
    "goRunAfterStartUp",
    "goShowSplashScreenWhenApplicationStarts",
    "goWindowBackgroundTexture",
    "goWindowBackgroundColor",
    "goAutomaticallyCheckForUpdate",
    "goCheckForUpdateDaysPeriod"};

constexpr std::string_view kOptionsSection = "Options";
constexpr std::string_view kGlobalOptionsSection = "Global Options";
constexpr std::string_view kOldSplashKey = "ViewSplashScreen";
constexpr std::string_view kOldUpdateKey = "AutomaticallyCheckForUpdate";

TOption Check(bool on) {
  TOption option;
  option.Typ = vsCheck;
  option.Default = on ? 1 : 0;
  option.Maximum = 1;
  return option;
}

}  // namespace

TGlobalOptions::TGlobalOptions() {
  FOptions[goStartMenuIcon] = Check(true);
  FOptions[goDesktopIcon] = Check(true);
  FOptions[goQuickLaunchIcon] = Check(true);
  FOptions[goRunAfterStartUp] = Check(false);
  FOptions[goShowSplashScreenWhenApplicationStarts] = Check(true);
  FOptions[goWindowBackgroundTexture] = Check(true);
  TOption& color = FOptions[goWindowBackgroundColor];
  color.Typ = vsColor;
  color.Default = clBtnFace;
  FOptions[goAutomaticallyCheckForUpdate] = Check(true);
  TOption& days = FOptions[goCheckForUpdateDaysPeriod];
  days.Typ = vsSpin;
  days.Default = 14;
  days.Minimum = 0;
  days.Maximum = 365;
  InitOptions(FOptions, kEnumNames);
  DefaultOptions(FOptions, FValues);
}

void TGlobalOptions::RWCommon(TDIniFile& ini, bool save) {
  // Older versions kept two of the options in "Options"; they only replace the defaults.
  const auto oldKey = [&](std::string_view key, TGlobalOption option) {
    if (save) {
      ini.DeleteValue(kOptionsSection, key);
    } else if (ini.ValueExists(kOptionsSection, key)) {
      std::int32_t value = 1;
      ini.RWNum(kOptionsSection, key, value, false);
      FOptions[option].Default = value & 1;
    }
  };
  oldKey(kOldSplashKey, goShowSplashScreenWhenApplicationStarts);
  oldKey(kOldUpdateKey, goAutomaticallyCheckForUpdate);
  RWStatistics(ini, save);
  RWOptionValues(FOptions, FValues, save, kGlobalOptionsSection, ini);
  ini.RWDateTime(kOptionsSection, "LastUpdate", LastUpdate, save);
}

bool TGlobalOptions::UpdateCheckDue(TDateTime now) const {
  return IsOn(goAutomaticallyCheckForUpdate) &&
         now - LastUpdate > static_cast<double>(Number(goCheckForUpdateDaysPeriod));
}

TGlobalOptions& GlobalOptions() {
  static TGlobalOptions options;
  return options;
}

}  // namespace parlovex
