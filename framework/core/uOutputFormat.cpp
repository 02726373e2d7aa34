/*
 * Turns integers, byte counts, floating values, day-number date-times and millisecond durations
 * into text, either in fixed layouts or following locale settings. Locale settings are read once
 * from the process locale unless SetLocaleSettings installs an override, and every nkLocale path
 * looks them up at call time through LocaleSettings. Integer digits come from DigitsOf in the base
 * held by NumericBase, and Int64ToText is the shared core that ByteCountToText and
 * MillisecondsToText reuse for their counts. Date-times are first split into a day number and
 * milliseconds of the day, then written either in a fixed ISO-like layout or through strftime with
 * the locale's formats.
 */
#include "framework/core/uOutputFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>

#include "framework/platform/uAscii.h"

namespace parlovex {

// Read with relaxed ordering in Int64ToText; when false, no group separator is written for any
// kind.
std::atomic<bool> UseDigitGrouping{true};
// Values outside 2..36 are treated as 10 by CurrentBase, so DigitsOf never indexes past its digit
// table.
std::atomic<int> NumericBase{10};

namespace {

// Expands the strftime shorthands that stand for several fields.
std::string ExpandShorthands(std::string_view format) {
  // Expanding these lets FirstSeparator see the separate fields, e.g. "%T" becomes "%H:%M:%S" so
  // TimeSeparator finds ":". Any other "%x" pair is copied whole, which keeps "%%" from being read
  // as the start of a new conversion; a trailing lone '%' is copied as it stands.
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      const char* expansion = nullptr;
      switch (c) {
        case 'T':
          expansion = "%H:%M:%S";
          break;
        case 'R':
          expansion = "%H:%M";
          break;
        case 'r':
          expansion = "%I:%M:%S %p";
          break;
        case 'D':
          expansion = "%m/%d/%y";
          break;
        case 'F':
          expansion = "%Y-%m-%d";
          break;
        default:
          break;
      }
      if (expansion != nullptr) {
        out += expansion;
      } else {
        out += format.substr(i, 2);
      }
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The text between the first two conversions of a format ("%d.%m.%Y" -> "."), or fallback.
std::string FirstSeparator(std::string_view format, std::string_view fallback) {
  const std::size_t first = format.find('%');
  if (first == std::string_view::npos || first + 2 > format.size()) return std::string(fallback);
  // Example "%-d.%m": first is 0 and start is 2; format[1] is '-', so start moves to 3, where
  // format[2] is 'd'. The next '%' is at 4, giving ".". Adjacent conversions (next == start) give
  // the fallback.
  std::size_t start = first + 2;
  // Skip strftime flags and modifiers such as "%-d" or "%Ey" by taking the first letter.
  while (start - 1 < format.size() && !IsAsciiLetter(format[start - 1])) ++start;
  const std::size_t next = format.find('%', start);
  if (next == std::string_view::npos || next == start) return std::string(fallback);
  return std::string(format.substr(start, next - start));
}

// Frees the locale from newlocale when the TLocalePtr goes out of scope, including on the early
// return in ReadProcessLocaleSettings.
struct TLocaleDeleter {
  void operator()(locale_t locale) const { freelocale(locale); }
};
using TLocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, TLocaleDeleter>;

// When set, this copy replaces the process settings for every LocaleSettings call until
// ResetLocaleSettings empties it.
std::optional<TLocaleSettings>& OverrideSlot() {
  static std::optional<TLocaleSettings> slot;
  return slot;
}

// Read on first use only; later changes to the process locale are not seen here.
const TLocaleSettings& ProcessSettings() {
  static const TLocaleSettings settings = ReadProcessLocaleSettings();
  return settings;
}

// Zero gives an empty string; Int64ToText then pads the fraction with zeros or writes "0", and
// FormatWithPattern fills its '0' positions. Example: 255 in base 16 gives "FF".
std::string DigitsOf(std::uint64_t magnitude, int base) {
  static constexpr std::string_view kDigitChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string digits;
  while (magnitude > 0) {
    digits += kDigitChars[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

int CurrentBase() {
  const int base = NumericBase.load(std::memory_order_relaxed);
  return base >= 2 && base <= 36 ? base : 10;
}

std::uint64_t Magnitude(std::int64_t value) {
  // Negating in unsigned arithmetic lets the most negative value yield 2^63 without signed
  // overflow.
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Writes only the last two decimal digits of a non-negative value, e.g. 2024 gives "24"; FixedDate
// uses this for the lower half of the year.
void AppendTwoDigits(std::string& out, std::int64_t value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// The fraction of a time: decimals 1..3 the first digits of ms, -1..-3 the same without
// trailing zeros (nothing for zero).
std::string FractionText(std::int64_t ms, int decimals, std::string_view separator) {
  if (decimals == 0) return {};
  // Example ms 450: decimals 2 gives "45"; decimals -3 gives "450", trimmed to "45"; ms 0 with -2
  // trims to nothing and returns empty, without separator.
  const int count = std::min(std::abs(decimals), 3);
  std::string digits;
  digits += static_cast<char>('0' + ms / 100 % 10);
  digits += static_cast<char>('0' + ms / 10 % 10);
  digits += static_cast<char>('0' + ms % 10);
  digits.resize(static_cast<std::size_t>(count));
  if (decimals < 0) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return {};
  }
  return std::string(separator) + digits;
}

constexpr std::int64_t kMsPerDay = 86'400'000;
// 0001-01-01 and 9999-12-31 as day numbers.
constexpr std::int64_t kMinDay = -693593;
constexpr std::int64_t kMaxDay = 2958465;

struct TSplitTime {
  std::int64_t Day = 0;
  std::int64_t MsOfDay = 0;
};

// Whole day and milliseconds of the day; a negative value counts its fraction forwards from
// the start of its day, as the day-number format does. Empty when outside the years 1..9999.
std::optional<TSplitTime> SplitDateTime(TDateTime value) {
  // The bounds are one day wider than the valid range because the fraction is not yet split off;
  // the exact day check follows after rounding. Example -1.25: whole is -1 and the fraction 0.25
  // gives 21,600,000 ms, i.e. 06:00 counted forward.
  if (!std::isfinite(value) || value < kMinDay - 1.0 || value > kMaxDay + 1.0) return {};
  const double whole = std::trunc(value);
  TSplitTime split{static_cast<std::int64_t>(whole),
                   std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay))};
  // Rounding a fraction just below one day can give exactly kMsPerDay; it is carried into the next
  // day so MsOfDay stays below a day.
  if (split.MsOfDay >= kMsPerDay) {
    split.MsOfDay -= kMsPerDay;
    ++split.Day;
  }
  if (split.Day < kMinDay || split.Day > kMaxDay) return {};
  return split;
}

// The year is written as four digits from its digit positions, so year 987 gives "0987";
// SplitDateTime keeps it within 1..9999.
std::string FixedDate(std::int64_t dayNumber) {
  const TCivilDate date = CivilFromDayNumber(dayNumber);
  std::string out;
  const std::int64_t year = date.Year;
  out += static_cast<char>('0' + year / 1000 % 10);
  out += static_cast<char>('0' + year / 100 % 10);
  AppendTwoDigits(out, year);
  out += '-';
  AppendTwoDigits(out, date.Month);
  out += '-';
  AppendTwoDigits(out, date.Day);
  return out;
}

std::string FixedTime(std::int64_t msOfDay, int decimals) {
  std::string out;
  // Hours stay below 24 because msOfDay is below kMsPerDay. Example 45,296,789 with decimals 3
  // gives "12:34:56.789".
  AppendTwoDigits(out, msOfDay / 3'600'000);
  out += ':';
  AppendTwoDigits(out, msOfDay / 60'000 % 60);
  out += ':';
  AppendTwoDigits(out, msOfDay / 1000 % 60);
  out += FractionText(msOfDay % 1000, decimals, ".");
  return out;
}

// strftime of a split time with a locale format; "unknown" when it cannot be formatted.
std::string LocaleFormat(const TSplitTime& split, std::string_view format) {
  if (format.empty()) return {};
  const TCivilDate date = CivilFromDayNumber(split.Day);
  std::tm tm{};
  tm.tm_year = static_cast<int>(date.Year - 1900);
  tm.tm_mon = date.Month - 1;
  tm.tm_mday = date.Day;
  tm.tm_hour = static_cast<int>(split.MsOfDay / 3'600'000);
  tm.tm_min = static_cast<int>(split.MsOfDay / 60'000 % 60);
  tm.tm_sec = static_cast<int>(split.MsOfDay / 1000 % 60);
  // 1899-12-30 was a Saturday.
  tm.tm_wday = static_cast<int>(((split.Day % 7) + 7 + 6) % 7);
  tm.tm_yday = DayOfYear(date.Year, date.Month, date.Day);
  // Daylight saving state is left unknown to strftime.
  tm.tm_isdst = -1;
  const std::string formatText(format);
  std::array<char, 256> buffer{};
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), formatText.c_str(), &tm);
  // A zero length also results when a non-empty format produces empty output, so that case gives
  // "unknown" too.
  if (length == 0) return "unknown";
  return std::string(buffer.data(), length);
}

}  // namespace

// Tries the environment's locale first, then "C"; if both fail the TLocaleSettings defaults are
// returned. Fields not read here keep their defaults.
TLocaleSettings ReadProcessLocaleSettings() {
  TLocaleSettings settings;
  TLocalePtr locale(newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr)));
  if (!locale) locale.reset(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)));
  if (!locale) return settings;
  const auto item = [&](nl_item what) -> std::string_view {
    const char* text = nl_langinfo_l(what, locale.get());
    return text != nullptr ? std::string_view(text) : std::string_view();
  };
  const std::string_view decimal = item(RADIXCHAR);
  settings.DecimalSeparator = decimal.empty() ? "." : std::string(decimal);
  settings.ThousandSeparator = std::string(item(THOUSEP));
  const std::string_view grouping = item(GROUPING);
  // A group size of 0 or CHAR_MAX means no grouping, returned as 0, which Int64ToText treats as
  // writing no separator; a first byte of 3 gives Grouping 3.
  const auto groupSize = [](char c) { return c > 0 && c != CHAR_MAX ? static_cast<int>(c) : 0; };
  settings.Grouping = grouping.empty() ? 0 : groupSize(grouping[0]);
  settings.SecondGrouping = grouping.size() > 1 ? groupSize(grouping[1]) : 0;
  settings.LeadingZero = 1;
  const std::string dateFormat = ExpandShorthands(item(D_FMT));
  const std::string timeFormat = ExpandShorthands(item(T_FMT));
  if (!dateFormat.empty()) settings.ShortDateFormat = dateFormat;
  if (!timeFormat.empty()) settings.LongTimeFormat = timeFormat;
  // The separators come from the expanded formats, so "%D" yields "/" and "%T" yields ":".
  settings.DateSeparator = FirstSeparator(settings.ShortDateFormat, "/");
  settings.TimeSeparator = FirstSeparator(settings.LongTimeFormat, ":");
  if (!item(AM_STR).empty()) settings.AmText = std::string(item(AM_STR));
  if (!item(PM_STR).empty()) settings.PmText = std::string(item(PM_STR));
  return settings;
}

const TLocaleSettings& LocaleSettings() {
  const std::optional<TLocaleSettings>& slot = OverrideSlot();
  // The override wins; the returned reference points at whichever source is current when called.
  return slot ? *slot : ProcessSettings();
}

void SetLocaleSettings(const TLocaleSettings& settings) {
  OverrideSlot() = settings;
}

void ResetLocaleSettings() {
  OverrideSlot().reset();
}

// Example nkGrouped, value 1234567, decimals 2: digits "1234567" split into whole "12345" and
// fraction "67", giving "12,345.67". The two int64 extremes give kOutOf64BitRange before any
// digits are made.
std::string Int64ToText(std::int64_t value, int decimals, TNumericKind kind) {
  if (value == std::numeric_limits<std::int64_t>::min() ||
      value == std::numeric_limits<std::int64_t>::max())
    return std::string(kOutOf64BitRange);
  const int base = CurrentBase();
  // Plain decimal text needs no separators or splitting, so std::to_string is used directly.
  if (kind == nkFixed && decimals == 0 && base == 10) return std::to_string(value);

  const TLocaleSettings& locale = LocaleSettings();
  std::string decimalSep = ".";
  std::string groupSep;
  int groupSize = 3;
  if (kind == nkGrouped) {
    groupSep = ",";
  } else if (kind == nkLocale) {
    decimalSep = locale.DecimalSeparator;
    groupSep = locale.ThousandSeparator;
    groupSize = locale.Grouping;
  }
  if (!UseDigitGrouping.load(std::memory_order_relaxed) || groupSize <= 0) groupSep.clear();

  // More fraction digits than any value has only add zeros; keep the text bounded.
  decimals = std::clamp(decimals, -100, 100);
  const std::size_t fractionCount = static_cast<std::size_t>(std::abs(decimals));
  const std::string digits = DigitsOf(Magnitude(value), base);
  std::string whole;
  std::string fraction;
  if (digits.size() > fractionCount) {
    whole = digits.substr(0, digits.size() - fractionCount);
    fraction = digits.substr(digits.size() - fractionCount);
  } else {
    // When the value has no more digits than decimals, the fraction is left-padded: value 5 with
    // decimals 2 gives fraction "05" and text "0.05".
    fraction = std::string(fractionCount - digits.size(), '0') + digits;
  }
  // Negative decimals drop trailing zeros: 1500 with -3 gives fraction "500", trimmed to "5", so
  // "1.5".
  if (decimals < 0) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }

  std::string text;
  if (whole.empty()) {
    // The locale may leave out the zero before a fraction, never a lone zero.
    if (fraction.empty() || kind != nkLocale || locale.LeadingZero == 1) text = "0";
  } else if (groupSep.empty()) {
    text = whole;
  } else {
    const std::size_t size = whole.size();
    const std::size_t group = static_cast<std::size_t>(groupSize);
    for (std::size_t i = 0; i < size; ++i) {
      // A separator goes before each full group counted from the right: "12345" with groups of 3
      // puts one before index 2, giving "12,345".
      if (i > 0 && (size - i) % group == 0) text += groupSep;
      text += whole[i];
    }
  }
  if (!fraction.empty()) {
    text += decimalSep;
    if (kind == nkLocale || groupSep.empty()) {
      text += fraction;
    } else {
      // Outside nkLocale the fraction is grouped in threes from the left: 1234567 with decimals 6
      // and grouping on gives "1.234,567".
      for (std::size_t i = 0; i < fraction.size(); ++i) {
        if (i > 0 && i % 3 == 0) text += groupSep;
        text += fraction[i];
      }
    }
  }
  if (value >= 0) return text;
  if (kind != nkLocale) return "-" + text;
  const std::string& sign = locale.NegativeSign;
  // Cases: 0 wraps in parentheses, 2 puts the sign and a blank before, 3 the sign after, 4 a blank
  // and the sign after; any other value puts the sign directly before.
  switch (locale.NegativeNumberFormat) {
    case 0:
      return "(" + text + ")";
    case 2:
      return sign + " " + text;
    case 3:
      return text + sign;
    case 4:
      return text + " " + sign;
    default:
      return sign + text;
  }
}

std::string IntegerToText(std::int32_t value, int decimals, TNumericKind kind) {
  return Int64ToText(value, decimals, kind);
}

// Walks the pattern right to left, taking digits from the least significant. Example "#,##0.00"
// with 12345 gives "  123.45": the '0's place 5, 4 and 3, '#' places 2 and 1, then ',' and '#'
// become blanks because no digits remain. Characters outside the handled set are dropped, and
// digits beyond the pattern's places are not written.
std::string FormatWithPattern(std::string_view pattern, std::int64_t value) {
  if (value == std::numeric_limits<std::int64_t>::min() ||
      value == std::numeric_limits<std::int64_t>::max())
    return std::string(kOutOf64BitRange);
  const std::string digits = DigitsOf(Magnitude(value), CurrentBase());
  const bool negative = value < 0;
  const std::size_t dot = pattern.find('.');
  std::size_t left = digits.size();  // digits not yet placed: digits[0 .. left)
  bool digitPlaced = false;          // a digit stands right of the current position
  bool fractionDigitShown = false;
  std::string out;  // built backwards
  for (std::size_t i = pattern.size(); i-- > 0;) {
    const bool inFraction = dot != std::string_view::npos && i > dot;
    switch (pattern[i]) {
      case '0':
        out += left > 0 ? digits[--left] : '0';
        digitPlaced = true;
        if (inFraction) fractionDigitShown = true;
        break;
      case '#':
        if (left > 0) {
          const char digit = digits[--left];
          // A fraction '#' whose digit is a zero right of every shown fraction digit becomes a
          // blank: "0.##" with 120 gives "1.2 ".
          if (inFraction && digit == '0' && !fractionDigitShown) {
            out += ' ';
          } else {
            out += digit;
            digitPlaced = true;
            if (inFraction) fractionDigitShown = true;
          }
        } else {
          out += ' ';
        }
        break;
      case '.':
        out += digitPlaced ? '.' : ' ';
        break;
      case ',':
        out += left > 0 ? ',' : ' ';
        break;
      case ' ':
        out += ' ';
        break;
      case '+':
        out += negative ? '-' : '+';
        break;
      case '-':
        out += negative ? '-' : ' ';
        break;
      default:
        break;
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The sign is added as a plain "-" outside the number for every kind.
std::string ByteCountToText(std::int64_t bytes, TNumericKind kind) {
  const std::uint64_t v = Magnitude(bytes);
  std::string text;
  if (v < 1024) {
    text = Int64ToText(static_cast<std::int64_t>(v), 0, kind) + " byte" + (v == 1 ? "" : "s");
  } else {
    __extension__ using TWide = unsigned __int128;
    // Example 1536 bytes: bit_width 11 gives unit index 1 (KiB). Being below 10 KiB it uses scale
    // 100: (153600 + 512) / 1024 = 150, and decimals -2 write "1.5 KiB".
    const int unitIndex = (std::bit_width(v) - 1) / 10;  // 1 = KiB .. 6 = EiB
    const std::uint64_t unit = std::uint64_t{1} << (10 * unitIndex);
    std::uint64_t scale = 1;
    int decimals = 0;
    if (v < 10 * unit) {
      scale = 100;
      decimals = -2;
    } else if (v < 100 * unit) {
      scale = 10;
      decimals = -1;
    }
    // The 128-bit product keeps v * scale from overflowing for values near the top of the EiB
    // range.
    const TWide rounded = (TWide{v} * scale + unit / 2) / unit;
    static constexpr std::string_view kUnitLetters = "KMGTPE";
    text = Int64ToText(static_cast<std::int64_t>(rounded), decimals, kind);
    text += ' ';
    text += kUnitLetters[static_cast<std::size_t>(unitIndex - 1)];
    text += "iB";
  }
  return bytes < 0 ? "-" + text : text;
}

std::string ExtendedToText(Extended value, TNumericKind kind) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  std::array<char, 64> buffer{};
  // Fifteen significant digits come from scientific form with precision 14; e.g. 1234.5 gives
  // digits "12345" after trimming, exponent 3, and so "1234.5".
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific, 14);
  const std::string_view scientific(buffer.data(),
                                    static_cast<std::size_t>(result.ptr - buffer.data()));
  // "-d.ddddddddddddddde+XX"
  const bool negative = scientific.front() == '-';
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  int exponent = 0;
  std::string_view exponentText = scientific.substr(e + 1);
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const std::string decimalSep = kind == nkLocale ? LocaleSettings().DecimalSeparator : ".";
  std::string text = negative ? "-" : "";
  // Exponents of 15 and up or below -5 use "dE<exp>" form: 1e20 gives "1E20"; 0.00012 has exponent
  // -4 and gives "0.00012".
  if (exponent >= 15 || exponent < -5) {
    text += digits[0];
    if (digits.size() > 1) text += decimalSep + digits.substr(1);
    text += 'E';
    text += std::to_string(exponent);
  } else if (exponent >= 0) {
    const std::size_t wholeCount = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= wholeCount) {
      text += digits + std::string(wholeCount - digits.size(), '0');
    } else {
      text += digits.substr(0, wholeCount) + decimalSep + digits.substr(wholeCount);
    }
  } else {
    text += "0" + decimalSep + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return text;
}

std::string DateToText(TDateTime value, TNumericKind kind) {
  // Zero is treated as no date and gives empty text; TimeToText has no such case, so zero gives
  // "00:00:00" there.
  if (value == 0) return {};
  const std::optional<TSplitTime> split = SplitDateTime(value);
  if (!split) return "unknown";
  if (kind == nkLocale) return LocaleFormat(*split, LocaleSettings().ShortDateFormat);
  return FixedDate(split->Day);
}

std::string TimeToText(TDateTime value, int decimals, TNumericKind kind) {
  const std::optional<TSplitTime> split = SplitDateTime(value);
  if (!split) return "unknown";
  // The locale format takes no fraction digits, so decimals only affect the fixed form.
  if (kind == nkLocale) return LocaleFormat(*split, LocaleSettings().LongTimeFormat);
  return FixedTime(split->MsOfDay, decimals);
}

std::string DateTimeToText(TDateTime value, int decimals, TNumericKind kind) {
  if (value == 0) return {};
  const std::optional<TSplitTime> split = SplitDateTime(value);
  if (!split) return "unknown";
  if (kind == nkLocale) {
    const TLocaleSettings& locale = LocaleSettings();
    // The locale's date and time formats are joined with a blank into one strftime format.
    return LocaleFormat(*split, locale.ShortDateFormat + " " + locale.LongTimeFormat);
  }
  return FixedDate(split->Day) + " " + FixedTime(split->MsOfDay, decimals);
}

std::string MillisecondsToText(std::int64_t ms, int decimals, std::uint8_t style,
                               TNumericKind kind) {
  std::string timeSep = ":";
  std::string decimalSep = ".";
  std::string listSep = "; ";
  if (kind == nkLocale) {
    const TLocaleSettings& locale = LocaleSettings();
    timeSep = locale.TimeSeparator;
    decimalSep = locale.DecimalSeparator;
    listSep = locale.ListSeparator + " ";
  }
  std::string text = ms < 0 ? "-" : "";
  std::uint64_t rest = Magnitude(ms);
  // Styles: 0 writes seconds only and becomes 1 from a minute up; 1 writes hours only when
  // non-zero; 2 always writes hours; 3 also pads hours to two digits; 4 first writes years of 365
  // days, weeks and days. Example style 4 with 90,061,000 gives "1 day; 1:01:01".
  if (style > 4) style = 1;
  if (style == 0 && rest >= 60'000) style = 1;

  if (style == 4) {
    struct TPart {
      std::uint64_t Length;
      std::string_view Word;
    };
    static constexpr std::array<TPart, 3> kParts = {
        {{31'536'000'000, "year"}, {604'800'000, "week"}, {86'400'000, "day"}}};
    for (const TPart& part : kParts) {
      const std::uint64_t count = rest / part.Length;
      rest %= part.Length;
      if (count == 0) continue;
      text += Int64ToText(static_cast<std::int64_t>(count), 0, kind);
      text += ' ';
      text += part.Word;
      if (count != 1) text += 's';
      text += listSep;
    }
  }

  std::uint64_t hours = rest / 3'600'000;
  std::uint64_t minutes = rest / 60'000 % 60;
  std::uint64_t seconds = rest / 1000 % 60;
  std::uint64_t millis = rest % 1000;
  // Durations of 4,294,967,295 seconds or more are written as 999:59:59.999; in style 4 the rest
  // is already below a day by this point.
  if (rest / 1000 >= 4'294'967'295u) {
    hours = 999;
    minutes = 59;
    seconds = 59;
    millis = 999;
  }

  bool hoursWritten = false;
  if (style != 0 && (style != 1 || hours != 0)) {
    if (style == 3 && hours < 10) text += '0';
    text += std::to_string(hours);
    text += timeSep;
    hoursWritten = true;
  }
  if (style != 0) {
    // Style 1 with 3,723,450 ms and decimals 1 gives "1:02:03.4": minutes are padded once hours
    // are written.
    if ((hoursWritten || style >= 2) && minutes < 10) text += '0';
    text += std::to_string(minutes);
    text += timeSep;
    if (seconds < 10) text += '0';
    text += std::to_string(seconds);
  } else {
    text += std::to_string(rest / 1000);
  }
  text += FractionText(static_cast<std::int64_t>(millis), decimals, decimalSep);
  return text;
}

}  // namespace parlovex
