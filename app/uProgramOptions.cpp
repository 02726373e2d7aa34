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

void RWProgramSettings(TDIniFile& ini, TProgramSettings& settings, bool save) {
  if (save) {
    std::array<TParam, kProgramOptionCount> values = ProgramOptionValues(settings);
    RWOptionValues(ProgramOptionTable(), values, true, kSection, ini);
    return;
  }
  const std::span<const TOption> table = ProgramOptionTable();
  settings = TProgramSettings{};
  if (const std::string* name = ini.FindValue(kSection, table[0].Name)) {
    if (const std::optional<TCharset> charset = CharsetByName(*name)) settings.Charset = *charset;
  }
  if (const std::string* name = ini.FindValue(kSection, table[1].Name)) {
    if (const std::optional<TQIPEncoding> encoding = QIPEncodingByName(*name))
      settings.QIPEncoding = *encoding;
  }
  if (const std::string* keep = ini.FindValue(kSection, "KeepRuns")) {
    std::uint32_t runs = 0;
    const auto [end, error] = std::from_chars(keep->data(), keep->data() + keep->size(), runs);
    if (error == std::errc() && end == keep->data() + keep->size() && runs >= 1 &&
        runs <= kMaxKeepRuns)
      settings.KeepRuns = runs;
  }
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
