// The program's own options: their settings, their dialog rows and their dialog.
#include "app/uProgramOptions.h"

#include <charconv>
#include <optional>
#include <string>

#include "framework/dialogs/ufOptions.h"

namespace parlovex {

namespace {

// Every setting defined here, the path settings included, is stored under this one section.
constexpr const char* kSection = "Options";

}  // namespace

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

// Both rows are bound to the fields of settings, so loading through them fills settings and saving
// through them writes what settings holds.
std::vector<TSettingRow> ProgramOptionRows(TProgramSettings& settings) {
  return {ListRow(kAnsiCharsetSetting, settings.Charset, kCharsetNames),
          ListRow(kQIPEncodingSetting, settings.QIPEncoding, kQIPEncodingNames)};
}

// Loading and saving go through the same rows, so an option added to ProgramOptionRows is read and
// written here with no other change. KeepRuns has no row, so it is loaded on its own and a save
// never writes it.
void RWProgramSettings(TDIniFile& ini, TProgramSettings& settings, bool save) {
  const std::vector<TSettingRow> rows = ProgramOptionRows(settings);
  if (save) {
    SaveSettingRows(rows, ini);
  } else {
    LoadSettingRows(rows, ini);
    settings.KeepRuns = kKeepRunsSetting.Load(ini);
  }
}

std::array<TSetting<std::string>, kPathSettingCount> PathSettings(const TPathDefaults& defaults) {
  // The entries must stay in the order of TPathSetting, because callers index the array by it.
  // XMLSource and ContactList have no default.
  return {{{kSection, "DBFSource", defaults.DBFSource},
           {kSection, "XMLSource", ""},
           {kSection, "TargetDir", defaults.TargetDir},
           {kSection, "SourceDirTXT", defaults.SourceDirTXT},
           {kSection, "TargetDirTXT", defaults.TargetDirTXT},
           {kSection, "ContactList", ""},
           {kSection, "UserName", defaults.UserName}}};
}

bool ShowProgramOptions(TProgramSettings& settings, TDIniFile* ini, QWidget* parent) {
  // Rows are built fresh for each call and bound to the settings passed in, which the dialog then
  // edits.
  const std::vector<TSettingRow> rows = ProgramOptionRows(settings);
  return OptionsDialog("Program Options", rows, ini, {}, parent);
}

}  // namespace parlovex
