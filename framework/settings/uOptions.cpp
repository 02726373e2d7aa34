// Option tables: defaults, comparison, reading and writing one section, colour names.
#include "framework/settings/uOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>

#include "framework/core/uInputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/platform/uAscii.h"
#include "framework/settings/uDIniFile.h"

namespace parlovex {

namespace {

constexpr std::string_view kInvalidType = "Invalid option type.";
constexpr std::string_view kInvalidStyle = "Invalid option visual style.";

// Lower bound first, so that a descriptor with crossed bounds still gives a defined result.
std::int32_t Bounded(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
  // Example: Bounded(5, 10, 3) gives max(10, min(5, 3)) = 10.
  return std::max(minimum, std::min(value, maximum));
}

}  // namespace

// Names are matched by position. A name of two characters or fewer gives an empty Name. Widening
// colour bounds keeps the clamping in RWOptionValues from altering any colour, negative system
// colours included.
void InitOptions(std::span<TOption> options, std::span<const std::string_view> enumNames) {
  if (options.size() != enumNames.size()) {
    throw std::invalid_argument("InitOptions: option and name counts differ");
  }
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string_view name = enumNames[i];
    options[i].Name = std::string(name.size() > 2 ? name.substr(2) : std::string_view{});
    if (options[i].Typ == vsColor) {
      options[i].Minimum = std::numeric_limits<std::int32_t>::min();
      options[i].Maximum = std::numeric_limits<std::int32_t>::max();
    }
  }
}

void DefaultOption(const TOption& option, TParam& value) {
  // Any style past vsColor, vsUnknown or a cast value, is refused before the switch.
  if (option.Typ > vsColor) throw EOptionError(std::string(kInvalidType));
  switch (option.Typ) {
    case vsCheck:
      // On is stored as -1, as the dialog writes it. A 1 read from the file still counts as
      // default, since IsDefaultOption compares only zero against non-zero.
      value.Num = option.Default != 0 ? -1 : 0;
      break;
    case vsFloat:
      value.Float = option.Default;
      break;
    case vsButton:
      break;
    default:
      // The remaining non-text styles, vsSpin, vsCombo, vsTime and vsColor, use Num.
      if (IsTextStyle(option.Typ)) {
        value.Str = option.DefaultStr;
      } else {
        value.Num = option.Default;
      }
  }
}

void DefaultOptions(std::span<const TOption> options, std::span<TParam> values) {
  // Only the shorter span is handled; any extra values are left untouched.
  const std::size_t count = std::min(options.size(), values.size());
  for (std::size_t i = 0; i < count; ++i) DefaultOption(options[i], values[i]);
}

bool IsDefaultOption(const TOption& option, const TParam& value) {
  if (option.Typ > vsColor) throw EOptionError(std::string(kInvalidType));
  switch (option.Typ) {
    case vsCheck:
      return (value.Num != 0) == (option.Default != 0);
    case vsFloat:
      // The float default comes from the integer Default, so only an exact whole number matches:
      // default 2 matches 2.0 but not 2.0001.
      return value.Float == static_cast<double>(option.Default);
    case vsButton:
      return true;
    default:
      if (IsTextStyle(option.Typ)) return value.Str == option.DefaultStr;
      return value.Num == option.Default;
  }
}

std::vector<std::string> ComboItems(const TOption& option) {
  std::vector<std::string> items;
  const std::string_view text = option.DefaultStr;
  // Without this, an empty DefaultStr would give one empty item. Otherwise each tab separates
  // items: "a\t\tb" gives three, the middle one empty, and a trailing tab gives an empty last
  // item.
  if (text.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = text.find('\t', start);
    items.emplace_back(text.substr(start, tab == std::string_view::npos ? text.npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return items;
}

namespace {

void RWCombo(const TOption& option, TParam& value, bool save, std::string_view section,
             TDIniFile& ini) {
  const std::vector<std::string> items = ComboItems(option);
  if (save) {
    // The item is found by its position from the first item number (Minimum), as the dialog
    // shows it; a number outside the list is stored as the number itself.
    const std::int64_t index = static_cast<std::int64_t>(value.Num) - option.Minimum;
    if (index >= 0 && index < static_cast<std::int64_t>(items.size())) {
      ini.WriteString(section, option.Name, items[static_cast<std::size_t>(index)]);
    } else {
      ini.WriteString(section, option.Name, std::to_string(value.Num));
    }
    return;
  }
  // The default comes first, so a missing key leaves it.
  value.Num = option.Default;
  const std::string* text = ini.FindValue(section, option.Name);
  if (text == nullptr) return;
  // The match is exact and case-sensitive, and the first of equal items wins. Example: items
  // "Low\tHigh" with Minimum 1 read "High" as 2.
  const auto found = std::find(items.begin(), items.end(), *text);
  if (found != items.end()) {
    value.Num = static_cast<std::int32_t>(option.Minimum + (found - items.begin()));
    return;
  }
  // Not an item: a number, with any problem giving the default or the crossed bound.
  TParserMessages messages;
  value.Num =
      TextToInteger(*text, false, option.Minimum, option.Default, option.Maximum, 1, &messages);
}

}  // namespace

void RWOptionValues(std::span<const TOption> options, std::span<TParam> values, bool save,
                    std::string_view section, TDIniFile& ini) {
  const std::size_t count = std::min(options.size(), values.size());
  // Only the first conversion error is kept; later ones are dropped.
  std::exception_ptr firstError;
  for (std::size_t i = 0; i < count; ++i) {
    const TOption& option = options[i];
    TParam& value = values[i];
    // Checked per option, so the values before a bad descriptor have already been read or written
    // when this throws.
    if (option.Typ > vsColor) throw EOptionError(std::string(kInvalidStyle));
    switch (option.Typ) {
      case vsFloat:
        if (save) {
          ini.WriteNum(section, option.Name, value.Float);
        } else {
          value.Float = option.Default;
          try {
            value.Float = ini.ReadNum(section, option.Name, value.Float);
          } catch (const EConvertError&) {
            // The other values are still read; the error is reported once they are.
            if (!firstError) firstError = std::current_exception();
          }
        }
        break;
      case vsCombo:
        RWCombo(option, value, save, section, ini);
        break;
      case vsButton:
        break;
      case vsString:
      case vsFilename:
      case vsDirectory:
        if (!save) value.Str = option.DefaultStr;
        ini.RWString(section, option.Name, value.Str, save);
        break;
      case vsStrings:
        if (!save) value.Str = option.DefaultStr;
        ini.RWMultilineString(section, option.Name, value.Str, save);
        break;
      default:  // vsCheck, vsSpin, vsTime, vsColor
        if (!save) value.Num = option.Default;
        ini.RWNum(section, option.Name, value.Num, save);
        if (!save) {
          // A check value keeps its lowest bit, so 2 reads as off and -1 as on (1). Other values
          // are clamped: with bounds 0 to 10, a stored 25 becomes 10. Colours given the full range
          // by InitOptions are never changed.
          value.Num = option.Typ == vsCheck ? (value.Num & 1)
                                            : Bounded(value.Num, option.Minimum, option.Maximum);
        }
    }
  }
  // Raised only after the loop, so every other value has been read first.
  if (firstError) std::rethrow_exception(firstError);
}

// ---- Colours -------------------------------------------------------------------------------

namespace {

// Both look-ups scan the table in order and take the first entry that matches.
struct TColorName {
  std::int32_t Color;
  std::string_view Name;
};

// The plain colours are 0x00BBGGRR.
constexpr std::array<TColorName, 52> kColorNames = {{
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
}};

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
  // At most eight digits keeps the value within 32 bits.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The whole text must be consumed: "12G" is refused. Parsing into an unsigned type also refuses
  // a sign such as "-1".
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// Values without a name fall back to hexadecimal. Example: system index 25 has no entry and gives
// "$FF000019". The buffer holds "$", eight digits and the terminator.
std::string ColorToString(std::int32_t color) {
  for (const TColorName& entry : kColorNames) {
    if (entry.Color == color) return std::string(entry.Name);
  }
  char text[10];
  std::snprintf(text, sizeof text, "$%08X",
                static_cast<unsigned>(static_cast<std::uint32_t>(color)));
  return text;
}

std::optional<std::int32_t> StringToColor(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // Names are tried before the numeric forms, ignoring case: "CLRED" gives 0x0000FF.
  for (const TColorName& entry : kColorNames) {
    if (SameAsciiNoCase(entry.Name, text)) return entry.Color;
  }
  std::optional<std::uint32_t> bits;
  if (text.front() == '$') {
    bits = ParseHex(text.substr(1));
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    bits = ParseHex(text.substr(2));
  } else if (text.front() == '#') {
    // The web form names red first; the colour value holds red in its lowest byte.
    if (text.size() != 7) return std::nullopt;
    const std::optional<std::uint32_t> rgb = ParseHex(text.substr(1));
    if (!rgb) return std::nullopt;
    // Red and blue are swapped: "#336699" gives 0x996633.
    bits = ((*rgb & 0xFF) << 16) | (*rgb & 0xFF00) | ((*rgb >> 16) & 0xFF);
  } else {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // Both signed and unsigned spellings of a 32-bit value are accepted, so "-16777201" and
    // "4278190095" both give clBtnFace.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
    bits = static_cast<std::uint32_t>(value);
  }
  if (!bits) return std::nullopt;
  // The unsigned bits become the signed colour by two's-complement wrap, so 0xFF00000F gives
  // -16777201.
  return static_cast<std::int32_t>(*bits);
}

bool StringToColor(std::string_view text, std::int32_t& color) {
  // On failure color keeps whatever the caller put in it.
  const std::optional<std::int32_t> value = StringToColor(text);
  if (value) color = *value;
  return value.has_value();
}

}  // namespace parlovex
