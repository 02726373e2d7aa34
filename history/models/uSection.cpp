// Sections and their event lists: file names, time order and time-ordered insertion.
#include "history/models/uSection.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "framework/core/uOutputFormat.h"
#include "framework/platform/uAscii.h"

namespace parlovex {

// ---------------------------------------------------------------------------------------------
// TEventList

void TEventList::Add(TEvent Event) {
  // The running maximum of the new last event is the larger of its own time and the previous
  // maximum; an empty list starts from the event's own time.
  const std::uint32_t Max = FMaxTime.empty() ? Event.Time : std::max(FMaxTime.back(), Event.Time);
  FItems.push_back(std::move(Event));
  FMaxTime.push_back(Max);
}

void TEventList::Insert(std::size_t Index, TEvent Event) {
  // An index at or past the end becomes a plain append, so Add keeps FMaxTime in step.
  if (Index >= FItems.size()) {
    Add(std::move(Event));
    return;
  }
  const std::uint32_t Time = Event.Time;
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(Index), std::move(Event));
  // The 0 only holds the slot so that both vectors stay the same length; it is overwritten just
  // below.
  FMaxTime.insert(FMaxTime.begin() + static_cast<std::ptrdiff_t>(Index), 0);
  // Recompute the running maximum from Index on until it agrees with the stored one again.
  std::uint32_t Max = Index == 0 ? Time : std::max(FMaxTime[Index - 1], Time);
  FMaxTime[Index] = Max;
  for (std::size_t I = Index + 1; I < FItems.size(); ++I) {
    Max = std::max(Max, FItems[I].Time);
    // Once a stored maximum equals the recomputed one, every later entry was derived from that
    // same value and is already right. For example, times 5,3,8 with maxima 5,5,8: inserting 7 at
    // index 1 gives maxima 5,7,7,8, and the walk stops at 8.
    if (FMaxTime[I] == Max) break;
    FMaxTime[I] = Max;
  }
}

void TEventList::Clear() {
  FItems.clear();
  FMaxTime.clear();
}

std::vector<TEvent> TEventList::Release() {
  std::vector<TEvent> Items = std::move(FItems);
  // The moved-from FItems is in an unspecified state, so Clear empties both vectors and keeps them
  // the same length.
  Clear();
  return Items;
}

void TEventList::Reserve(std::size_t Count) {
  FItems.reserve(Count);
  FMaxTime.reserve(Count);
}

void TEventList::SortByTime() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TEvent& A, const TEvent& B) { return A.Time < B.Time; });
  // After sorting, each event's running maximum is simply its own time.
  for (std::size_t I = 0; I < FItems.size(); ++I) FMaxTime[I] = FItems[I].Time;
}

std::size_t TEventList::FirstGreater(std::uint32_t Time) const {
  // The binary search is valid because the running maximum never decreases. With maxima 5,7,7,8
  // and Time 7, this returns 3 and FirstAtLeast returns 1.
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

bool IsSectionFileName(std::string_view Name) {
  Name.remove_prefix(Name.rfind('/') + 1);  // npos + 1 == 0: no folder
  const auto isDigit = [](char C) { return C >= '0' && C <= '9'; };
  std::size_t Digits = 0;
  while (Digits < Name.size() && isDigit(Name[Digits])) ++Digits;
  // number "-" MMYY ".xml"
  if (Digits == 0 || Name.size() != Digits + 9 || Name[Digits] != '-') return false;
  // The length test above leaves exactly four date digits and four suffix characters.
  const std::string_view Date = Name.substr(Digits + 1, 4);
  if (!std::all_of(Date.begin(), Date.end(), isDigit)) return false;
  // Only the month, which is the first two digits, is range-checked; any two-digit year passes,
  // and so does month 00.
  if ((Date[0] - '0') * 10 + (Date[1] - '0') > 12) return false;
  return SameAsciiNoCase(Name.substr(Digits + 5), ".xml");
}

bool IsTimeOrdered(const TSection& Section) {
  const auto& Items = Section.Events.Items();
  return std::is_sorted(Items.begin(), Items.end(),
                        [](const TEvent& A, const TEvent& B) { return A.Time < B.Time; });
}

// ---------------------------------------------------------------------------------------------
// Insertion

bool SameText(std::string_view A, std::string_view B) {
  if (A == B) return true;
  // One line break of any form on each side counts as the same; everything else must match.
  std::size_t I = 0, J = 0;
  const auto Break = [](std::string_view T, std::size_t& K) {
    if (K >= T.size()) return false;
    if (T[K] == '\r') {
      // CR LF is consumed as a single break, and a lone CR or LF as one break, so "a\r\nb" matches
      // "a\nb".
      K += K + 1 < T.size() && T[K + 1] == '\n' ? 2 : 1;
      return true;
    }
    if (T[K] == '\n') {
      ++K;
      return true;
    }
    return false;
  };
  while (I < A.size() && J < B.size()) {
    // Break advances the indexes it is given, so the positions before the call are kept for the
    // character comparison.
    const std::size_t OldI = I, OldJ = J;
    const bool BreakA = Break(A, I), BreakB = Break(B, J);
    if (BreakA != BreakB) return false;
    if (BreakA) continue;
    if (A[OldI] != B[OldJ]) return false;
    ++I;
    ++J;
  }
  // Text left over on one side, as in "a" against "a\n", makes the texts differ.
  return I == A.size() && J == B.size();
}

bool SameMessage(const TEvent& A, const TEvent& B) {
  // Any nonzero Incoming counts as received.
  return A.Time == B.Time && (A.Incoming != 0) == (B.Incoming != 0) && SameText(A.Text, B.Text);
}

namespace {

template <typename Event>
bool InsertEventImpl(TSection& Section, Event&& New, TEventCounters& Counters) {
  const TEventList& Events = Section.Events;
  // The walk from the first event stops at the first event of a greater time; every event
  // before FirstAtLeast has a smaller time, so a duplicate can only lie between the two.
  const std::size_t Greater = Events.FirstGreater(New.Time);
  for (std::size_t I = Events.FirstAtLeast(New.Time); I < Greater; ++I) {
    if (SameMessage(Events[I], New)) {
      ++Counters.DuplicateCount;
      return false;
    }
  }
  Section.Changed = true;
  ++Section.AddedCount;
  // Greater is the position the walk from the first event would reach: after every event whose
  // time is not above New.Time.
  Section.Events.Insert(Greater, std::forward<Event>(New));
  ++Counters.AddedCount;
  return true;
}

}  // namespace

bool InsertEvent(TSection& Section, const TEvent& Event, TEventCounters& Counters) {
  // A const event is copied into the list; the rvalue overload below moves it instead.
  return InsertEventImpl(Section, Event, Counters);
}

bool InsertEvent(TSection& Section, TEvent&& Event, TEventCounters& Counters) {
  return InsertEventImpl(Section, std::move(Event), Counters);
}

}  // namespace parlovex
