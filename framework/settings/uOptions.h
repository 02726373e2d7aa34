// Option tables: descriptors of a group of settings (name, kind of editor, default, bounds), their
// values, and reading and writing them in one section of the settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {

class TDIniFile;

// The kind of an option's value and of its editor in the options dialog.
enum TVisualStyle : std::uint8_t {
  vsCheck,
  vsSpin,
  vsFloat,
  vsCombo,
  vsButton,
  vsString,
  vsFilename,
  vsDirectory,
  vsStrings,
  vsTime,
  vsColor,
  vsUnknown
};

// The styles whose value is a text (a line, a file or folder name, several lines).
constexpr bool IsTextStyle(TVisualStyle style) {
  return style >= vsString && style <= vsStrings;
}

// One option descriptor. Default holds the default of the integer-like styles (check: 0 or 1;
// combo: item number; time: milliseconds; colour: colour value); DefaultStr the default text of the
// text styles, or for a combo its item texts separated by tab characters. A combo's item numbers
// start at Minimum.
struct TOption {
  std::string Name;
  TVisualStyle Typ = vsCheck;
  std::uint8_t Reserved = 0;
  std::int32_t Default = 0, Minimum = 0, Maximum = 0;
  std::string DefaultStr;
};

// One option value: Str for the text styles, Float for vsFloat, Num for every other style. A check
// value is 0 (off) or non-zero (on: the dialog writes -1, the settings reader 1).
struct TParam {
  std::string Str;
  std::int32_t Num = 0;
  double Float = 0;
  bool Bool() const { return Num != 0; }
  bool operator==(const TParam&) const = default;
};

// Called with the index of an option whose new value has been applied.
using TOptionChanged = std::function<void(std::size_t index)>;

// A named set of values, one per option, offered in the options dialog's template list.
struct TOptionTemplate {
  std::string Name;
  std::vector<TParam> Values;
};

// A descriptor whose style is outside the enumeration: "Invalid option type." or "Invalid option
// visual style.".
class EOptionError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Names each option after the enumeration identifier of the same position without its two-letter
// prefix ("goDesktopIcon" -> "DesktopIcon"); a vsColor option gets the whole 32-bit range as
// bounds. The two spans must have the same length.
void InitOptions(std::span<TOption> options, std::span<const std::string_view> enumNames);

// Puts the option's default into value: vsCheck -1 or 0, vsFloat Default as a real, the text
// styles DefaultStr, vsButton nothing, the others Default.
void DefaultOption(const TOption& option, TParam& value);
void DefaultOptions(std::span<const TOption> options, std::span<TParam> values);
// vsCheck: both zero or both non-zero; vsButton: always; vsFloat, the text styles and the others
// compare Float, Str or Num with the default.
bool IsDefaultOption(const TOption& option, const TParam& value);

// The item texts of a combo option (DefaultStr split at tab characters).
std::vector<std::string> ComboItems(const TOption& option);

// Reads (save false) or writes (save true) every value of the table in one section, each under its
// option's name. At load a value first takes its default, which a missing key leaves in place; a
// check value keeps its lowest bit, spin, time and colour values are clamped to their bounds. A
// combo is stored as its item's text and read back by that text (or as a number within bounds).
// A float that cannot be read keeps its default; the first such error is raised after every other
// value has been read.
void RWOptionValues(std::span<const TOption> options, std::span<TParam> values, bool save,
                    std::string_view section, TDIniFile& ini);

// ---- Colours -------------------------------------------------------------------------------
// A colour is a 32-bit value: 0x00BBGGRR for a plain colour, 0xFF000000 | index for a system
// colour of the desktop's palette (clBtnFace), and the two special values clNone and clDefault.

inline constexpr std::int32_t kSystemColorFlag = static_cast<std::int32_t>(0xFF000000u);
inline constexpr std::int32_t clScrollBar = kSystemColorFlag | 0;
inline constexpr std::int32_t clBackground = kSystemColorFlag | 1;
inline constexpr std::int32_t clActiveCaption = kSystemColorFlag | 2;
inline constexpr std::int32_t clInactiveCaption = kSystemColorFlag | 3;
inline constexpr std::int32_t clMenu = kSystemColorFlag | 4;
inline constexpr std::int32_t clWindow = kSystemColorFlag | 5;
inline constexpr std::int32_t clWindowFrame = kSystemColorFlag | 6;
inline constexpr std::int32_t clMenuText = kSystemColorFlag | 7;
inline constexpr std::int32_t clWindowText = kSystemColorFlag | 8;
inline constexpr std::int32_t clCaptionText = kSystemColorFlag | 9;
inline constexpr std::int32_t clActiveBorder = kSystemColorFlag | 10;
inline constexpr std::int32_t clInactiveBorder = kSystemColorFlag | 11;
inline constexpr std::int32_t clAppWorkSpace = kSystemColorFlag | 12;
inline constexpr std::int32_t clHighlight = kSystemColorFlag | 13;
inline constexpr std::int32_t clHighlightText = kSystemColorFlag | 14;
inline constexpr std::int32_t clBtnFace = kSystemColorFlag | 15;
static_assert(clBtnFace == -16777201, "settings files store system colours as negative numbers");
inline constexpr std::int32_t clBtnShadow = kSystemColorFlag | 16;
inline constexpr std::int32_t clGrayText = kSystemColorFlag | 17;
inline constexpr std::int32_t clBtnText = kSystemColorFlag | 18;
inline constexpr std::int32_t clInactiveCaptionText = kSystemColorFlag | 19;
inline constexpr std::int32_t clBtnHighlight = kSystemColorFlag | 20;
inline constexpr std::int32_t cl3DDkShadow = kSystemColorFlag | 21;
inline constexpr std::int32_t cl3DLight = kSystemColorFlag | 22;
inline constexpr std::int32_t clInfoText = kSystemColorFlag | 23;
inline constexpr std::int32_t clInfoBk = kSystemColorFlag | 24;
inline constexpr std::int32_t clHotLight = kSystemColorFlag | 26;
inline constexpr std::int32_t clGradientActiveCaption = kSystemColorFlag | 27;
inline constexpr std::int32_t clGradientInactiveCaption = kSystemColorFlag | 28;
inline constexpr std::int32_t clMenuHighlight = kSystemColorFlag | 29;
inline constexpr std::int32_t clMenuBar = kSystemColorFlag | 30;
inline constexpr std::int32_t clNone = 0x1FFFFFFF;
inline constexpr std::int32_t clDefault = 0x20000000;

// True for a system colour (0xFF000000 | index); the index is then the low byte.
constexpr bool IsSystemColor(std::int32_t color) {
  return (static_cast<std::uint32_t>(color) & 0xFF000000u) == 0xFF000000u;
}

// The colour's name ("clBtnFace", "clRed") when it has one, else "$" and eight hexadecimal digits
// ("$00336699").
std::string ColorToString(std::int32_t color);
// A colour name (letter case ignored), "$" + hexadecimal digits, "0x" + hexadecimal digits,
// "#RRGGBB" or a decimal number (negative for system colours). Blanks around it are ignored.
std::optional<std::int32_t> StringToColor(std::string_view text);
// The same, as the Boolean form: false leaves color unchanged.
bool StringToColor(std::string_view text, std::int32_t& color);

}  // namespace parlovex
