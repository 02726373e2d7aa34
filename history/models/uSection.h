// History sections: one contact's month of ICQ XML history events, the section file name and
// time-ordered insertion with duplicate suppression.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {

// What InsertEvent counts; the run state carries one for the whole run.
struct TEventCounters {
  std::uint32_t AddedCount = 0;      // events inserted
  std::uint32_t DuplicateCount = 0;  // events skipped as duplicates
};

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
  // Puts the events in time order; events of equal time keep their order.
  void SortByTime();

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
  std::uint8_t Year = 0;         // the year modulo 100
  std::uint8_t Month = 0;        // 1..12 (0 for events without a usable time)
  bool Changed = false;          // an event was inserted during the run
  std::uint32_t AddedCount = 0;  // events inserted during the run
  // The existing file did not read as a history file (see ReadSectionXML): it is kept as a
  // backup before it is replaced.
  bool ReadFailed = false;
  // The file read was out of time order; its events have been put in order since.
  bool ReadOutOfOrder = false;
  // The file read had the root tag of a history file (see ReadSectionXML): its events are
  // history even where something in it was reported.
  bool HasRoot = false;
  // A text or data value of the file read was not well-formed XML text and was mended
  // (AppendWellFormedXMLText): the file as it stands is not what the writer would write.
  bool TextMended = false;
  std::string FileName;  // relative to the target folder, "/" separated
  std::uint32_t Version = 0;
  TEventList Events;
};

// The texts written for Incoming 0 and 1.
inline constexpr std::array<std::string_view, 2> IncomingNames{"No", "Yes"};

// UID "/" UID "-" MM YY ".xml", month and year as two digits: 12345678/12345678-0304.xml.
std::string SectionFileName(const TSection& Section);

// True when the last part of a "/" separated name is named as a month file: digits, "-", the
// month 00..12 and the year as two digits each, ".xml" in any letter case (555-0304.xml). Copies
// ("555-0304 (copy).xml") and other XML files do not qualify.
bool IsSectionFileName(std::string_view Name);

// True when no event has a smaller Time than the event before it (an empty section is ordered).
bool IsTimeOrdered(const TSection& Section);

// True when two texts are the same once CR LF, LF and CR are taken as the same line break.
bool SameText(std::string_view A, std::string_view B);

// True when two events are the same message: the same Time, the same direction and SameText.
// Typ and Data play no part.
bool SameMessage(const TEvent& A, const TEvent& B);

// Inserts Event in time order after every event of the same or an earlier time, unless an event
// that is the SameMessage is met first; exactly the result of walking the events from the
// first, also for sections out of order. Counts Counters.AddedCount or Counters.DuplicateCount and
// sets Section.Changed. True when inserted, false for a duplicate.
bool InsertEvent(TSection& Section, const TEvent& Event, TEventCounters& Counters);
bool InsertEvent(TSection& Section, TEvent&& Event, TEventCounters& Counters);

}  // namespace parlovex
