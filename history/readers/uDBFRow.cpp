// Turning one table row into a history event with its contact number and calendar fields.
#include "history/readers/uDBFRow.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "framework/core/uEscape.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uStrings.h"
#include "framework/platform/uCalendar.h"
#include "history/models/uRowMessageCap.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uUser.h"

namespace parlovex {

namespace {

TVariant Cell(PColumn column, int row) {
  return column ? column->Item(row) : TVariant();
}

// A cell as UTF-8 text (VarToText of the cell). A text cell of plain ASCII bytes is its own
// UTF-8 form and needs no conversion.
std::string CellText(PColumn column, int row, TCharset charset) {
  if (!column) return {};
  if (column->Typ == vtByteString) {
    const std::string_view field = column->Field(row);
    if (IsAscii(field)) return std::string(field);
  }
  return VarToText(column->Item(row), charset);
}

// The stored bytes of a text cell when they are plain ASCII, their own UTF-8 form (what CellText
// gives, without a copy); nothing for any other cell.
std::optional<std::string_view> AsciiCell(PColumn column, int row) {
  if (!column || column->Typ != vtByteString) return std::nullopt;
  const std::string_view field = column->Field(row);
  if (!IsAscii(field)) return std::nullopt;
  return field;
}

// The raw bytes a memo cell holds; for another kind of column, the bytes of a byte-string
// cell. holder keeps a decoded cell alive behind the view.
std::string_view CellBytes(PColumn column, int row, TVariant& holder) {
  if (!column) return {};
  if (column->Typ == vtMemo) return column->Memo(row);
  holder = column->Item(row);
  if (const auto* bytes = std::get_if<std::string>(&holder)) return *bytes;
  return {};
}

// True when a numeric cell holds the number, or a text cell is exactly its one digit.
bool MatchesDigit(const TVariant& value, int digit) {
  switch (VarType(value)) {
    case vtInteger:
      return std::get<std::int32_t>(value) == digit;
    case vtDouble:
      return std::get<double>(value) == digit;
    case vtByteString:
      return std::get<std::string>(value) == std::string(1, static_cast<char>('0' + digit));
    case vtWideString:
      return std::get<TWideText>(value).Utf8 == std::string(1, static_cast<char>('0' + digit));
    default:
      return false;
  }
}

// True when the cell holds the number: numerically for numbers, as a whole decimal number for
// text. An empty cell, a Boolean or a text that is not a number never does.
bool EqualsNumber(const TVariant& value, std::int64_t number) {
  switch (VarType(value)) {
    case vtInteger:
      return std::get<std::int32_t>(value) == number;
    case vtDouble:
      return std::get<double>(value) == static_cast<double>(number);
    case vtByteString:
    case vtWideString: {
      const std::string text = TrimBlanks(VarToText(value));
      if (text.empty()) return false;
      std::int64_t read = 0;
      for (char ch : text) {
        if (ch < '0' || ch > '9' || read > (INT64_MAX - 9) / 10) return false;
        read = read * 10 + (ch - '0');
      }
      return read == number;
    }
    default:
      return false;
  }
}

// The platform's string-to-integer conversion with a default: leading blanks, an optional
// sign, then decimal digits, or hexadecimal ones behind "$" or "0x"; anything else, or a value
// beyond 32 bits, gives the default.
// Takes UTF-16 units, or ASCII bytes (which are the same units).
template <typename Char>
int TextToIntDef(std::basic_string_view<Char> text, int defVal) {
  // The usual field of a few plain digits.
  if (!text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](Char ch) { return ch >= u'0' && ch <= u'9'; })) {
    int value = 0;
    for (const Char ch : text) value = value * 10 + (ch - u'0');
    return value;
  }
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int base = 10;
  if (i < text.size() && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' &&
             (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return defVal;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t ch = static_cast<char16_t>(text[i]);
    int digit = -1;
    if (ch >= u'0' && ch <= u'9')
      digit = ch - u'0';
    else if (base == 16 && ch >= u'a' && ch <= u'f')
      digit = ch - u'a' + 10;
    else if (base == 16 && ch >= u'A' && ch <= u'F')
      digit = ch - u'A' + 10;
    if (digit < 0) return defVal;
    value = value * base + digit;
    if (value > static_cast<std::int64_t>(INT32_MAX) + 1) return defVal;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return defVal;
  return static_cast<int>(value);
}

template <typename Char>
std::basic_string_view<Char> Field(std::basic_string_view<Char> text, std::size_t from,
                                   std::size_t length) {
  return text.substr(from - 1, length);
}

std::uint32_t ReadLE32(std::string_view bytes, std::size_t offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The ANSI text of a message record: the bytes by the length at offset 42 from offset 46, or
// else by the length at offset 61 from offset 65; empty when neither fits.
std::string_view RecordAnsiText(std::string_view record) {
  if (record.size() < 69) return {};
  const std::uint64_t size = record.size();
  const std::uint64_t length1 = ReadLE32(record, 42);
  if (length1 <= size - 47) return record.substr(46, length1);
  const std::uint64_t length2 = ReadLE32(record, 61);
  if (length2 <= size - 65) return record.substr(65, length2);
  return {};
}

char16_t UnitAt(std::string_view bytes, std::size_t unit) {
  return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * unit]) |
                               static_cast<unsigned char>(bytes[2 * unit + 1]) << 8);
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The Unicode text of a row (the UTF-16LE bytes of ALL2) without its trailing NUL units, when
// it is one: an even number of bytes, no NUL before the end, no unpaired surrogate, and not
// empty. A message record or other binary data there holds NUL units among its bytes.
std::optional<std::string_view> UnicodeText(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::size_t units = bytes.size() / 2;
  while (units > 0 && UnitAt(bytes, units - 1) == 0) --units;
  if (units == 0) return std::nullopt;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four units at a time while none of them is NUL or a surrogate (the usual text).
    constexpr std::uint64_t kLow = 0x0001000100010001ULL;
    constexpr std::uint64_t kHigh = 0x8000800080008000ULL;
    const auto hasZeroUnit = [](std::uint64_t x) { return ((x - kLow) & ~x & kHigh) != 0; };
    for (; i + 4 <= units; i += 4) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + 2 * i, 8);
      if (hasZeroUnit(word) || hasZeroUnit((word & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL))
        break;
    }
  }
  for (; i < units; ++i) {
    const char16_t unit = UnitAt(bytes, i);
    if (unit == 0) return std::nullopt;
    if (IsHighSurrogate(unit)) {
      if (i + 1 >= units || !IsLowSurrogate(UnitAt(bytes, i + 1))) return std::nullopt;
      ++i;
    } else if (IsLowSurrogate(unit)) {
      return std::nullopt;
    }
  }
  return bytes.substr(0, units * 2);
}

constexpr unsigned char kMarkupByte = 1;
constexpr unsigned char kIllFormedByte = 2;
constexpr std::array<unsigned char, 256> kRowTextBytes = [] {
  std::array<unsigned char, 256> table{};
  for (const unsigned char c : {'>', '<', '&', '"', '\''}) table[c] = kMarkupByte;
  for (int c = 0; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') table[static_cast<std::size_t>(c)] = kIllFormedByte;
  table[0xED] = kIllFormedByte;
  table[0xEF] = kIllFormedByte;
  return table;
}();

// The message text of a row as held in an event: escaped for XML, normalised, well-formed (or
// that text's plain form).
// The Unicode text wins where the row has one; the ANSI text of the message record (in the
// table's charset) holds only what its code page can, and only in that code page.
std::string RowTextInSteps(std::string_view record, std::optional<std::string_view> wide,
                           std::string_view unicode, TCharset charset, TRowTextForm form) {
  const std::string_view ansi = RecordAnsiText(record);
  std::string text = wide            ? Utf16LEToUtf8(*wide)
                     : !ansi.empty() ? AnsiToUtf8(ansi, charset)
                                     : Utf16LEToUtf8(unicode.substr(0, unicode.size() / 2 * 2));
  // One look at every byte: markup to escape, and what may keep the text from being well-formed
  // XML once it is escaped (control characters, and the lead bytes of surrogates and of U+FFFE
  // and U+FFFF). Escaped markup is well-formed, so most texts are not looked at again.
  unsigned char found = 0;
  for (const char c : text) found |= kRowTextBytes[static_cast<unsigned char>(c)];
  // The plain form is the XML form with the markup and the Control Pictures turned back
  // (PlainFromXMLText); a text that the XML form changes only by escaping its markup (no byte
  // that can spoil XML, no Control Picture) is that plain text itself, without the round trip.
  if (form == rfPlain) {
    if ((found & kIllFormedByte) == 0 && text.find("\xE2\x90") == std::string::npos) {
      NormalizeMessageTextInPlace(text);
      return text;
    }
  }
  // Most texts have nothing to escape; those keep their string.
  if (found & kMarkupByte) text = EscapeMarkup(text);
  NormalizeMessageTextInPlace(text);
  if (found & kIllFormedByte) MakeWellFormedXMLText(text);
  return form == rfPlain ? PlainFromXMLText(std::move(text)) : text;
}

// RowTextInSteps, with the usual row (a Unicode text that needs no mending) decoded, escaped and
// checked in one pass into a buffer kept from row to row, and only the final text allocated.
std::string RowText(std::string_view record, std::string_view unicode, TCharset charset,
                    TRowTextForm form) {
  // The bytes UnicodeText gives when they are a Unicode text (an even number, trailing NUL
  // units dropped, not empty); whether they are one (no NUL, no lone surrogate left) the
  // conversion tells.
  std::size_t units = unicode.size() % 2 == 0 ? unicode.size() / 2 : 0;
  while (units > 0 && unicode[2 * units - 1] == 0 && unicode[2 * units - 2] == 0) --units;
  if (units > 0) {
    // One per thread: rows may be decoded on a worker thread.
    thread_local std::string converted;
    converted.clear();
    const unsigned signs =
        AppendUtf16LEText(converted, unicode.substr(0, 2 * units), form == rfXml);
    // No Unicode text after all, or one the XML form would mend (or, for the plain form, turn
    // back): the steps.
    const unsigned apart = tsNul | tsLoneSurrogate | tsControl | tsLeadEDorEF |
                           (form == rfPlain ? tsControlPicture : 0);
    if ((signs & apart) == 0) {
      if (IsNormalMessageText(converted)) return std::string(converted);
      return NormalizeMessageText(converted);
    }
  }
  return RowTextInSteps(record, UnicodeText(unicode), unicode, charset, form);
}

// The code pages (bit c for TCharset c) under which the ANSI text reads as the Unicode text
// through the page's characters of the bytes, of those in pages. A "?" stands for any one
// character (a surrogate pair included): the page lacked it. Carriage returns are passed over on
// both sides, so that a line break written as LF in one text and as CR LF in the other does not
// count; NULs ending the ANSI text do not either. Every page reads the ASCII bytes as themselves,
// so all pages walk both texts in step and part only at the bytes beyond ASCII.
std::uint32_t PagesReadingAs(std::string_view ansi, std::string_view unicode,
                             const std::array<std::array<char16_t, 128>, kCharsetCount>& upper,
                             std::uint32_t pages) {
  while (!ansi.empty() && ansi.back() == '\0') ansi.remove_suffix(1);
  const std::size_t units = unicode.size() / 2;
  std::size_t u = 0;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if constexpr (std::endian::native == std::endian::little) {
      // Four ASCII bytes, none a CR or "?", equal to the next four units: each matches its unit
      // in every page.
      while (i + 4 <= ansi.size() && u + 4 <= units) {
        std::uint32_t bytes;
        std::memcpy(&bytes, ansi.data() + i, 4);
        const auto hasByte = [bytes](std::uint32_t b) {
          const std::uint32_t x = bytes ^ (b * 0x01010101U);
          return ((x - 0x01010101U) & ~x & 0x80808080U) != 0;
        };
        if ((bytes & 0x80808080U) != 0 || hasByte('\r') || hasByte('?')) break;
        std::uint64_t wide;
        std::memcpy(&wide, unicode.data() + 2 * u, 8);
        const std::uint64_t spread = (bytes & 0xFFULL) | (bytes & 0xFF00ULL) << 8 |
                                     (bytes & 0xFF0000ULL) << 16 | (bytes & 0xFF000000ULL) << 24;
        if (wide != spread) break;
        i += 4;
        u += 4;
      }
      if (i >= ansi.size()) break;
    }
    const char byte = ansi[i];
    if (byte == '\r') continue;
    while (u < units && UnitAt(unicode, u) == u'\r') ++u;
    if (u >= units) return 0;
    const char16_t unit = UnitAt(unicode, u);
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0x80) {
      // Only the pages still reading the text right are asked.
      for (std::uint32_t alive = pages; alive != 0; alive &= alive - 1) {
        const auto c = static_cast<std::size_t>(std::countr_zero(alive));
        if (upper[c][b - 0x80] != unit) pages &= ~(std::uint32_t{1} << c);
      }
      if (pages == 0) return 0;
      ++u;
    } else if (b == unit) {
      ++u;
    } else if (b == '?') {
      u += IsHighSurrogate(unit) && u + 1 < units && IsLowSurrogate(UnitAt(unicode, u + 1)) ? 2 : 1;
    } else {
      return 0;
    }
  }
  while (u < units && UnitAt(unicode, u) == u'\r') ++u;
  return u == units ? pages : 0;
}

// How the bytes of one page read, for telling quickly whether a row's texts agree under it.
struct TPageReading {
  std::array<char16_t, 256> Unit{};  // the character of each byte (ASCII: the byte itself)
  // The pages (bits) that read the byte as this page does.
  std::array<std::uint32_t, 256> Pages{};
  // Upper bytes the page reads as ASCII: PagesReadingAs would take them for CR or "?" where
  // they are read so.
  std::array<bool, 256> Apart{};
};

TPageReading PageReading(std::size_t page,
                         const std::array<std::array<char16_t, 128>, kCharsetCount>& upper,
                         std::uint32_t allPages) {
  TPageReading reading;
  for (std::size_t b = 0; b < 256; ++b) {
    if (b < 0x80) {
      reading.Unit[b] = static_cast<char16_t>(b);
      reading.Pages[b] = allPages;
      continue;
    }
    const char16_t unit = upper[page][b - 0x80];
    reading.Unit[b] = unit;
    for (std::size_t c = 0; c < kCharsetCount; ++c)
      if (upper[c][b - 0x80] == unit) reading.Pages[b] |= std::uint32_t{1} << c;
    reading.Apart[b] = unit < 0x80;
  }
  return reading;
}

// PagesReadingAs(ansi, unicode, upper, all pages) for a row whose ANSI text reads under the page
// of reading as the Unicode text unit for byte: every page that reads each upper byte alike. Such
// texts walk in step also where PagesReadingAs passes over CRs (the same ones on both sides) and
// where a "?" is the "?" of the Unicode text. Nothing for any other row.
std::optional<std::uint32_t> PagesReadingAlike(std::string_view ansi, std::string_view unicode,
                                               const TPageReading& reading) {
  while (!ansi.empty() && ansi.back() == '\0') ansi.remove_suffix(1);
  if (unicode.size() / 2 != ansi.size()) return std::nullopt;
  std::uint32_t pages = ~std::uint32_t{0};
  bool differs = false;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const auto b = static_cast<unsigned char>(ansi[i]);
    differs |= (reading.Unit[b] != UnitAt(unicode, i)) | reading.Apart[b];
    pages &= reading.Pages[b];
  }
  if (differs) return std::nullopt;
  return pages;
}

// Reads the TIME cell s (UTF-16 units, or ASCII bytes) into the row's calendar fields; reports
// "Bad Time" with rowText() and the cell's text where it gives none.
template <typename Char, typename RowText>
void DecodeTime(std::basic_string_view<Char> s, std::string_view timeText, TRowResult& result,
                RowText& rowText, TRowMessageCap* cap, TRunReport& report) {
  if (s.size() != 20 ||
      std::all_of(s.begin(), s.end(), [](Char ch) { return ch == static_cast<Char>('\t'); })) {
    if (AdmitRowMessage(cap, kKindBadTime, mlWarning))
      report.Add(TRunText::rtBadTime, {rowText(), std::string(timeText)});
    return;
  }
  const int year = TextToIntDef(Field(s, 1, 4), 2000);
  const int month = TextToIntDef(Field(s, 5, 2), 0);
  const int day = TextToIntDef(Field(s, 7, 2), 0);
  const int hour = TextToIntDef(Field(s, 9, 2), 0);
  const int minute = TextToIntDef(Field(s, 12, 2), 0);
  const int second = TextToIntDef(Field(s, 15, 2), 0);
  const int millisecond = TextToIntDef(Field(s, 18, 3), 0);
  result.Year = static_cast<std::uint16_t>(year);
  result.Month = static_cast<std::uint16_t>(month);
  const std::optional<TDateTime> date = TryEncodeDate(year, month, day);
  const std::optional<TDateTime> time =
      date ? TryEncodeTime(hour, minute, second, millisecond) : std::nullopt;
  if (!date || !time) {
    if (date) result.DateValue = *date;
    if (AdmitRowMessage(cap, kKindBadTime, mlError))
      report.Add(TRunText::rtBadTimeNotEncoded,
                 {rowText(), std::string(date ? kMsgTimeEncodeError : kMsgDateEncodeError)});
    return;
  }
  result.DateValue = *date;
  result.TimeValue = *time;
  result.HasTime = true;
  const std::int64_t days = static_cast<std::int64_t>(*date) - kUnixEpochDay;
  const std::int64_t seconds =
      days * 86400 + static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
  result.Reading = seconds;
  result.Event.Time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

}  // namespace

bool TCodePageCheck::Agrees(TCharset charset) const {
  const std::uint64_t agreeing = Agreeing[static_cast<std::size_t>(charset)];
  return Compared > 0 && agreeing * 10 >= std::uint64_t{Compared} * 9;
}

std::optional<TCharset> TCodePageCheck::Best() const {
  std::optional<TCharset> best;
  for (std::size_t c = 0; c < kCharsetCount; ++c) {
    const auto charset = static_cast<TCharset>(c);
    if (Agrees(charset) && (!best || Agreeing[c] > Agreeing[static_cast<std::size_t>(*best)]))
      best = charset;
  }
  return best;
}

struct TCodePageCounter::TPages {
  std::array<std::array<char16_t, 128>, kCharsetCount> Upper{};
  // Most rows read under one page as their Unicode texts: that page, the one the last row
  // compared in the long way read as, is tried first with a table of its own.
  std::size_t Likely = 0;
  TPageReading Reading;
  TVariant AllHolder;
  TVariant All2Holder;
};

namespace {
constexpr std::uint32_t kAllPages = (std::uint32_t{1} << kCharsetCount) - 1;
}  // namespace

TCodePageCounter::TCodePageCounter() : FPages(std::make_unique<TPages>()) {
  for (std::size_t c = 0; c < kCharsetCount; ++c)
    for (int b = 0x80; b < 256; ++b)
      FPages->Upper[c][static_cast<std::size_t>(b - 0x80)] =
          AnsiCharOf(static_cast<unsigned char>(b), static_cast<TCharset>(c));
  FPages->Reading = PageReading(FPages->Likely, FPages->Upper, kAllPages);
}

TCodePageCounter::~TCodePageCounter() = default;

void TCodePageCounter::Add(const TRowColumns& columns, int row) {
  if (!columns.All) return;
  TPages& p = *FPages;
  const std::string_view ansi = RecordAnsiText(CellBytes(columns.All, row, p.AllHolder));
  if (IsAscii(ansi)) return;
  const std::optional<std::string_view> wide =
      UnicodeText(CellBytes(columns.All2, row, p.All2Holder));
  if (!wide) {
    ++FCheck.AnsiOnly;
    return;
  }
  ++FCheck.Compared;
  std::uint32_t pages = 0;
  if (const std::optional<std::uint32_t> alike = PagesReadingAlike(ansi, *wide, p.Reading)) {
    pages = *alike;
  } else {
    pages = PagesReadingAs(ansi, *wide, p.Upper, kAllPages);
    if (pages != 0 && (pages & (std::uint32_t{1} << p.Likely)) == 0) {
      p.Likely = static_cast<std::size_t>(std::countr_zero(pages));
      p.Reading = PageReading(p.Likely, p.Upper, kAllPages);
    }
  }
  for (std::size_t c = 0; c < kCharsetCount; ++c)
    if (pages & (std::uint32_t{1} << c)) ++FCheck.Agreeing[c];
}

TCodePageCheck CheckCodePage(const TDBF& table, const TRowColumns& columns) {
  if (!columns.All) return {};
  TCodePageCounter counter;
  for (int r = 0; r < table.Count(); ++r) {
    if (static_cast<std::size_t>(r) >= table.Rows.size() || !table.Rows[r]) continue;
    if (!table.Fetch(r)) break;
    counter.Add(columns, r);
  }
  return counter.Check();
}

TRowColumns FindRowColumns(const TDBF& table) {
  TRowColumns columns;
  columns.ID = table.FindColumn("ID");
  columns.UserID = table.FindColumn("USERID");
  columns.Subject = table.FindColumn("SUBJECT");
  columns.FolderID = table.FindColumn("FOLDERID");
  columns.GUID = table.FindColumn("GUID");
  columns.ExtID = table.FindColumn("EXTID");
  columns.Time = table.FindColumn("TIME");
  columns.Unread = table.FindColumn("UNREAD");
  columns.All = table.FindColumn("ALL");
  columns.All2 = table.FindColumn("ALL2");
  return columns;
}

std::optional<TRowResult> DecodeRow(const TDBF& table, const TRowColumns& columns, int row,
                                    TParserMessages& messages, TRunReport& report,
                                    TRowMessageCap* cap, TRowTextForm form) {
  if (row < 0 || row >= table.Count()) return std::nullopt;
  const TCharset charset = table.Charset();
  std::string rowNumber;
  auto rowText = [&]() -> const std::string& {
    if (rowNumber.empty()) rowNumber = IntegerToText(row + 1, 0, nkLocale);
    return rowNumber;
  };

  // Id check, also for deleted rows.
  if (columns.ID) {
    const TVariant id = Cell(columns.ID, row);
    if (!EqualsNumber(id, static_cast<std::int64_t>(row) + 1) &&
        AdmitRowMessage(cap, kKindBadId, mlWarning)) {
      report.Add(TRunText::rtBadId, {rowText(), VarToText(id, charset)});
    }
  }
  if (static_cast<std::size_t>(row) >= table.Rows.size() || !table.Rows[row]) return std::nullopt;

  TRowResult result;

  // Contact.
  if (columns.UserID) {
    std::string user;
    if (std::optional<std::string_view> field = AsciiCell(columns.UserID, row)) {
      // Trimmed before it is copied: the short number fits in the string itself.
      while (!field->empty() && BlankChars.find(field->back()) != std::string_view::npos)
        field->remove_suffix(1);
      user.assign(*field);
    } else {
      user = CellText(columns.UserID, row, charset);
      TrimTrailingBlanksInPlace(user);
    }
    result.UID = TextToInt64(user, false, 0, 0, INT64_MAX, 1, &messages);
    if (messages.Count() > 0 && AdmitRowMessage(cap, kKindBadUserId, mlWarning)) {
      report.Add(TRunText::rtBadUserId, {rowText(), user});
    }
  }
  messages.Clear();

  const bool emptySubject =
      columns.Subject &&
      (columns.Subject->Typ == vtMemo ? columns.Subject->Memo(row).empty()
                                      : VarToText(Cell(columns.Subject, row), charset).empty());
  if (emptySubject && AdmitRowMessage(cap, kKindEmptyMessage, mlWarning)) {
    report.Add(TRunText::rtEmptyMessage, {rowText()});
  }

  TVariant allHolder;
  TVariant all2Holder;
  result.Event.Text = RowText(CellBytes(columns.All, row, allHolder),
                              CellBytes(columns.All2, row, all2Holder), charset, form);

  // Direction and type (the folder cell decoded once for both).
  const TVariant folder = Cell(columns.FolderID, row);
  if (columns.FolderID) {
    if (MatchesDigit(folder, 4)) {
      result.Event.Incoming = 0;
    } else if (MatchesDigit(folder, 5) || MatchesDigit(folder, 1)) {
      result.Event.Incoming = 1;
    } else {
      result.Event.Incoming = 0;
      if (AdmitRowMessage(cap, kKindBadMessageType, mlWarning))
        report.Add(TRunText::rtBadMessageType, {rowText(), VarToText(folder, charset)});
    }
  }
  if (columns.ExtID) {
    const TVariant ext = Cell(columns.ExtID, row);
    bool known = true;
    if (columns.FolderID && MatchesDigit(folder, 1)) {
      if (MatchesDigit(ext, 0))
        result.Event.Typ = 1;
      else if (MatchesDigit(ext, 1))
        result.Event.Typ = 2;
      else if (MatchesDigit(ext, 3))
        result.Event.Typ = 3;
      else if (MatchesDigit(ext, 4))
        result.Event.Typ = 4;
      else
        known = MatchesDigit(ext, 6);
    } else {
      known = MatchesDigit(ext, 0);
    }
    if (!known && AdmitRowMessage(cap, kKindBadExtId, mlWarning))
      report.Add(TRunText::rtBadExtId, {rowText(), VarToText(ext, charset)});
  }

  // Time.
  if (columns.Time) {
    // An ASCII cell is read as its bytes, which are its UTF-16 units.
    if (const std::optional<std::string_view> field = AsciiCell(columns.Time, row)) {
      DecodeTime(*field, *field, result, rowText, cap, report);
    } else {
      const std::string timeText = CellText(columns.Time, row, charset);
      const std::u16string units = Utf8ToUtf16(timeText);
      DecodeTime(std::u16string_view(units), timeText, result, rowText, cap, report);
    }
  }
  return result;
}

}  // namespace parlovex
