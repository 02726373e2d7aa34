// The program's own options: their table, their settings keys and their dialog.
#include "app/uProgramOptions.h"

#include <charconv>
#include <optional>
#include <string>

#include "framework/dialogs/ufOptions.h"

namespace parlovex {

namespace {

constexpr const char* kSection = "Options";
constexpr std::array<std::string_view, kProgramOptionCount> kOptionIdentifiers = {"poAnsiCharset",
                                                                                  "poQIPEncoding"};

template <std::size_t N>
std::string TabJoined(const std::array<std::string_view, N>& names) {
  std::string text;
  for (const std::string_view name : names) {
    if (!text.empty()) text += '\t';
    text += name;
  }
  return text;
}

std::array<TOption, kProgramOptionCount> BuildTable() {
  std::array<TOption, kProgramOptionCount> table = {{
      {"", vsCombo, 0, static_cast<std::int32_t>(kDefaultCharset), 0,
       static_cast<std::int32_t>(kCharsetCount) - 1, TabJoined(kCharsetNames)},
      {"", vsCombo, 0, static_cast<std::int32_t>(TQIPEncoding::Auto), 0,
       static_cast<std::int32_t>(kQIPEncodingNames.size()) - 1, TabJoined(kQIPEncodingNames)},
  }};
  InitOptions(table, kOptionIdentifiers);
  return table;
}

}  // namespace

std::span<const TOption> ProgramOptionTable() {
  static const std::array<TOption, kProgramOptionCount> table = BuildTable();
  return table;
}

std::array<TParam, kProgramOptionCount> ProgramOptionValues(const TProgramSettings& settings) {
  std::array<TParam, kProgramOptionCount> values;
  values[0].Num = static_cast<std::int32_t>(settings.Charset);
  values[1].Num = static_cast<std::int32_t>(settings.QIPEncoding);
  return values;
}

TProgramSettings ProgramSettingsFromValues(std::span<const TParam> values) {
  TProgramSettings settings;
  const std::span<const TOption> table = ProgramOptionTable();
  // Values come from the dialog's lists, but a stray number must never index past the names.
  if (values.size() > 0 && values[0].Num >= table[0].Minimum && values[0].Num <= table[0].Maximum)
    settings.Charset = static_cast<TCharset>(values[0].Num);
  if (values.size() > 1 && values[1].Num >= table[1].Minimum && values[1].Num <= table[1].Maximum)
    settings.QIPEncoding = static_cast<TQIPEncoding>(values[1].Num);
  return settings;
}

const TSetting<TCharset> kAnsiCharsetSetting{
    kSection, "AnsiCharset", kDefaultCharset, CharsetByName,
    [](const TCharset& charset) { return std::string(CharsetName(charset)); }};
const TSetting<TQIPEncoding> kQIPEncodingSetting{
    kSection, "QIPEncoding", TQIPEncoding::Auto, QIPEncodingByName,
    [](const TQIPEncoding& encoding) { return std::string(QIPEncodingName(encoding)); }};
const TSetting<std::uint32_t> kKeepRunsSetting{
    kSection, "KeepRuns", kDefaultKeepRuns,
    [](std::string_view text) -> std::optional<std::uint32_t> {
      std::uint32_t runs = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), runs);
      if (error != std::errc() || end != text.data() + text.size() || runs < 1 ||
          runs > kMaxKeepRuns)
        return std::nullopt;
      return runs;
    },
    [](const std::uint32_t& runs) { return std::to_string(runs); }};

void RWProgramSettings(TDIniFile& ini, TProgramSettings& settings, bool save) {
  kAnsiCharsetSetting.RW(ini, settings.Charset, save);
  kQIPEncodingSetting.RW(ini, settings.QIPEncoding, save);
  if (!save) settings.KeepRuns = kKeepRunsSetting.Load(ini);
}

std::array<TSetting<std::string>, kPathSettingCount> PathSettings(const TPathDefaults& defaults) {
  return {{{kSection, "DBFSource", defaults.DBFSource},
           {kSection, "XMLSource", ""},
           {kSection, "TargetDir", defaults.TargetDir},
           {kSection, "SourceDirTXT", defaults.SourceDirTXT},
           {kSection, "TargetDirTXT", defaults.TargetDirTXT},
           {kSection, "ContactList", ""},
           {kSection, "UserName", defaults.UserName}}};
}

bool ShowProgramOptions(TProgramSettings& settings, QWidget* parent) {
  std::array<TParam, kProgramOptionCount> values = ProgramOptionValues(settings);
  const bool ok = OptionsDialog("Program Options", ProgramOptionTable(), {}, {}, values, parent);
  const std::uint32_t keepRuns = settings.KeepRuns;  // not in the dialog
  settings = ProgramSettingsFromValues(values);
  settings.KeepRuns = keepRuns;
  return ok;
}

}  // namespace parlovex
