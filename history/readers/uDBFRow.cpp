// Turning one table row into a history event with its contact number and calendar fields.
#include "history/readers/uDBFRow.h"

#include <algorithm>
#include <cstdint>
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
int TextToIntDef(std::u16string_view text, int defVal) {
  // The usual field of a few plain digits.
  if (!text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; })) {
    int value = 0;
    for (const char16_t ch : text) value = value * 10 + (ch - u'0');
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
    const char16_t ch = text[i];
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

std::u16string_view Field(std::u16string_view text, std::size_t from, std::size_t length) {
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
  for (std::size_t i = 0; i < units; ++i) {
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

// The message text of a row as held in an event: escaped for XML, normalised, well-formed.
// The Unicode text wins where the row has one; the ANSI text of the message record (in the
// table's charset) holds only what its code page can, and only in that code page.
std::string RowText(std::string_view record, std::string_view unicode, TCharset charset) {
  const std::string_view ansi = RecordAnsiText(record);
  const std::optional<std::string_view> wide = UnicodeText(unicode);
  std::string text = wide            ? Utf16LEToUtf8(*wide)
                     : !ansi.empty() ? AnsiToUtf8(ansi, charset)
                                     : Utf16LEToUtf8(unicode.substr(0, unicode.size() / 2 * 2));
  // Most texts have nothing to escape; those keep their string.
  if (std::any_of(text.begin(), text.end(), [](char c) {
        return c == '>' || c == '<' || c == '&' || c == '"' || c == '\'';
      })) {
    text = EscapeMarkup(text);
  }
  NormalizeMessageTextInPlace(text);
  MakeWellFormedXMLText(text);
  return text;
}

// True when the ANSI text reads as the Unicode text through the page's characters of the
// bytes. A "?" stands for any one character (a surrogate pair included): the page lacked it.
// Carriage returns are passed over on both sides, so that a line break written as LF in one
// text and as CR LF in the other does not count; NULs ending the ANSI text do not either.
bool ReadsAs(std::string_view ansi, std::string_view unicode,
             const std::array<char16_t, 256>& page) {
  while (!ansi.empty() && ansi.back() == '\0') ansi.remove_suffix(1);
  const std::size_t units = unicode.size() / 2;
  std::size_t u = 0;
  for (const char byte : ansi) {
    if (byte == '\r') continue;
    while (u < units && UnitAt(unicode, u) == u'\r') ++u;
    if (u >= units) return false;
    const char16_t unit = UnitAt(unicode, u);
    const auto b = static_cast<unsigned char>(byte);
    if (page[b] == unit) {
      ++u;
    } else if (b == '?') {
      u += IsHighSurrogate(unit) && u + 1 < units && IsLowSurrogate(UnitAt(unicode, u + 1)) ? 2 : 1;
    } else {
      return false;
    }
  }
  while (u < units && UnitAt(unicode, u) == u'\r') ++u;
  return u == units;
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

TCodePageCheck CheckCodePage(const TDBF& table, const TRowColumns& columns) {
  TCodePageCheck check;
  if (!columns.All) return check;
  std::array<std::array<char16_t, 256>, kCharsetCount> pages{};
  for (std::size_t c = 0; c < kCharsetCount; ++c)
    for (int b = 0; b < 256; ++b)
      pages[c][static_cast<std::size_t>(b)] =
          AnsiCharOf(static_cast<unsigned char>(b), static_cast<TCharset>(c));
  TVariant allHolder;
  TVariant all2Holder;
  for (int r = 0; r < table.Count(); ++r) {
    if (static_cast<std::size_t>(r) >= table.Rows.size() || !table.Rows[r]) continue;
    if (!table.Fetch(r)) break;
    const std::string_view ansi = RecordAnsiText(CellBytes(columns.All, r, allHolder));
    if (IsAscii(ansi)) continue;
    const std::optional<std::string_view> wide =
        UnicodeText(CellBytes(columns.All2, r, all2Holder));
    if (!wide) {
      ++check.AnsiOnly;
      continue;
    }
    ++check.Compared;
    for (std::size_t c = 0; c < kCharsetCount; ++c)
      if (ReadsAs(ansi, *wide, pages[c])) ++check.Agreeing[c];
  }
  return check;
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
                                    TParserMessages& messages, TRowMessageCap* cap) {
  return DecodeRow(table, columns, row, messages, CurrentRunReport(), cap);
}

std::optional<TRowResult> DecodeRow(const TDBF& table, const TRowColumns& columns, int row,
                                    TParserMessages& messages, TRunReport& report,
                                    TRowMessageCap* cap) {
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
    std::string user = CellText(columns.UserID, row, charset);
    TrimTrailingBlanksInPlace(user);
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
                              CellBytes(columns.All2, row, all2Holder), charset);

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
    const std::string timeText = CellText(columns.Time, row, charset);
    const std::u16string s = Utf8ToUtf16(timeText);
    if (s.size() != 20 || s == std::u16string(20, u'\t')) {
      if (AdmitRowMessage(cap, kKindBadTime, mlWarning))
        report.Add(TRunText::rtBadTime, {rowText(), timeText});
    } else {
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
      } else {
        result.DateValue = *date;
        result.TimeValue = *time;
        result.HasTime = true;
        const std::int64_t days = static_cast<std::int64_t>(*date) - kUnixEpochDay;
        const std::int64_t seconds =
            days * 86400 + static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
        result.Reading = seconds;
        result.Event.Time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
      }
    }
  }
  return result;
}

}  // namespace parlovex
