/*
 * Reads one contact's monthly XML history into a TSection, inserts new events in time order with
 * duplicate suppression, and writes changed sections back at the end of a run. Reading appends
 * events with TEventList::Add in file order and only reports disorder. TEventList keeps a
 * non-decreasing running maximum of times beside the events, so InsertEvent can use binary search
 * even when the events are out of order. InsertEvent sets Section.Changed and counts into
 * TRunState. WriteChangedSections then writes only the sections so marked, through SectionXMLText.
 */
#include "history/uSection.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "framework/core/uFile.h"
#include "framework/core/uFiles.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uOutputFormat.h"
#include "history/uRunMessage.h"
#include "history/uRunState.h"
#include "history/uXML.h"

namespace parlovex {

// ---------------------------------------------------------------------------------------------
// TEventList

void TEventList::Add(TEvent Event) {
  // Keeping FMaxTime non-decreasing is what lets FirstGreater and FirstAtLeast binary-search it;
  // times 5, 3, 8 give 5, 5, 8.
  const std::uint32_t Max = FMaxTime.empty() ? Event.Time : std::max(FMaxTime.back(), Event.Time);
  FItems.push_back(std::move(Event));
  FMaxTime.push_back(Max);
}

void TEventList::Insert(std::size_t Index, TEvent Event) {
  if (Index >= FItems.size()) {
    Add(std::move(Event));
    return;
  }
  const std::uint32_t Time = Event.Time;
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(Index), std::move(Event));
  // The placeholder is overwritten right below once the prefix maximum before Index is known.
  FMaxTime.insert(FMaxTime.begin() + static_cast<std::ptrdiff_t>(Index), 0);
  // Recompute the running maximum from Index on until it agrees with the stored one again.
  std::uint32_t Max = Index == 0 ? Time : std::max(FMaxTime[Index - 1], Time);
  FMaxTime[Index] = Max;
  for (std::size_t I = Index + 1; I < FItems.size(); ++I) {
    Max = std::max(Max, FItems[I].Time);
    // Later entries depend only on the maximum so far, so once one already matches, the rest do
    // too. Example: FMaxTime 5,5,8, insert time 7 at 1: index 1 becomes 7, the shifted 5 becomes
    // 7, and 8 matches, so the loop stops.
    if (FMaxTime[I] == Max) break;
    FMaxTime[I] = Max;
  }
}

void TEventList::Clear() {
  FItems.clear();
  FMaxTime.clear();
}

std::vector<TEvent> TEventList::Release() {
  // Clear follows the move so FMaxTime is emptied too and both vectors stay the same length.
  std::vector<TEvent> Items = std::move(FItems);
  Clear();
  return Items;
}

void TEventList::Reserve(std::size_t Count) {
  FItems.reserve(Count);
  FMaxTime.reserve(Count);
}

std::size_t TEventList::FirstGreater(std::uint32_t Time) const {
  // The running maximum first exceeds Time at an event whose own time exceeds it. For times 5,3,8
  // (max 5,5,8), FirstGreater(5) is 2 and FirstAtLeast(5) is 0.
  return static_cast<std::size_t>(std::upper_bound(FMaxTime.begin(), FMaxTime.end(), Time) -
                                  FMaxTime.begin());
}

std::size_t TEventList::FirstAtLeast(std::uint32_t Time) const {
  return static_cast<std::size_t>(std::lower_bound(FMaxTime.begin(), FMaxTime.end(), Time) -
                                  FMaxTime.begin());
}

// ---------------------------------------------------------------------------------------------
// Names and order

std::string SectionFileName(const TSection& Section) {
  const std::string Uid = std::to_string(Section.UID);
  return Uid + "/" + Uid + "-" + FormatWithPattern("00", Section.Month) +
         FormatWithPattern("00", Section.Year) + ".xml";
}

bool IsTimeOrdered(const TSection& Section) {
  const auto& Items = Section.Events.Items();
  return std::is_sorted(Items.begin(), Items.end(),
                        [](const TEvent& A, const TEvent& B) { return A.Time < B.Time; });
}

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
  // The round trip through uint32 keeps the bit pattern: "4294967295" reads as -1 and "-5" as -5.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(TextToInt64(Text, false, INT32_MIN, 0, UINT32_MAX, 1, nullptr)));
}

// The low 32 bits of a value of 0..9223372036854775807.
std::uint32_t ReadTime(std::string_view Text) {
  // Example: "4294967296" keeps only its low 32 bits and reads as 0.
  return static_cast<std::uint32_t>(TextToInt64(Text, false, 0, 0, INT64_MAX, 1, nullptr));
}

bool IsYes(std::string_view Value) {
  // Case-insensitive: "yes" and "YES" are true; "Y", " yes" and "No" are false.
  if (Value.size() != 3) return false;
  static constexpr std::string_view kYes = "YES";
  for (std::size_t I = 0; I < 3; ++I) {
    char C = Value[I];
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    if (C != kYes[I]) return false;
  }
  return true;
}

void ReadSection(TXML& Xml, std::string_view FileName, TSection& Section) {
  // Field tags fill Pending until </event> moves it into the list, including fields met before any
  // <event>.
  TEvent Pending;
  // Reads the element after a field tag; true when it is a data value.
  const auto ReadValue = [&Xml]() {
    Xml.ReadElement();
    // An empty field such as <text></text> yields its end tag here, which is consumed, and the
    // field keeps its default.
    return Xml.ElementType() == xeDataValue;
  };
  for (Xml.ReadElement(); Xml.ElementType() != xeEOI; Xml.ReadElement()) {
    const std::string_view Name = Xml.Element();
    if (Xml.ElementType() == xeEndTag) {
      if (Name == "event") {
        // Added in file order without sorting; the order is checked only after the whole file is
        // read.
        Section.Events.Add(std::move(Pending));
        // The reset keeps fields of one event from carrying into the next.
        Pending = TEvent{};
      }
      continue;
    }
    if (Xml.ElementType() != xeStartTag) continue;
    if (Name == "root" || Name == "event") continue;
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
        // The writer puts CR LF before </text>; stripping it makes a written text read back
        // unchanged.
        if (Text.ends_with("\r\n")) Text.remove_suffix(2);
        Pending.Text.assign(Text);
      }
    } else if (Name == "data") {
      if (ReadValue()) Pending.Data.assign(Xml.Element());
    } else {
      AddRunMessage("Unknown tag %1 if file %2.", {std::string(Name), std::string(FileName)},
                    mlError);
    }
  }
  // Disorder is reported but the events stay as read; InsertEvent still gives walk-order results
  // on them.
  if (!IsTimeOrdered(Section))
    AddRunMessage("XML time not organised in file %1.", {std::string(FileName)}, mlError);
}

}  // namespace

void ReadSectionXML(std::string_view FileName, TSection& Section) {
  TXML Xml(FileName);
  ReadSection(Xml, FileName, Section);
}

void ReadSectionXMLText(std::string Body, std::string_view FileName, TSection& Section) {
  TXML Xml = TXML::FromText(std::move(Body), std::string(FileName));
  ReadSection(Xml, FileName, Section);
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string SectionXMLText(const TSection& Section) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string Version(8, '0');
  // Eight uppercase hex digits, most significant first: Version 26 gives "0000001A".
  for (int I = 0; I < 8; ++I) Version[7 - I] = kHex[(Section.Version >> (4 * I)) & 0xF];

  std::size_t Size = 64;
  // Only a capacity estimate for the tags and numbers of each event; a low guess costs
  // reallocation, not correctness.
  for (const TEvent& Event : Section.Events) Size += 96 + Event.Text.size() + Event.Data.size();
  std::string Text;
  Text.reserve(Size);
  Text += "<root>\r\n<version>0x";
  Text += Version;
  Text += "</version>\r\n";
  // A 32-bit value needs at most 11 characters in decimal, so 24 always suffices for to_chars.
  char Number[24];
  for (const TEvent& Event : Section.Events) {
    Text += "<event>\r\n\t<type>";
    Text.append(Number, std::to_chars(Number, Number + sizeof Number, Event.Typ).ptr);
    Text += "</type>\r\n\t<incoming>";
    // Any nonzero Incoming is written as the "Yes" name.
    Text += IncomingNames[Event.Incoming != 0 ? 1 : 0];
    Text += "</incoming>\r\n\t<time>";
    Text.append(Number, std::to_chars(Number, Number + sizeof Number, Event.Time).ptr);
    Text += "</time>\r\n";
    // Empty Text and Data are left out; the reader leaves them empty, so the event reads back
    // equal.
    if (!Event.Text.empty()) {
      Text += "\t<text>";
      Text += Event.Text;
      Text += "\r\n</text>\r\n";
    }
    if (!Event.Data.empty()) {
      Text += "\t<data>";
      Text += Event.Data;
      Text += "</data>\r\n";
    }
    Text += "</event>\r\n";
  }
  Text += "</root>\r\n";
  return Text;
}

bool WriteSectionXML(std::string_view FileName, const TSection& Section) {
  return WriteTextFile(FileName, SectionXMLText(Section), false, fcUTF8);
}

// ---------------------------------------------------------------------------------------------
// Insertion

namespace {

template <typename Event>
bool InsertEventImpl(TSection& Section, Event&& New, TRunState& State) {
  const TEventList& Events = Section.Events;
  // The walk from the first event stops at the first event of a greater time; every event
  // before FirstAtLeast has a smaller time, so a duplicate can only lie between the two.
  const std::size_t Greater = Events.FirstGreater(New.Time);
  // Example: times 5,3,8 and a new time 4 give FirstAtLeast 0 and FirstGreater 2. Events 0 and 1
  // are compared, and without a match the result is 5,3,4,8.
  for (std::size_t I = Events.FirstAtLeast(New.Time); I < Greater; ++I) {
    const TEvent& Old = Events[I];
    if (Old.Time == New.Time && Old.Text == New.Text) {
      ++State.DuplicateCount;
      return false;
    }
  }
  // Changed is what WriteChangedSections selects on; a duplicate leaves it untouched.
  Section.Changed = true;
  Section.Events.Insert(Greater, std::forward<Event>(New));
  ++State.AddedCount;
  return true;
}

}  // namespace

bool InsertEvent(TSection& Section, const TEvent& Event, TRunState& State) {
  return InsertEventImpl(Section, Event, State);
}

bool InsertEvent(TSection& Section, TEvent&& Event, TRunState& State) {
  return InsertEventImpl(Section, std::move(Event), State);
}

// ---------------------------------------------------------------------------------------------
// The end of a run

std::uint32_t WriteChangedSections(const TRunState& State, std::string_view BaseFolder,
                                   bool UseStoredNames) {
  std::uint32_t Written = 0;
  // When the base folder cannot be made, nothing is written but the message still reports 0 of all
  // sections.
  if (CreateFolder(BaseFolder)) {
    const std::string Base(BaseFolder);
    // Each folder is made sure of once; many sections share one.
    std::unordered_set<std::string> Folders;
    for (const TSection& Section : State.Sections()) {
      if (!Section.Changed) continue;
      const std::string Path =
          Base + (UseStoredNames ? Section.FileName : SectionFileName(Section));
      const std::size_t Slash = Path.rfind('/');
      if (Slash != std::string::npos) {
        std::string Folder = Path.substr(0, Slash + 1);
        // A folder whose creation failed is not remembered, so the next section in it tries again;
        // its write then fails and is not counted.
        if (!Folders.contains(Folder) && CreateFolder(Folder)) Folders.insert(std::move(Folder));
      }
      // Only files that now hold the section count; a failed write has been reported.
      if (WriteSectionXML(Path, Section)) ++Written;
    }
  }
  // The second number counts every section in the table, changed or not.
  AddRunMessage("Writing " + Int64ToText(Written, 0, nkLocale) + "/" +
                    Int64ToText(static_cast<std::int64_t>(State.SectionCount()), 0, nkLocale) +
                    " xml files to " + std::string(BaseFolder),
                mlInformation);
  return Written;
}

void FreeSections(TRunState& State) {
  State.FreeSections();
}

}  // namespace parlovex
