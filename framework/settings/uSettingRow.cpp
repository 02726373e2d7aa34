// Rows of the options dialog for whole-number settings, and loading and saving a group of rows.
#include "framework/settings/uSettingRow.h"

#include <algorithm>
#include <limits>

#include "framework/settings/uDIniFile.h"

namespace parlovex {

namespace {

// A row over a whole-number variable; bound gives the value a stored number stands for.
TSettingRow Int32Row(const TSetting<std::int32_t>& setting, std::int32_t& value, TVisualStyle style,
                     std::int32_t minimum, std::int32_t maximum,
                     std::int32_t (*bound)(std::int32_t value, std::int32_t minimum,
                                           std::int32_t maximum)) {
  TSettingRow row;
  row.Option.Name = std::string(setting.Key);
  row.Option.Typ = style;
  row.Option.Default = setting.Default;
  row.Option.Minimum = minimum;
  row.Option.Maximum = maximum;
  std::int32_t* const variable = &value;
  row.Read = [variable] {
    TParam param;
    param.Num = *variable;
    return param;
  };
  row.Write = [variable, minimum, maximum, bound](const TParam& param) {
    *variable = bound(param.Num, minimum, maximum);
  };
  row.Load = [setting, variable, minimum, maximum, bound](TDIniFile& ini) {
    *variable = bound(setting.Load(ini), minimum, maximum);
  };
  row.Save = [setting, variable](TDIniFile& ini) { setting.Save(ini, *variable); };
  return row;
}

// Lower bound first, so that crossed bounds still give a defined result.
std::int32_t Bounded(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
  return std::max(minimum, std::min(value, maximum));
}

// A check is stored as 1 or 0 whatever non-zero value stood for "on" (the dialog's -1).
std::int32_t CheckBit(std::int32_t value, std::int32_t, std::int32_t) {
  return value & 1;
}

}  // namespace

std::optional<std::int32_t> ParseIniInt32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(IniTextToInt64(text), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

std::string FormatInt32(const std::int32_t& value) {
  return std::to_string(value);
}

TSetting<std::int32_t> Int32Setting(std::string_view section, std::string_view key,
                                    std::int32_t def) {
  return {section, key, def, ParseIniInt32, FormatInt32};
}

TSettingRow CheckRow(const TSetting<std::int32_t>& setting, std::int32_t& value) {
  TSettingRow row = Int32Row(setting, value, vsCheck, 0, 1, CheckBit);
  // What the dialog applies is on or off; a variable holds 1 for on.
  std::int32_t* const variable = &value;
  row.Write = [variable](const TParam& param) { *variable = param.Num != 0 ? 1 : 0; };
  return row;
}

TSettingRow NumberRow(const TSetting<std::int32_t>& setting, std::int32_t& value,
                      std::int32_t minimum, std::int32_t maximum) {
  return Int32Row(setting, value, vsSpin, minimum, maximum, Bounded);
}

TSettingRow ColorRow(const TSetting<std::int32_t>& setting, std::int32_t& value) {
  return Int32Row(setting, value, vsColor, std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max(), Bounded);
}

void LoadSettingRows(std::span<const TSettingRow> rows, TDIniFile& ini) {
  for (const TSettingRow& row : rows) row.Load(ini);
}

void SaveSettingRows(std::span<const TSettingRow> rows, TDIniFile& ini) {
  for (const TSettingRow& row : rows) row.Save(ini);
}

std::vector<TOption> SettingRowOptions(std::span<const TSettingRow> rows) {
  std::vector<TOption> options;
  options.reserve(rows.size());
  for (const TSettingRow& row : rows) options.push_back(row.Option);
  return options;
}

std::vector<TParam> SettingRowValues(std::span<const TSettingRow> rows) {
  std::vector<TParam> values;
  values.reserve(rows.size());
  for (const TSettingRow& row : rows) values.push_back(row.Read());
  return values;
}

}  // namespace parlovex
