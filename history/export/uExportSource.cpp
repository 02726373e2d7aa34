// Reading the three history formats for the export through the readers the runs use.
#include "history/export/uExportSource.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "framework/core/uEscape.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uParserMsg.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uSection.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"
#include "history/readers/uContacts.h"
#include "history/readers/uDBF.h"
#include "history/readers/uQIPReader.h"
#include "history/readers/uSectionReader.h"
#include "history/runs/uRunFrame.h"
#include "history/runs/uRunTable.h"

namespace parlovex {

namespace {

// The sender of the user's own messages when the source does not name the user.
constexpr std::string_view kOwnSender = "Me";
// Days from 1899-12-30, where QIP times count from, to 1970-01-01.
constexpr std::int64_t kQipEpochSeconds = std::int64_t{25569} * 86400;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

// The contacts of a source by number, in order of first appearance.
class TContactIndex {
 public:
  explicit TContactIndex(TExportHistory& History) : FHistory(History) {}
  TExportContact& Of(const std::string& Number) {
    const auto [it, added] = FByNumber.try_emplace(Number, FHistory.Contacts.size());
    if (added) {
      FHistory.Contacts.emplace_back();
      FHistory.Contacts.back().Number = Number;
    }
    return FHistory.Contacts[it->second];
  }

 private:
  TExportHistory& FHistory;
  std::unordered_map<std::string, std::size_t> FByNumber;
};

// The senders of a table's or a tree's messages (NameSenders).
constexpr std::uint32_t kOwnMessage = 0;
constexpr std::uint32_t kContactMessage = 1;

// Adds the message, its text kept in the history's store, unless the filter leaves it out.
void Take(TExportHistory& History, const TExportFilter& Keep, TExportContact& Contact,
          std::int64_t Time, bool Incoming, std::uint32_t Sender, std::string_view Text) {
  if (Keep && !Keep(Time)) {
    ++History.LeftOut;
    ++Contact.LeftOut;
    return;
  }
  Contact.Messages.push_back({Time, History.Texts.Keep(Text), Sender, Incoming});
}

// The senders of a table or a tree follow the names the source gives: the contact's name or
// number (kContactMessage), the owner's number or kOwnSender (kOwnMessage).
void NameSenders(TExportHistory& History) {
  const std::string own = History.Owner.empty() ? std::string(kOwnSender) : History.Owner;
  for (TExportContact& contact : History.Contacts)
    contact.Senders = {own, contact.Name.empty() ? contact.Number : contact.Name};
}

bool ReadTable(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
               TRunReport& Report, TExportHistory& History, std::uint32_t& FilesRead) {
  TRunContext tableContext = Context;
  tableContext.Paths.DBFSource = Read.Source;
  TDBF table;
  const std::optional<TCharset> charset = LoadRunTable(tableContext, table, Report);
  if (!charset) return false;
  FilesRead = 1;
  History.Owner = FileNameNumber(Read.Source);
  TContactIndex contacts(History);
  TParserMessages messages;
  const TTableRows rows = ReadTableRows(table, messages, Meter, Report, [&](TRowResult& row) {
    const bool incoming = row.Event.Incoming != 0;
    Take(History, Read.Keep, contacts.Of(std::to_string(row.UID)), row.Reading, incoming,
         incoming ? kContactMessage : kOwnMessage, PlainFromXMLText(std::move(row.Event.Text)));
  });
  // Rows read from a table that changed under the export would be written as if whole.
  if (rows.ReadFailed) return false;
  ReportUnconvertedRows(Report, rows);
  // The owner's contact list names the contacts when it is where ICQ keeps it.
  const std::string list = FindContactList(Read.Source, History.Owner);
  if (!list.empty()) {
    TUsers users;
    if (ReadContactList(users, list, Report, *charset)) {
      std::unordered_map<std::string, std::string> names;
      for (std::size_t i = 0; i < users.Count(); ++i)
        names.try_emplace(std::to_string(users[i].Id()), users[i].Name());
      for (TExportContact& contact : History.Contacts)
        if (const auto it = names.find(contact.Number); it != names.end())
          contact.Name = it->second;
    }
  }
  NameSenders(History);
  return true;
}

// Reads a month file as the XML merge reads its sources: a file that is no history file is
// left out with one warning instead of one per tag.
bool ReadMonthFile(const std::string& FileName, TCharset Charset, TSection& Section,
                   TRunReport& Report) {
  TRunMessageHold hold(Report);
  if (ReadSectionXML(FileName, Section, Charset, Report) || Section.HasRoot) return true;
  hold.Discard();
  Report.Add(TRunText::rtNotReadAsHistory, {FileName});
  return false;
}

void ReadXmlTree(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
                 TRunReport& Report, TExportHistory& History, std::uint32_t& FilesRead) {
  History.TimesUtc = true;
  // A tree the table conversion wrote is named by its owner's number.
  std::string folder = Read.Source;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::string last = folder.substr(folder.rfind('/') + 1);
  if (AllDigits(last)) History.Owner = last;
  TFileNames names;
  const std::array<std::string, 1> extensions{"xml"};
  ListFolderFiles(names, Read.Source,
                  {.Sorted = true, .Recursive = true, .Extensions = extensions});
  TContactIndex contacts(History);
  Meter.Begin(rpReadingHistoryFiles, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!Meter.Next(i)) return;
    const std::string& name = names[i];
    if (!Read.SkipFolder.empty() && name.starts_with(Read.SkipFolder)) continue;
    const std::string path = Read.Source + name;
    if (!IsSectionFileName(name)) {
      Report.Add(TRunText::rtNotNamedAsMonthFile, {path});
      continue;
    }
    TSection section;
    section.FileName = name;
    if (!ReadMonthFile(path, Context.Charset, section, Report)) continue;
    ++FilesRead;
    const std::string base = name.substr(name.rfind('/') + 1);
    TExportContact& contact = contacts.Of(base.substr(0, base.find('-')));
    for (TEvent& event : section.Events.Release()) {
      const bool incoming = event.Incoming != 0;
      Take(History, Read.Keep, contact, event.Time, incoming,
           incoming ? kContactMessage : kOwnMessage, PlainFromXMLText(std::move(event.Text)));
    }
  }
  Meter.End();
  NameSenders(History);
}

// Reads one contact at a time: only the store of the texts grows with the folder.
void ReadQipFolder(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
                   TRunReport& Report, TExportHistory& History, std::uint32_t& FilesRead) {
  ForEachSourceQIPContact(
      Read.Source, Report, Context.Charset, &Meter, Read.SkipFolder, [&](TUser& user) {
        History.Contacts.emplace_back();
        TExportContact& contact = History.Contacts.back();
        if (user.FileName.empty()) {
          contact.Number = std::to_string(user.Id());
        } else {
          const std::string base = user.FileName.substr(user.FileName.rfind('/') + 1);
          contact.Key = SafeFileKey(RemoveFileExt(base));
        }
        // Every message keeps the name its header gave (an empty header name stays empty); the
        // names of a contact are few, and the last one of each direction is tried first.
        std::unordered_map<std::string, std::uint32_t> senders;
        std::array<std::uint32_t, 2> lastSender{UINT32_MAX, UINT32_MAX};
        contact.Messages.reserve(user.Count());
        for (std::size_t i = 0; i < user.Count(); ++i) {
          const TUserEventView event = user.Event(i);
          // The contact's name is the one its first message of its own is headed with.
          if (event.Incoming && event.NameRead && contact.Name.empty()) contact.Name = event.Name;
          std::uint32_t& last = lastSender[event.Incoming ? 1 : 0];
          if (last >= contact.Senders.size() || contact.Senders[last] != event.Name) {
            const auto [it, added] = senders.try_emplace(
                std::string(event.Name), static_cast<std::uint32_t>(contact.Senders.size()));
            if (added) contact.Senders.emplace_back(event.Name);
            last = it->second;
          }
          Take(History, Read.Keep, contact, QIPWholeSecond(event.Time) - kQipEpochSeconds,
               event.Incoming, last, event.Text);
        }
        if (contact.Name.empty() && !user.FileName.empty())
          contact.Name = RemoveFileExt(user.FileName.substr(user.FileName.rfind('/') + 1));
        ++FilesRead;
      });
}

}  // namespace

TExportSourceKind RecogniseExportSource(const std::string& Path) {
  if (!Path.empty() && Path.back() != '/') {
    if (!FileExists(Path)) return ekNone;
    const TTableFileCheck check = CheckTableFile(Path);
    // A file that cannot be read is taken for the table it is meant to be: its load says why.
    return check.Kind == tkNotATable ? ekNone : ekTable;
  }
  if (!FolderExists(Path)) return ekNone;
  TFileNames names;
  const std::array<std::string, 1> xml{"xml"};
  ListFolderFiles(names, Path, {.Recursive = true, .Extensions = xml});
  if (std::any_of(names.begin(), names.end(),
                  [](const std::string& n) { return IsSectionFileName(n); }))
    return ekXmlTree;
  names.clear();
  const std::array<std::string, 1> txt{"txt"};
  ListFolderFiles(names, Path, {.Recursive = true, .Extensions = txt});
  return names.empty() ? ekNone : ekQipFolder;
}

bool ReadExportSource(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
                      TRunReport& Report, TExportHistory& History, std::uint32_t& FilesRead) {
  History.Kind = Read.Kind;
  FilesRead = 0;
  switch (Read.Kind) {
    case ekTable:
      if (!ReadTable(Context, Read, Meter, Report, History, FilesRead)) return false;
      break;
    case ekXmlTree:
      ReadXmlTree(Context, Read, Meter, Report, History, FilesRead);
      break;
    case ekQipFolder:
      ReadQipFolder(Context, Read, Meter, Report, History, FilesRead);
      break;
    case ekNone:
      return false;
  }
  OrderExportHistory(History);
  return true;
}

}  // namespace parlovex
