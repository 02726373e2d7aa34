// The history an export reads, whatever format it came from: contacts with their messages in
// time order, each message with its time, direction, sender and plain UTF-8 text, the texts
// packed into a store of the history's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parlovex {

// What an export source holds.
enum TExportSourceKind : std::uint8_t {
  ekNone,      // nothing an export reads
  ekTable,     // an ICQ 2003b message table (.dbf)
  ekXmlTree,   // a tree of ICQ 5-6.1 XML month files
  ekQipFolder  // a folder of QIP text files
};

// "ICQ 2003b table", "ICQ XML history", "QIP history".
std::string_view ExportSourceTitle(TExportSourceKind Kind);
// "icq-table", "icq-xml", "qip": the source as the JSON files name it.
std::string_view ExportSourceKey(TExportSourceKind Kind);

struct TExportMessage {
  // Seconds since 1970-01-01 00:00 of the clock the source keeps (see TExportHistory::TimesUtc);
  // also before 1970.
  std::int64_t Time = 0;
  // Plain UTF-8 text, line breaks as the source holds them; kept in the history's texts
  // (TExportTexts), or in whatever outlives the message.
  std::string_view Text;
  std::uint32_t Sender = 0;  // the name heading the message: its contact's Senders[Sender]
  bool Incoming = false;     // written by the contact
};

// The texts of a history's messages, packed one after the other into large blocks that never
// move: a message costs its text's bytes and no allocation of its own.
class TExportTexts {
 public:
  // A copy of Text that lives as long as this store.
  std::string_view Keep(std::string_view Text);

 private:
  std::vector<std::unique_ptr<char[]>> FBlocks;
  std::size_t FUsed = 0;  // bytes used of the last block
  std::size_t FSize = 0;  // its size
};

struct TExportContact {
  // What names the contact's files: its number, or for a QIP file not named by a number a name
  // made of that file's name that is safe in a path.
  std::string Key;
  std::string Number;  // the contact's number; empty when the source gives none
  std::string Name;    // the contact's name; empty when the source gives none
  // The names heading its messages (TExportMessage::Sender).
  std::vector<std::string> Senders;
  std::vector<TExportMessage> Messages;
  // Its messages the caller's filter left out: a contact left without any gets no file.
  std::uint64_t LeftOut = 0;

  std::string_view SenderOf(const TExportMessage& Message) const {
    return Message.Sender < Senders.size() ? std::string_view(Senders[Message.Sender])
                                           : std::string_view();
  }
};

struct TExportHistory {
  TExportSourceKind Kind = ekNone;
  // True when the times are UTC (XML history holds Unix times); false when they are the clock
  // readings the messenger took (the table's and QIP's local times).
  bool TimesUtc = false;
  // The owner's number when the source tells it, else empty.
  std::string Owner;
  std::vector<TExportContact> Contacts;
  // Where the messages' texts are kept.
  TExportTexts Texts;
  // Messages left out by the caller's filter.
  std::uint64_t LeftOut = 0;
  // Messages left out as copies of another of the same contact (OrderExportHistory).
  std::uint64_t Duplicates = 0;
};

// The calendar date and time of day of a time in seconds: "2004-03-05 07:08:09"; Separator goes
// between date and time (" " or "T").
std::string ExportTimeText(std::int64_t Time, char Separator = ' ');
// The year of a time in seconds.
std::int64_t ExportYear(std::int64_t Time);

// Puts each contact's messages in time order (equal times keep their order) and keeps one of
// the messages that are the same message (same time, direction and text, line breaks in any
// form: a tree read with its copy, a table row twice), counting the others in Duplicates; puts
// the contacts in order of their numbers, numbered contacts first, and gives every contact a
// Key of its own.
void OrderExportHistory(TExportHistory& History);

// A name made of Name that is safe as a file name on every system: ASCII letters, digits, "-",
// "_" and "." (not leading) kept, anything else "_"; never empty.
std::string SafeFileKey(std::string_view Name);

}  // namespace parlovex
