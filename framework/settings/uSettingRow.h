// A row of an options dialog bound to one setting: the row is built from the setting's
// declaration, shows and changes the program's variable, and loads and saves it through the
// setting, so that an option is declared in one place only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/settings/uOptions.h"
#include "framework/settings/uSetting.h"

namespace parlovex {

class TDIniFile;

// Rows hold a pointer to their variable: build them where the variable lives and use them while
// it does.
struct TSettingRow {
  // The dialog's descriptor of the row; its Name is the setting's key, its default the setting's.
  TOption Option;
  // The variable as the dialog's value, and a value applied in the dialog into the variable.
  std::function<TParam()> Read;
  std::function<void(const TParam&)> Write;
  // The variable from and into the settings file, through the setting.
  std::function<void(TDIniFile&)> Load;
  std::function<void(TDIniFile&)> Save;
};

// A whole number of the settings file as TDIniFile::ReadNum reads it (lenient digits, saturated
// to the 32-bit range); an empty text is no value.
std::optional<std::int32_t> ParseIniInt32(std::string_view text);
std::string FormatInt32(const std::int32_t& value);
// A whole-number setting stored in decimal digits.
TSetting<std::int32_t> Int32Setting(std::string_view section, std::string_view key,
                                    std::int32_t def);

// A check box: the variable is 0 or 1, a stored number keeps its lowest bit.
TSettingRow CheckRow(const TSetting<std::int32_t>& setting, std::int32_t& value);
// A number within bounds; a stored number beyond them gives the nearer bound.
TSettingRow NumberRow(const TSetting<std::int32_t>& setting, std::int32_t& value,
                      std::int32_t minimum, std::int32_t maximum);
// A colour value (uOptions' colour numbers).
TSettingRow ColorRow(const TSetting<std::int32_t>& setting, std::int32_t& value);

// A drop-down list of names whose positions are the values of E (0, 1, ...). The setting decides
// how the value is stored; a position outside the list written from the dialog gives the default.
template <typename E>
TSettingRow ListRow(const TSetting<E>& setting, E& value, std::span<const std::string_view> names) {
  TSettingRow row;
  row.Option.Name = std::string(setting.Key);
  row.Option.Typ = vsCombo;
  row.Option.Default = static_cast<std::int32_t>(setting.Default);
  row.Option.Maximum = static_cast<std::int32_t>(names.size()) - 1;
  for (const std::string_view name : names) {
    if (!row.Option.DefaultStr.empty()) row.Option.DefaultStr += '\t';
    row.Option.DefaultStr += name;
  }
  E* const variable = &value;
  const std::int32_t last = row.Option.Maximum;
  row.Read = [variable] {
    TParam param;
    param.Num = static_cast<std::int32_t>(*variable);
    return param;
  };
  row.Write = [setting, variable, last](const TParam& param) {
    // A stray number must never index past the names.
    *variable = param.Num >= 0 && param.Num <= last ? static_cast<E>(param.Num) : setting.Default;
  };
  row.Load = [setting, variable](TDIniFile& ini) { *variable = setting.Load(ini); };
  row.Save = [setting, variable](TDIniFile& ini) { setting.Save(ini, *variable); };
  return row;
}

// Every row from the settings file, or into it, in the rows' order.
void LoadSettingRows(std::span<const TSettingRow> rows, TDIniFile& ini);
void SaveSettingRows(std::span<const TSettingRow> rows, TDIniFile& ini);
// The dialog's table and its values: each row's descriptor and its variable.
std::vector<TOption> SettingRowOptions(std::span<const TSettingRow> rows);
std::vector<TParam> SettingRowValues(std::span<const TSettingRow> rows);

}  // namespace parlovex
