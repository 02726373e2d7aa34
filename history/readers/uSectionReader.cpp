// Reading of ICQ 5-6.1 XML history files into sections: the tags of one month file in order.
#include "history/readers/uSectionReader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "framework/core/uEscape.h"
#include "framework/core/uStrictNumber.h"
#include "framework/platform/uAscii.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/readers/uXML.h"

namespace parlovex {

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Where the last number that did not read stood, so that the lines are counted once per file
// however many of its numbers are reported.
struct TLineCursor {
  std::size_t At = 0;
  std::int64_t Line = 1;
};

// Numbers of the file are whole numbers within the bounds of their tag (ReadStrictNumber). One
// that is not is reported with the file, its line and what was expected, and gives nothing.
std::optional<std::int64_t> ReadNumber(const TXML& Xml, std::string_view FileName,
                                       std::string_view Tag, const TNumberField& Field,
                                       TLineCursor& Cursor, TRunReport& Report) {
  const std::string_view Text = Xml.Element();
  if (const std::optional<std::int64_t> Value = ReadStrictNumber(Text, Field)) return Value;
  // The line of the value's first character that is not a blank or line break.
  const std::string& Body = Xml.Body();
  if (!Text.empty() && Text.data() >= Body.data() && Text.data() < Body.data() + Body.size()) {
    std::size_t At = static_cast<std::size_t>(Text.data() - Body.data());
    At += std::min(Text.size(), Text.find_first_not_of(" \t\r\n"));
    if (At > Cursor.At) {
      Cursor.Line += std::count(Body.begin() + static_cast<std::ptrdiff_t>(Cursor.At),
                                Body.begin() + static_cast<std::ptrdiff_t>(At), '\n');
      Cursor.At = At;
    }
  }
  Report.Add(TRunText::rtXMLBadNumber,
             {std::string(FileName), std::to_string(Cursor.Line), std::to_string(Field.Min),
              std::to_string(Field.Max), std::string(Tag), ShownNumberText(Text)});
  return std::nullopt;
}

std::optional<std::uint32_t> ReadVersion(const TXML& Xml, std::string_view FileName,
                                         TLineCursor& Cursor, TRunReport& Report) {
  constexpr TNumberField kVersion{0, UINT32_MAX, true};
  const std::optional<std::int64_t> Value =
      ReadNumber(Xml, FileName, "version", kVersion, Cursor, Report);
  if (!Value) return std::nullopt;
  return static_cast<std::uint32_t>(*Value);
}

// The 32-bit pattern of the value. The writer puts Typ in signed decimal, so negative values down
// to the smallest Integer are accepted too, and a written file always reads back.
std::optional<std::int32_t> ReadType(const TXML& Xml, std::string_view FileName,
                                     TLineCursor& Cursor, TRunReport& Report) {
  constexpr TNumberField kType{INT32_MIN, UINT32_MAX, false};
  const std::optional<std::int64_t> Value =
      ReadNumber(Xml, FileName, "type", kType, Cursor, Report);
  if (!Value) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*Value));
}

// The low 32 bits of a value of 0..9223372036854775807.
std::optional<std::uint32_t> ReadTime(const TXML& Xml, std::string_view FileName,
                                      TLineCursor& Cursor, TRunReport& Report) {
  constexpr TNumberField kTime{0, INT64_MAX, false};
  const std::optional<std::int64_t> Value =
      ReadNumber(Xml, FileName, "time", kTime, Cursor, Report);
  if (!Value) return std::nullopt;
  return static_cast<std::uint32_t>(*Value);
}

bool IsYes(std::string_view Value) {
  return SameAsciiNoCase(Value, "YES");
}

// True when the file read as a history file: it has its root tag and nothing in it was
// reported.
bool ReadSection(TXML& Xml, std::string_view FileName, TSection& Section, TRunReport& Report) {
  TEvent Pending;
  // An event with a number that did not read is no message (its file is reported).
  bool PendingBroken = false;
  TLineCursor Cursor;
  bool SawRoot = false;
  bool Clean = true;
  // Reads the element after a field tag; true when it is a data value.
  const auto ReadValue = [&Xml]() {
    Xml.ReadElement();
    return Xml.ElementType() == xeDataValue;
  };
  for (Xml.ReadElement(); Xml.ElementType() != xeEOI; Xml.ReadElement()) {
    const std::string_view Name = Xml.Element();
    if (Xml.ElementType() == xeEndTag) {
      if (Name == "event") {
        if (!PendingBroken) Section.Events.Add(std::move(Pending));
        Pending = TEvent{};
        PendingBroken = false;
      }
      continue;
    }
    if (Xml.ElementType() != xeStartTag) continue;
    if (Name == "root") {
      SawRoot = true;
      Section.HasRoot = true;
      continue;
    }
    if (Name == "event") continue;
    if (Name == "version") {
      if (ReadValue()) {
        if (const std::optional<std::uint32_t> Version = ReadVersion(Xml, FileName, Cursor, Report))
          Section.Version = *Version;
        else
          Clean = false;
      }
    } else if (Name == "type") {
      if (ReadValue()) {
        if (const std::optional<std::int32_t> Type = ReadType(Xml, FileName, Cursor, Report)) {
          Pending.Typ = *Type;
        } else {
          Clean = false;
          PendingBroken = true;
        }
      }
    } else if (Name == "incoming") {
      if (ReadValue()) Pending.Incoming = IsYes(Xml.Element()) ? 1 : 0;
    } else if (Name == "time") {
      if (ReadValue()) {
        if (const std::optional<std::uint32_t> Time = ReadTime(Xml, FileName, Cursor, Report)) {
          Pending.Time = *Time;
        } else {
          Clean = false;
          PendingBroken = true;
        }
      }
    } else if (Name == "text") {
      if (ReadValue()) {
        std::string_view Text = Xml.Element();
        // The writer ends every text with a line break; a file whose line ends were changed
        // on the way (LF or CR alone) ends it with that form.
        if (Text.ends_with("\r\n"))
          Text.remove_suffix(2);
        else if (Text.ends_with('\n') || Text.ends_with('\r'))
          Text.remove_suffix(1);
        Pending.Text.clear();
        AppendWellFormedXMLText(Pending.Text, Text);
        if (Pending.Text != Text) Section.TextMended = true;
      }
    } else if (Name == "data") {
      if (ReadValue()) {
        Pending.Data.clear();
        AppendWellFormedXMLText(Pending.Data, Xml.Element());
        if (Pending.Data != Xml.Element()) Section.TextMended = true;
      }
    } else {
      Report.Add(TRunText::rtUnknownTag, {std::string(Name), std::string(FileName)});
      Clean = false;
    }
  }
  // ICQ appends offline messages after newer ones, so real files are often out of order. Such a
  // file is still history; in order, its events can be merged without being added again.
  if (!IsTimeOrdered(Section)) {
    Report.Add(TRunText::rtXMLTimeNotOrganised, {std::string(FileName)});
    Section.Events.SortByTime();
    Section.ReadOutOfOrder = true;
  }
  return SawRoot && Clean;
}

}  // namespace

bool ReadSectionXML(std::string_view FileName, TSection& Section, TCharset AnsiCharset,
                    TRunReport& Report) {
  TXML Xml(FileName, AnsiCharset);
  // A text whose encoding had to be guessed may be misread: the file counts as not read, so
  // that it is kept before it is replaced.
  bool AsDeclared = true;
  if (Xml.EncodingNote() != xnNone) {
    Report.Add(Xml.EncodingNote() == xnUnknownEncoding ? TRunText::rtUnknownEncoding
                                                       : TRunText::rtNotInDeclaredEncoding,
               {Xml.DeclaredEncoding(), std::string(FileName), std::string(Xml.ReadAs())});
    AsDeclared = false;
  }
  const bool Read = ReadSection(Xml, FileName, Section, Report);
  return Read && AsDeclared;
}

bool ReadSectionXMLText(std::string Body, std::string_view FileName, TSection& Section,
                        TRunReport& Report) {
  TXML Xml = TXML::FromText(std::move(Body), std::string(FileName));
  return ReadSection(Xml, FileName, Section, Report);
}

}  // namespace parlovex
