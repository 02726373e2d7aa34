// History sections: one contact's month of ICQ XML history events, the section file name, the
// reader and writer of section files, time-ordered insertion with duplicate suppression and the
// final write of every changed section.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {

class TRunState;

// One history event. Text is UTF-8 exactly as written between <text> and </text> (the
// characters that XML escapes are held escaped); Data is the content of <data>.
struct TEvent {
  std::int32_t Typ = 0;
  std::uint32_t Incoming = 0;  // 1 = received, 0 = sent
  std::uint32_t Time = 0;      // Unix time in whole seconds, no time-zone conversion
  std::string Text;
  std::string Data;

  bool operator==(const TEvent&) const = default;
};

// The events of one section in insertion order. Besides the events it keeps the running maximum
// of their times, so that the insertion walk of InsertEvent can be answered by binary search
// whatever order the events are in. Events are read-only once added; the list only grows at the
// end, gets events inserted, or is cleared.
class TEventList {
 public:
  std::size_t size() const { return FItems.size(); }
  bool empty() const { return FItems.empty(); }
  const TEvent& operator[](std::size_t Index) const { return FItems[Index]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  const std::vector<TEvent>& Items() const { return FItems; }

  void Add(TEvent Event);                        // append at the end
  void Insert(std::size_t Index, TEvent Event);  // later events move up
  void Clear();
  // Moves every event out and leaves the list empty.
  std::vector<TEvent> Release();
  void Reserve(std::size_t Count);

  // The first index whose event has a time greater than Time (size() when none), and the first
  // index whose running time maximum reaches Time. Every event before FirstAtLeast has a smaller
  // time; every event from FirstAtLeast to FirstGreater has a time not above Time.
  std::size_t FirstGreater(std::uint32_t Time) const;
  std::size_t FirstAtLeast(std::uint32_t Time) const;

 private:
  std::vector<TEvent> FItems;
  std::vector<std::uint32_t> FMaxTime;  // FMaxTime[i] = the greatest Time of items 0..i
};

// One contact's history of one month. Sections of the table conversion are identified by
// (UID, Year, Month) and leave FileName empty; sections of the XML merge by FileName.
struct TSection {
  std::int64_t UID = 0;
  std::uint8_t Year = 0;   // the year modulo 100
  std::uint8_t Month = 0;  // 1..12 (0 for events without a usable time)
  bool Changed = false;    // an event was inserted during the run
  std::string FileName;    // relative to the target folder, "/" separated
  std::uint32_t Version = 0;
  TEventList Events;
};

// The texts written for Incoming 0 and 1.
inline constexpr std::array<std::string_view, 2> IncomingNames{"No", "Yes"};

// UID "/" UID "-" MM YY ".xml", month and year as two digits: 12345678/12345678-0304.xml.
std::string SectionFileName(const TSection& Section);

// True when no event has a smaller Time than the event before it (an empty section is ordered).
bool IsTimeOrdered(const TSection& Section);

// Appends the events of one XML history file to Section.Events and sets Section.Version when the
// file has a version. Unknown tags and events out of time order are reported with
// AddRunMessage at mlError. A number the integer input rejects throws EConvertError. <type>
// accepts -2147483648..4294967295 (its 32-bit pattern), so negative types written here read back.
void ReadSectionXML(std::string_view FileName, TSection& Section);
// The same over a text already in memory (FileName only names it in messages).
void ReadSectionXMLText(std::string Body, std::string_view FileName, TSection& Section);

// The whole text of a section file (without the byte-order mark): "<root>", the version line,
// the events, "</root>", every line ending with CR LF.
std::string SectionXMLText(const TSection& Section);
// Writes SectionXMLText as UTF-8 with byte-order mark; an identical file is left untouched.
// The folder must exist. False when the write failed (the file layer has reported it).
bool WriteSectionXML(std::string_view FileName, const TSection& Section);

// Inserts Event in time order after every event of the same or an earlier time, unless an event
// with the same Time and Text is met first; exactly the result of walking the events from the
// first, also for sections out of order. Counts State.AddedCount or State.DuplicateCount and sets
// Section.Changed. True when inserted, false for a duplicate.
bool InsertEvent(TSection& Section, const TEvent& Event, TRunState& State);
bool InsertEvent(TSection& Section, TEvent&& Event, TRunState& State);

// Writes every changed section of the table under BaseFolder (ending with "/"), named by its
// FileName when UseStoredNames, else by SectionFileName, and reports
// "Writing N/M xml files to BaseFolder". Returns the number of files written (unchanged files
// left untouched count as written).
std::uint32_t WriteChangedSections(const TRunState& State, std::string_view BaseFolder,
                                   bool UseStoredNames);

// Releases every section and empties the table.
void FreeSections(TRunState& State);

}  // namespace parlovex
