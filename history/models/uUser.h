// One contact's QIP text history: its messages in time order, and what the QIP text format makes
// of them (no file is read or written here: history/readers/uQIPReader,
// history/writers/uQIPWriter).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uTypes.h"

namespace parlovex {

// One QIP message.
class TUserEvent {
 public:
  TDateTime Time = 0;  // local time
  std::string Text;    // UTF-8, lines separated by CR LF
  // The sender name of the header the message had in a QIP file (NameRead), which is the
  // user's data and written again as it was; messages from elsewhere get theirs when written.
  std::string Name;
  bool Incoming = false;  // true: the contact wrote it; false: the user of this program
  bool NameRead = false;
};

// A QIP message as a contact holds it, or one to be added without a string of its own: the
// same fields as TUserEvent, the texts viewed where they are kept (valid until the contact
// changes).
struct TUserEventView {
  TUserEventView() = default;
  TUserEventView(TDateTime time, std::string_view text, std::string_view name, bool incoming,
                 bool nameRead)
      : Time(time), Text(text), Name(name), Incoming(incoming), NameRead(nameRead) {}
  // NOLINTNEXTLINE(google-explicit-constructor): an event is viewed wherever one is taken
  TUserEventView(const TUserEvent& event)
      : Time(event.Time),
        Text(event.Text),
        Name(event.Name),
        Incoming(event.Incoming),
        NameRead(event.NameRead) {}

  TDateTime Time = 0;
  std::string_view Text;
  std::string_view Name;
  bool Incoming = false;
  bool NameRead = false;
  // The text is known to be normal (NormalizeMessageText leaves it as it is): a contact's own
  // events say so, and adding them elsewhere does not look at the text again.
  bool Normal = false;
};

// How a QIP file is written: 8-bit text in the ANSI code page without a byte-order mark, UTF-8
// with the mark, or (Auto) the code page when it holds the whole file and UTF-8 otherwise.
enum class TQIPEncoding : std::uint8_t { Ansi, Utf8, Auto };
inline constexpr std::array<std::string_view, 3> kQIPEncodingNames = {"ansi", "utf-8", "auto"};
constexpr std::string_view QIPEncodingName(TQIPEncoding encoding) {
  return kQIPEncodingNames[static_cast<std::size_t>(encoding)];
}
// The encoding of a name of kQIPEncodingNames (also "utf8"), ignoring case.
std::optional<TQIPEncoding> QIPEncodingByName(std::string_view name);

// Why a file is written as UTF-8 although the run's choice (Auto) prefers the code page.
enum class TUtf8Reason : std::uint8_t {
  urNone,        // not chosen automatically: a UTF-8 target, or UTF-8 asked for
  urSource,      // a new file whose source file is UTF-8
  urCharacters,  // the code page cannot hold all of the file
  urReadsAsUtf8  // the file's bytes in the code page would read back as UTF-8
};

// How one contact's QIP file is to be written, decided when its existing file is merged.
struct TQIPFilePlan {
  TQIPEncoding Encoding = TQIPEncoding::Ansi;  // Ansi or Utf8
  TCharset Charset = kDefaultCharset;          // the code page of an Ansi file
  // What the code page cannot hold of the messages this run adds to the file.
  std::uint32_t LostCharacters = 0;
  std::uint32_t LostMessages = 0;
  // A file that becomes UTF-8 here, and why; with urCharacters, what the code page could not
  // have held (characters of texts and names, and the messages they are in).
  TUtf8Reason Utf8Reason = TUtf8Reason::urNone;
  std::uint32_t UnfitCharacters = 0;
  std::uint32_t UnfitMessages = 0;
  // Messages of the target that had "?" for characters the code page could not hold and are
  // written with their full text instead.
  std::uint32_t Repaired = 0;
};

// The separator lines that open each message block.
inline constexpr std::string_view kQIPIncomingSeparator =
    "--------------------------------------<-";
inline constexpr std::string_view kQIPOutgoingSeparator =
    "-------------------------------------->-";

// A text that is one TAB becomes empty; otherwise line breaks become CR LF and trailing NUL,
// TAB, LF, VT, CR and blanks are removed. Leading characters stay.
std::string NormalizeMessageText(std::string_view text);
// NormalizeMessageText on a text of one's own, without a copy where nothing changes.
void NormalizeMessageTextInPlace(std::string& text);
// True when NormalizeMessageText would return the text unchanged.
bool IsNormalMessageText(std::string_view text);
// The date of a header: day without leading zero, two-digit month, four-digit year, "/"
// between them ("4/05/2011").
std::string QIPDateText(TDateTime time);
// The time of a header: 24-hour "hh:mm:ss" ("09:05:07").
std::string QIPTimeText(TDateTime time);
// QIPDateText and QIPTimeText appended to out.
void AppendQIPDateText(std::string& out, TDateTime time);
void AppendQIPTimeText(std::string& out, TDateTime time);
// The whole second a header shows for this time, counted from 1899-12-30 00:00:00. Duplicate
// messages are recognised at this resolution.
std::int64_t QIPWholeSecond(TDateTime time);

// The texts and names of one contact's messages, packed one behind the other in blocks that
// never move (a run holds every message until it writes: a string per text would cost an
// allocation and its overhead each). A block taken over keeps its address.
class TUserTexts {
 public:
  TUserTexts() = default;
  TUserTexts(const TUserTexts&) = delete;
  TUserTexts& operator=(const TUserTexts&) = delete;
  TUserTexts(TUserTexts&& other) noexcept { Swap(other); }
  TUserTexts& operator=(TUserTexts&& other) noexcept {
    TUserTexts gone;
    Swap(gone);
    Swap(other);
    return *this;
  }

  // A copy of text that stays where it is until the store is cleared or destroyed.
  std::string_view Keep(std::string_view text);
  // Gives back every block.
  void Clear() { *this = TUserTexts(); }

 private:
  void Swap(TUserTexts& other) noexcept;

  std::vector<std::unique_ptr<char[]>> FBlocks;
  char* FFree = nullptr;  // the unused end of the current block
  std::size_t FLeft = 0;
  std::size_t FNextBlockSize = 0;
};

// One contact's history. Events are kept ordered by Time (exact to the millisecond); among
// equal times the order of arrival holds. A contact is used by one thread at a time: its const
// methods sort the order and build the duplicate index when they need them.
class TUser {
 public:
  TUser(std::int64_t id, std::string name);
  TUser(const TUser&) = delete;
  TUser& operator=(const TUser&) = delete;
  TUser(TUser&&) = default;
  TUser& operator=(TUser&&) = default;

  std::int64_t Id() const { return FId; }
  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }

  // Normalises the text and inserts the event in time order, after every event of the same
  // time. Returns false (and drops the event) when an event of the same whole second, the same
  // direction and the same text is already there; the kept event then takes over the name read
  // with the dropped one, so that the file read last (the target) keeps its headers. The texts
  // are copied into the contact's own store.
  bool AddEvent(const TUserEventView& event);
  bool AddEvent(const TUserEvent& event) { return AddEvent(TUserEventView(event)); }
  // The same for an event handed over by pointer; a null pointer adds nothing (false).
  bool AddEvent(std::unique_ptr<TUserEvent> event);

  // Number of events, and the event at an index in time order (its texts valid until the
  // contact changes).
  std::size_t Count() const { return FStore.size(); }
  TUserEventView Event(std::size_t index) const;
  // All events in time order, as copies.
  std::vector<TUserEvent> Events() const;

  // True when an event of the same whole second, the same direction and the same (normalised)
  // text is there: AddEvent would drop the event.
  bool Contains(const TUserEventView& event) const;

  // Room for the order of count events in all, so that it does not grow while up to that many
  // are added.
  void Reserve(std::size_t count);
  // Hands over every event in time order and leaves the contact without events.
  std::vector<TUserEvent> ReleaseEvents();
  // Drops every event and gives back their memory.
  void ClearEvents();
  // Gives back the memory of the index that finds duplicates (a contact that is only written
  // needs none); AddEvent and Contains build it again when they need it.
  void ReleaseDuplicateIndex();
  // Takes over every event of other (which is left without events) in place of its own: the
  // same as adding them one by one to a contact without events.
  void TakeEventsOf(TUser& other);

  // The name heading the contact's messages that bring none of their own: Name, else the number.
  std::string IncomingName() const { return FName.empty() ? std::to_string(FId) : FName; }
  // The sender name in the header of event (empty: the header starts with "("), given
  // IncomingName() and the name of the user's own messages: the name a message read from a QIP
  // file had there, except that a contact's incoming messages take the contact's name when it has
  // one (given by a contact list); other messages are headed by ownName (own messages) or by
  // incomingName.
  std::string_view HeaderName(const TUserEventView& event, std::string_view incomingName,
                              std::string_view ownName) const;

  // How this contact's file is to be written (see MergeQIPTarget).
  TQIPFilePlan FilePlan;
  // The existing target file of this contact did not read as QIP history (or did not open):
  // it is kept as a backup before it is replaced.
  bool TargetReadFailed = false;
  // A source file of this contact was UTF-8 (with or without a byte-order mark).
  bool SourceUtf8 = false;
  // The name of this contact's QIP file when that is not its number + ".txt": a source file whose
  // name is no contact number is merged into the file of its own name. Empty: the number.
  std::string FileName;

 private:
  // One message: its text in FTexts, its sender name by its index in FNames.
  struct TStoredEvent {
    TDateTime Time;
    const char* Text;
    std::size_t TextSize;
    std::uint32_t Name;
    bool Incoming;
    bool NameRead;
  };

  void GrowKeys() const;
  void SortOrder() const;
  std::string_view TextOf(const TStoredEvent& event) const { return {event.Text, event.TextSize}; }
  TUserEventView ViewOf(const TStoredEvent& event) const;
  std::uint32_t NameIndex(std::string_view name);

  std::int64_t FId;
  std::string FName;
  // Events in order of arrival, in blocks that are never moved (a run holds every message until
  // it writes: a store that doubles would keep a third of its room unused and copy itself as it
  // grows); FOrder holds their indexes in time order once sorted.
  std::deque<TStoredEvent> FStore;
  mutable std::vector<std::uint32_t> FOrder;
  mutable bool FOrderSorted = true;
  // Duplicate index over FStore (whole second, direction and text), open addressing: each
  // used slot holds the upper 32 bits of the key's hash and index + 1; 0 marks a free slot.
  mutable std::vector<std::uint64_t> FKeys;
  TUserTexts FTexts;
  // The distinct sender names (kept in FTexts; index 0 is the empty name), few per contact.
  std::vector<std::string_view> FNames;
  std::unordered_map<std::string_view, std::uint32_t> FNameIndexes;
};

}  // namespace parlovex
