// Reading of ICQ 5-6.1 XML history files into sections: the tags of one month file in order.
#include "history/readers/uSectionReader.h"

#include <cstdint>
#include <string>
#include <utility>

#include "framework/core/uEscape.h"
#include "framework/core/uInputFormat.h"
#include "framework/platform/uAscii.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/readers/uXML.h"

namespace parlovex {

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Numbers go through the integer input without a message list: a value it rejects raises its
// conversion error, which ends the run.
std::uint32_t ReadVersion(std::string_view Text) {
  return TextToCardinal(Text, false, 0, 0, 4294967295U, 1, nullptr);
}

// The 32-bit pattern of the value. The writer puts Typ in signed decimal, so negative values down
// to the smallest Integer are accepted too, and a written file always reads back.
std::int32_t ReadType(std::string_view Text) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(TextToInt64(Text, false, INT32_MIN, 0, UINT32_MAX, 1, nullptr)));
}

// The low 32 bits of a value of 0..9223372036854775807.
std::uint32_t ReadTime(std::string_view Text) {
  return static_cast<std::uint32_t>(TextToInt64(Text, false, 0, 0, INT64_MAX, 1, nullptr));
}

bool IsYes(std::string_view Value) {
  return SameAsciiNoCase(Value, "YES");
}

// True when the file read as a history file: it has its root tag and nothing in it was
// reported.
bool ReadSection(TXML& Xml, std::string_view FileName, TSection& Section) {
  TEvent Pending;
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
        Section.Events.Add(std::move(Pending));
        Pending = TEvent{};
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
      if (ReadValue()) Section.Version = ReadVersion(Xml.Element());
    } else if (Name == "type") {
      if (ReadValue()) Pending.Typ = ReadType(Xml.Element());
    } else if (Name == "incoming") {
      if (ReadValue()) Pending.Incoming = IsYes(Xml.Element()) ? 1 : 0;
    } else if (Name == "time") {
      if (ReadValue()) Pending.Time = ReadTime(Xml.Element());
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
      AddRunMessage(kMsgUnknownTag, {std::string(Name), std::string(FileName)}, mlError);
      Clean = false;
    }
  }
  // ICQ appends offline messages after newer ones, so real files are often out of order. Such a
  // file is still history; in order, its events can be merged without being added again.
  if (!IsTimeOrdered(Section)) {
    AddRunMessage(kMsgXMLTimeNotOrganised, {std::string(FileName)}, mlWarning);
    Section.Events.SortByTime();
    Section.ReadOutOfOrder = true;
  }
  return SawRoot && Clean;
}

}  // namespace

bool ReadSectionXML(std::string_view FileName, TSection& Section, TCharset AnsiCharset) {
  TXML Xml(FileName, AnsiCharset);
  // A text whose encoding had to be guessed may be misread: the file counts as not read, so
  // that it is kept before it is replaced.
  bool AsDeclared = true;
  if (Xml.EncodingNote() != xnNone) {
    const std::string_view Text =
        Xml.EncodingNote() == xnUnknownEncoding ? kMsgUnknownEncoding : kMsgNotInDeclaredEncoding;
    AddRunMessage(Text, {Xml.DeclaredEncoding(), std::string(FileName), std::string(Xml.ReadAs())},
                  mlWarning);
    AsDeclared = false;
  }
  const bool Read = ReadSection(Xml, FileName, Section);
  return Read && AsDeclared;
}

bool ReadSectionXMLText(std::string Body, std::string_view FileName, TSection& Section) {
  TXML Xml = TXML::FromText(std::move(Body), std::string(FileName));
  return ReadSection(Xml, FileName, Section);
}

}  // namespace parlovex
