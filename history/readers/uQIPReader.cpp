// The QIP text reader: a contact's QIP history file parsed into its messages, and a folder of
// such files read into the contact registry.
#include "history/readers/uQIPReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uEscape.h"
#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uFolder.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uStrings.h"
#include "framework/platform/uAscii.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

// A date read from a header plus the time of day read from it, as the header meant it.
TDateTime ComposeDateTime(TDateTime date, TDateTime timeOfDay) {
  return date < 0 ? date - timeOfDay : date + timeOfDay;
}

int TwoDigits(const char* p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// The usual header "... (hh:mm:ss d/mm/yyyy)" with a valid time and date, read directly; the
// same value as the general reading below. Anything else gives nothing.
std::optional<TDateTime> ParsePlainHeader(std::string_view line) {
  const std::size_t open = line.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(open + 1);
  const std::size_t close = rest.find(')');
  // The brackets close the line (blanks may follow).
  if (close == std::string_view::npos ||
      rest.find_first_not_of(" \t", close + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string_view inner = rest.substr(0, close);
  // "hh:mm:ss " then "d/mm/yyyy" or "dd/mm/yyyy".
  if (inner.size() != 18 && inner.size() != 19) return std::nullopt;
  const char* t = inner.data();
  if (!IsAsciiDigit(t[0]) || !IsAsciiDigit(t[1]) || t[2] != ':' || !IsAsciiDigit(t[3]) ||
      !IsAsciiDigit(t[4]) || t[5] != ':' || !IsAsciiDigit(t[6]) || !IsAsciiDigit(t[7]) ||
      t[8] != ' ') {
    return std::nullopt;
  }
  const char* d = t + 9;
  int day = d[0] - '0';
  if (!IsAsciiDigit(d[0])) return std::nullopt;
  if (inner.size() == 19) {
    if (!IsAsciiDigit(d[1])) return std::nullopt;
    day = TwoDigits(d);
    ++d;
  }
  if (d[1] != '/' || !IsAsciiDigit(d[2]) || !IsAsciiDigit(d[3]) || d[4] != '/' ||
      !IsAsciiDigit(d[5]) || !IsAsciiDigit(d[6]) || !IsAsciiDigit(d[7]) || !IsAsciiDigit(d[8])) {
    return std::nullopt;
  }
  const int hour = TwoDigits(t);
  const int minute = TwoDigits(t + 3);
  const int second = TwoDigits(t + 6);
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const std::optional<TDateTime> date =
      TryEncodeDate(TwoDigits(d + 5) * 100 + TwoDigits(d + 7), TwoDigits(d + 2), day);
  if (!date) return std::nullopt;
  const TDateTime timeOfDay =
      static_cast<TDateTime>((hour * 3600 + minute * 60 + second) * 1000) / 86'400'000.0;
  return ComposeDateTime(*date, timeOfDay);
}

// Digits only, as a number; nothing for an empty text or any other character.
std::optional<int> DigitsValue(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "h:mm" or "h:mm:ss" (one or two digits of hours; ":" or, as some locales write it, ".") as
// seconds of the day.
std::optional<int> ClockSeconds(std::string_view text) {
  const std::size_t first = text.find_first_of(":.");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(separator, start);
    if (count == parts.size()) return std::nullopt;
    parts[count++] = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count < 2) return std::nullopt;
  // Minutes and seconds have two digits; -1 marks a part that is no number.
  const int hour = DigitsValue(parts[0], 2).value_or(-1);
  const int minute = parts[1].size() == 2 ? DigitsValue(parts[1], 2).value_or(-1) : -1;
  int second = 0;
  if (count == 3) second = parts[2].size() == 2 ? DigitsValue(parts[2], 2).value_or(-1) : -1;
  if (hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return hour * 3600 + minute * 60 + second;
}

// "d/mm/yyyy" (also with "." or "-", one or two digits of day and month) or "yyyy-mm-dd".
std::optional<TDateTime> HeaderDate(std::string_view text) {
  const std::size_t first = text.find_first_of("/.-");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  const std::size_t second = text.find(separator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view a = text.substr(0, first);
  const std::string_view b = text.substr(first + 1, second - first - 1);
  const std::string_view c = text.substr(second + 1);
  const bool yearFirst = a.size() == 4;
  const std::optional<int> year = DigitsValue(yearFirst ? a : c, 4);
  const std::optional<int> month = DigitsValue(b, 2);
  const std::optional<int> day = DigitsValue(yearFirst ? c : a, 2);
  if (!year || !month || !day || (yearFirst ? c : a).empty() || (yearFirst ? a : c).size() != 4)
    return std::nullopt;
  return TryEncodeDate(*year, *month, *day);
}

// The time and date of a header line "Name (hh:mm:ss d/mm/yyyy)"; nothing when the line is no
// header. The general form also takes the forms of other locales ("h.mm", no seconds, an AM/PM
// marker before or after the time, "." or "-" in the date); the brackets must close the line.
std::optional<TDateTime> ParseHeader(std::string_view line) {
  if (const std::optional<TDateTime> plain = ParsePlainHeader(line)) return *plain;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (!line.ends_with(')')) return std::nullopt;
  const std::size_t open = line.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view inner = line.substr(open + 1, line.size() - open - 2);
  // [marker] time [marker] date
  std::array<std::string_view, 3> words;
  std::size_t count = 0;
  for (std::size_t at = 0; at < inner.size();) {
    if (inner[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t blank = std::min(inner.find(' ', at), inner.size());
    if (count == words.size()) return std::nullopt;
    words[count++] = inner.substr(at, blank - at);
    at = blank;
  }
  if (count < 2) return std::nullopt;
  const std::optional<TDateTime> date = HeaderDate(words[count - 1]);
  if (!date) return std::nullopt;
  // The time is the first word, or the second one behind a marker (which has no digits).
  const std::size_t timeIndex =
      count == 3 && words[0].find_first_of("0123456789") == std::string_view::npos ? 1 : 0;
  std::optional<int> seconds = ClockSeconds(words[timeIndex]);
  if (!seconds) return std::nullopt;
  if (count == 3) {
    // The marker has no digits; "PM" (any case, dots allowed) moves 1..11 o'clock by 12 hours,
    // "AM" moves 12 o'clock to 0; other markers leave the hours as written.
    const std::string_view marker = words[timeIndex == 0 ? 1 : 0];
    std::string letters;
    for (const char c : marker) {
      if (IsAsciiDigit(c)) return std::nullopt;
      if (c != '.') letters += AsciiLower(c);
    }
    const int hour = *seconds / 3600;
    if (letters == "pm" && hour >= 1 && hour <= 11) *seconds += 12 * 3600;
    if (letters == "am" && hour == 12) *seconds -= 12 * 3600;
  }
  const TDateTime timeOfDay = static_cast<TDateTime>(*seconds * 1000) / 86'400'000.0;
  return ComposeDateTime(*date, timeOfDay);
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A line made only of the characters of a separator line: the start of one, cut off.
bool IsSeparatorPiece(std::string_view line) {
  return !line.empty() && line.find_first_not_of("-<>") == std::string_view::npos;
}

// True when the file's last line has no line break behind it: the file was cut off in it.
bool LastLineUnended(TFile& file) {
  const std::int64_t unit = file.Charset() == fcUTF16LE ? 2 : 1;
  if (file.FileSize() < unit || !file.Seek(file.FileSize() - unit)) return false;
  char last[2] = {};
  if (!file.BlockRead(last, static_cast<std::size_t>(unit))) return false;
  return last[0] != '\n' || (unit == 2 && last[1] != '\0');
}

}  // namespace

namespace {

// The lines of a file's text as TFile::Readln gives them: each ends at LF, every CR is dropped.
// A line is a view into the text where it holds no CR but its last character, else a copy.
class TTextLines {
 public:
  // Invalid UTF-8 is repaired line by line (UTF8ToText) when repair is set.
  TTextLines(std::string_view text, bool repair) : FText(text), FRepair(repair) {}

  bool Next(std::string_view& line) {
    if (FPos >= FText.size()) return false;
    const char* const begin = FText.data() + FPos;
    const std::size_t left = FText.size() - FPos;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', left));
    std::size_t length = lf ? static_cast<std::size_t>(lf - begin) : left;
    FPos += lf ? length + 1 : length;
    if (length > 0 && begin[length - 1] == '\r') --length;
    line = std::string_view(begin, length);
    if (std::memchr(begin, '\r', length) != nullptr) {
      FLine.clear();
      for (const char c : line)
        if (c != '\r') FLine += c;
      line = FLine;
    }
    if (FRepair && !IsValidUTF8(line)) {
      FRepaired = UTF8ToText(line);
      line = FRepaired;
    }
    return true;
  }

 private:
  std::string_view FText;
  bool FRepair;
  std::size_t FPos = 0;
  std::string FLine;
  std::string FRepaired;
};

// The messages of a file's lines, added to user; nextLine(line) gives each line (false behind the
// last), lastLineUnended() tells whether the file's last line lacks its line break.
template <class TNextLine, class TLastLineUnended>
void ParseQIPLines(TUser& user, std::string_view fileName, TRunReport& report, TNextLine&& nextLine,
                   TLastLineUnended&& lastLineUnended, bool* readAsHistory) {
  // Lines (counted from 1) of text in front of the first message.
  std::uint64_t strayFirst = 0;
  std::uint64_t strayLast = 0;
  std::uint64_t lineNumber = 0;
  bool anyMessage = false;

  // The time and direction of the current message; its sender name and its text, grown line by
  // line, in buffers kept for the whole file (the contact keeps a copy of its own).
  struct TCurrent {
    TDateTime Time = 0;
    bool Incoming = false;
  };
  std::optional<TCurrent> current;
  std::string name;
  std::string text;
  const auto addCurrent = [&user, &current, &name, &text] {
    // Every line ends with CR LF here: trimming the trailing blanks makes the text normal.
    std::string_view normal = text;
    while (!normal.empty() && BlankChars.find(normal.back()) != std::string_view::npos)
      normal.remove_suffix(1);
    user.AddEvent(TUserEventView(current->Time, normal, name, current->Incoming, true));
  };
  // A separator line waits for the next line: only a valid header makes it start a message.
  std::string_view separator;
  bool separatorWaits = false;
  // Where the current text stood before its last line, and whether that line (with the
  // separator in front of it) may be the beginning of a block cut off by the end of the file.
  std::size_t lastTextMark = 0;
  bool lastLineOpensBlock = false;
  const auto addText = [&](std::string_view piece, std::uint64_t at) {
    if (current) {
      text += piece;
      text += "\r\n";
    } else if (!IsBlankLine(piece)) {
      if (strayFirst == 0) strayFirst = at;
      strayLast = at;
    }
  };
  std::string_view line;
  while (nextLine(line)) {
    ++lineNumber;
    lastTextMark = current ? text.size() : 0;
    lastLineOpensBlock = false;
    if (separatorWaits) {
      separatorWaits = false;
      if (const std::optional<TDateTime> time = ParseHeader(line)) {
        if (current) addCurrent();
        current.emplace();
        text.clear();
        current->Incoming = separator == kQIPIncomingSeparator;
        current->Time = *time;
        // The name is everything in front of the time in brackets, less the blank before them.
        std::string_view header = line.substr(0, line.rfind('('));
        if (header.ends_with(' ')) header.remove_suffix(1);
        name.assign(header);
        anyMessage = true;
        continue;
      }
      // A separator line inside a message (a quoted chat log): it is text like the next line.
      addText(separator, lineNumber - 1);
      lastLineOpensBlock = true;
    }
    if (line == kQIPIncomingSeparator || line == kQIPOutgoingSeparator) {
      separator = line == kQIPIncomingSeparator ? kQIPIncomingSeparator : kQIPOutgoingSeparator;
      separatorWaits = true;
      continue;
    }
    if (IsSeparatorPiece(line)) lastLineOpensBlock = true;
    addText(line, lineNumber);
  }
  // A file cut off inside a block: a separator without its header, or a last line without its
  // line break. What was cut off before the header was complete is no text of the message in
  // front of it, so that message still equals its copies elsewhere.
  std::uint64_t cutLine = 0;
  if (separatorWaits) {
    cutLine = lineNumber;
  } else if (lineNumber > 0 && lastLineUnended()) {
    cutLine = lineNumber;
    if (lastLineOpensBlock && current) text.resize(lastTextMark);
  }
  if (current) addCurrent();
  if (strayFirst != 0) {
    report.Add(TRunText::rtQIPStrayText,
               {std::string(fileName), std::to_string(strayFirst), std::to_string(strayLast)});
  }
  if (cutLine != 0) {
    report.Add(TRunText::rtQIPCutOff, {std::string(fileName), std::to_string(cutLine)});
  }
  if (readAsHistory)
    *readAsHistory = strayFirst == 0 && cutLine == 0 && (anyMessage || lineNumber == 0);
}

// A file with a byte-order mark of another Unicode form than UTF-8, read line by line through
// TFile, which converts UTF-16LE and reports the forms it cannot read.
bool FromMarkedQIP(TUser& user, std::string_view fileName, TRunReport& report,
                   TQIPEncoding* encoding, bool* readAsHistory) {
  TFile file;
  if (!file.Open(fileName, fmReadOnly, kFileFlagSequentialScan)) return false;
  if (encoding) *encoding = file.Charset() == fcAnsi ? TQIPEncoding::Ansi : TQIPEncoding::Utf8;
  std::string buffer;
  ParseQIPLines(
      user, fileName, report,
      [&file, &buffer](std::string_view& line) {
        const bool more = file.Readln(buffer);
        line = buffer;
        return more;
      },
      [&file] { return LastLineUnended(file); }, readAsHistory);
  file.Close();
  return true;
}

}  // namespace

bool FromQIP(TUser& user, std::string_view fileName, TRunReport& report, TCharset charset,
             TQIPEncoding* encoding, bool* readAsHistory) {
  if (readAsHistory) *readAsHistory = false;
  // One read takes the whole file, byte-order mark included, into a buffer of its size.
  std::unique_ptr<char[]> buffer;
  std::size_t size = 0;
  {
    TFile file;
    if (!file.Open(fileName, fmReadOnly, kFileFlagSequentialScan | kFileFlagNoBom)) return false;
    size = static_cast<std::size_t>(std::max<std::int64_t>(file.FileSize(), 0));
    buffer = std::make_unique_for_overwrite<char[]>(size);
    // A file that could not be read whole is read as far as it came.
    if (size > 0 && !file.BlockRead(buffer.get(), size))
      size = static_cast<std::size_t>(std::clamp<std::int64_t>(file.FilePos(), 0, file.FileSize()));
    file.Close();
  }
  std::string_view content(buffer.get(), size);
  const std::string_view utf8Mark = FileCharsetMarks[fcUTF8];
  bool utf8 = content.starts_with(utf8Mark);
  if (utf8) {
    content.remove_prefix(utf8Mark.size());
  } else {
    for (const std::string_view mark : FileCharsetMarks) {
      if (!mark.empty() && content.starts_with(mark))
        return FromMarkedQIP(user, fileName, report, encoding, readAsHistory);
    }
    utf8 = !content.empty() && DetectTextEncoding(content) == TTextEncoding::Utf8;
  }
  if (encoding) *encoding = utf8 ? TQIPEncoding::Utf8 : TQIPEncoding::Ansi;
  // ANSI text is converted once, as a whole: the code pages map byte by byte.
  const bool lastLineUnended = !content.empty() && content.back() != '\n';
  std::string converted;
  std::string_view text = content;
  if (!utf8 && !IsAscii(content)) {
    converted = AnsiToUtf8(content, charset);
    text = converted;
    // The file's bytes are not needed again: a large file is not held twice while it is parsed.
    buffer.reset();
  }
  TTextLines lines(text, utf8 && !IsValidUTF8(text));
  ParseQIPLines(
      user, fileName, report, [&lines](std::string_view& line) { return lines.Next(line); },
      [lastLineUnended] { return lastLineUnended; }, readAsHistory);
  return true;
}

namespace {

// The contact a QIP file's name (less its extension) stands for: the number written plainly
// ("555"; not "0555", "+555" or one beyond 64 bits); nothing for any other name.
std::optional<std::int64_t> FileNameContact(std::string_view Name) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(Name.data(), Name.data() + Name.size(), value);
  if (ec != std::errc() || end != Name.data() + Name.size() || std::to_string(value) != Name)
    return std::nullopt;
  return value;
}

// A file name that may be written as it is: valid UTF-8 without control characters.
bool IsPlainFileName(std::string_view Name) {
  if (!IsValidUTF8(Name)) return false;
  for (const char c : Name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// A name for a message: bytes that are no UTF-8 become "\x" and two hexadecimal digits, control
// characters are escaped as well.
std::string ShownName(std::string_view Name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < Name.size();) {
    const auto lead = static_cast<unsigned char>(Name[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length <= Name.size() && IsValidUTF8(Name.substr(i, length))) {
      shown += Name.substr(i, length);
      i += length;
    } else {
      shown += "\\x";
      shown += kHex[lead >> 4];
      shown += kHex[lead & 0xF];
      ++i;
    }
  }
  return EscapeControlCharacters(shown);
}

// The "*.TXT" entries of SourceDirTXT in name order, sub-folders too but none below SkipFolder.
std::vector<std::string> SourceQIPFileNames(const std::string& SourceDirTXT,
                                            const std::string& SkipFolder) {
  std::vector<std::string> names;
  TFolder listing;
  listing.Path = SourceDirTXT;
  listing.Mask = "*.TXT";
  listing.SortBy = fsFileName;
  listing.OnAddFile = [&names, &SkipFolder](const std::string& FileName) {
    if (SkipFolder.empty() || !FileName.starts_with(SkipFolder)) names.push_back(FileName);
  };
  listing.Read();
  return names;
}

}  // namespace

void ReadSourceQIPFiles(TUsers& Users, const std::string& SourceDirTXT, TRunReport& Report,
                        TCharset Charset, TRunMeter* Meter, const std::string& SkipFolder) {
  // The names are collected first, so that the progress knows their number.
  const std::vector<std::string> names = SourceQIPFileNames(SourceDirTXT, SkipFolder);
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpReadingHistoryFiles, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!meter.Next(i)) return;
    const std::string& fileName = names[i];
    // The file-name part; a folder entry ("x.txt/") has an empty one (its reading reports it).
    const std::string baseName = fileName.substr(fileName.rfind('/') + 1);
    if (!baseName.empty() && !IsPlainFileName(baseName)) {
      Report.Add(TRunText::rtQIPNameNotMerged, {ShownName(SourceDirTXT + fileName)});
      continue;
    }
    // A file is merged only into the file of its own contact: one named by a number into that
    // number's file, any other into the file of its own name.
    const std::optional<std::int64_t> contact = FileNameContact(RemoveFileExt(baseName));
    TUser& user = contact || baseName.empty() ? Users.FindOrAddUser(contact.value_or(0))
                                              : Users.FindOrAddFile(baseName);
    TQIPEncoding encoding = TQIPEncoding::Ansi;
    if (FromQIP(user, SourceDirTXT + fileName, Report, Charset, &encoding) &&
        encoding == TQIPEncoding::Utf8)
      user.SourceUtf8 = true;
  }
  meter.End();
}

void ForEachSourceQIPContact(const std::string& SourceDirTXT, TRunReport& Report, TCharset Charset,
                             TRunMeter* Meter, const std::string& SkipFolder,
                             const std::function<void(TUser& Contact)>& Each) {
  const std::vector<std::string> names = SourceQIPFileNames(SourceDirTXT, SkipFolder);
  // The contact each file is read into, as ReadSourceQIPFiles finds it: the number its name
  // plainly is (a folder entry: contact 0), else its file name; none for a name not read.
  struct TContactFiles {
    std::optional<std::int64_t> Number;
    std::string FileName;
    std::vector<std::size_t> Files;
    bool Read = false;
  };
  std::vector<TContactFiles> contacts;
  std::vector<std::optional<std::size_t>> contactOf(names.size());
  // Numbers as "#" + number, file names as "/" + name: no file name holds a "/".
  std::unordered_map<std::string, std::size_t> byKey;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string baseName = names[i].substr(names[i].rfind('/') + 1);
    if (!baseName.empty() && !IsPlainFileName(baseName)) continue;
    std::optional<std::int64_t> number = FileNameContact(RemoveFileExt(baseName));
    if (baseName.empty()) number = 0;
    std::string key = number ? "#" : "/";
    key += number ? std::to_string(*number) : baseName;
    const auto [it, added] = byKey.try_emplace(std::move(key), contacts.size());
    if (added) contacts.push_back({number, number ? std::string() : baseName, {}, false});
    contacts[it->second].Files.push_back(i);
    contactOf[i] = it->second;
  }
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpReadingHistoryFiles, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!meter.Next(i)) return;
    if (!contactOf[i]) {
      Report.Add(TRunText::rtQIPNameNotMerged, {ShownName(SourceDirTXT + names[i])});
      continue;
    }
    TContactFiles& files = contacts[*contactOf[i]];
    if (files.Read) continue;
    files.Read = true;
    TUser contact(files.Number.value_or(0), std::string());
    contact.FileName = files.FileName;
    for (const std::size_t file : files.Files) {
      TQIPEncoding encoding = TQIPEncoding::Ansi;
      if (FromQIP(contact, SourceDirTXT + names[file], Report, Charset, &encoding) &&
          encoding == TQIPEncoding::Utf8)
        contact.SourceUtf8 = true;
    }
    Each(contact);
  }
  meter.End();
}

}  // namespace parlovex
