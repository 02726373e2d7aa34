// The global options declared as settings of "Global Options", their older keys and the
// "Options" keys that go with them.
#include "framework/settings/uGlobalOptions.h"

#include <string_view>

#include "framework/settings/uDIniFile.h"
#include "framework/settings/uOptions.h"
#include "framework/settings/uStatistics.h"

namespace parlovex {

namespace {

constexpr std::string_view kOptionsSection = "Options";
constexpr std::string_view kGlobalOptionsSection = "Global Options";
constexpr std::string_view kOldSplashKey = "ViewSplashScreen";
constexpr std::string_view kOldUpdateKey = "AutomaticallyCheckForUpdate";
// The upper bound of the period row; its lower bound is 0.
constexpr std::int32_t kMaxDaysPeriod = 365;

// Every global option is an integer setting of "Global Options" under the given key.
TSetting<std::int32_t> Global(std::string_view key, std::int32_t def) {
  return Int32Setting(kGlobalOptionsSection, key, def);
}

}  // namespace

// The list order must follow TGlobalOption, because FSettings and FValues are indexed by it. The
// background colour defaults to the system colour clBtnFace.
TGlobalOptions::TGlobalOptions()
    : FSettings{{Global("StartMenuIcon", 1), Global("DesktopIcon", 1), Global("QuickLaunchIcon", 1),
                 Global("RunAfterStartUp", 0), Global("ShowSplashScreenWhenApplicationStarts", 1),
                 Global("WindowBackgroundTexture", 1), Global("WindowBackgroundColor", clBtnFace),
                 Global("AutomaticallyCheckForUpdate", 1),
                 Global("CheckForUpdateDaysPeriod", 14)}} {
  // Values start at the defaults, so reading them is not needed before IsOn or Number give a
  // defined answer.
  for (std::size_t i = 0; i < kGlobalOptionCount; ++i) FValues[i] = FSettings[i].Default;
}

std::vector<TSettingRow> TGlobalOptions::Rows() {
  std::vector<TSettingRow> rows;
  rows.reserve(kGlobalOptionCount);
  for (std::size_t i = 0; i < kGlobalOptionCount; ++i) {
    switch (static_cast<TGlobalOption>(i)) {
      case goWindowBackgroundColor:
        rows.push_back(ColorRow(FSettings[i], FValues[i]));
        break;
      case goCheckForUpdateDaysPeriod:
        rows.push_back(NumberRow(FSettings[i], FValues[i], 0, kMaxDaysPeriod));
        break;
      default:
        rows.push_back(CheckRow(FSettings[i], FValues[i]));
    }
  }
  return rows;
}

// The older key is deleted at each save, so it is read only until the first save after an upgrade.
// At load only its lowest bit counts: 3 gives 1 and 2 gives 0.
void TGlobalOptions::RWCommon(TDIniFile& ini, bool save) {
  // Older versions kept two of the options in "Options"; they only replace the defaults.
  const auto oldKey = [&](std::string_view key, TGlobalOption option) {
    if (save) {
      ini.DeleteValue(kOptionsSection, key);
    } else if (ini.ValueExists(kOptionsSection, key)) {
      std::int32_t value = 1;
      ini.RWNum(kOptionsSection, key, value, false);
      FSettings[option].Default = value & 1;
    }
  };
  // Runs before Rows() is built, so the rows are made from the replaced defaults.
  oldKey(kOldSplashKey, goShowSplashScreenWhenApplicationStarts);
  oldKey(kOldUpdateKey, goAutomaticallyCheckForUpdate);
  RWStatistics(ini, save);
  const std::vector<TSettingRow> rows = Rows();
  if (save) {
    SaveSettingRows(rows, ini);
  } else {
    LoadSettingRows(rows, ini);
  }
  ini.RWDateTime(kOptionsSection, "LastUpdate", LastUpdate, save);
}

// Example: with a period of 14, a LastUpdate 14.5 days back is due, while exactly 14 is not. A
// LastUpdate of 0 makes any present time due.
bool TGlobalOptions::UpdateCheckDue(TDateTime now) const {
  return IsOn(goAutomaticallyCheckForUpdate) &&
         now - LastUpdate > static_cast<double>(Number(goCheckForUpdateDaysPeriod));
}

TGlobalOptions& GlobalOptions() {
  // Created on first call, with initialization guaranteed once even across threads.
  static TGlobalOptions options;
  return options;
}

}  // namespace parlovex
