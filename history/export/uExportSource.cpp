// Reading the three history formats for the export through the readers the runs use.
#include "history/export/uExportSource.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>

#include "framework/core/uEscape.h"
#include "framework/core/uFiles.h"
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

// Adds the message unless the filter leaves it out.
void Take(TExportHistory& History, const TExportFilter& Keep, TExportContact& Contact,
          TExportMessage&& Message) {
  if (Keep && !Keep(Message.Time)) {
    ++History.LeftOut;
    ++Contact.LeftOut;
    return;
  }
  Contact.Messages.push_back(std::move(Message));
}

// The senders follow the names the source gives: the contact's name or number, the owner's
// number or kOwnSender.
void NameSenders(TExportHistory& History, const std::vector<bool>& Named) {
  const std::string own = History.Owner.empty() ? std::string(kOwnSender) : History.Owner;
  for (std::size_t c = 0; c < History.Contacts.size(); ++c) {
    if (c < Named.size() && Named[c]) continue;
    TExportContact& contact = History.Contacts[c];
    const std::string& incoming = contact.Name.empty() ? contact.Number : contact.Name;
    for (TExportMessage& message : contact.Messages)
      message.Sender = message.Incoming ? incoming : own;
  }
}

bool ReadTable(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
               TExportHistory& History, std::uint32_t& FilesRead) {
  TRunContext tableContext = Context;
  tableContext.Paths.DBFSource = Read.Source;
  TDBF table;
  const std::optional<TCharset> charset = LoadRunTable(tableContext, table);
  if (!charset) return false;
  FilesRead = 1;
  History.Owner = FileNameNumber(Read.Source);
  TContactIndex contacts(History);
  TParserMessages messages;
  const TTableRows rows = ReadTableRows(table, messages, Meter, [&](TRowResult& row) {
    TExportMessage message;
    message.Time = row.Reading;
    message.Incoming = row.Event.Incoming != 0;
    message.Text = PlainFromXMLText(std::move(row.Event.Text));
    Take(History, Read.Keep, contacts.Of(std::to_string(row.UID)), std::move(message));
  });
  // Rows read from a table that changed under the export would be written as if whole.
  if (rows.ReadFailed) return false;
  ReportUnconvertedRows(rows);
  // The owner's contact list names the contacts when it is where ICQ keeps it.
  const std::string list = FindContactList(Read.Source, History.Owner);
  if (!list.empty()) {
    TUsers users;
    if (ReadContactList(users, list, *charset)) {
      std::unordered_map<std::string, std::string> names;
      for (std::size_t i = 0; i < users.Count(); ++i)
        names.try_emplace(std::to_string(users[i].Id()), users[i].Name());
      for (TExportContact& contact : History.Contacts)
        if (const auto it = names.find(contact.Number); it != names.end())
          contact.Name = it->second;
    }
  }
  NameSenders(History, {});
  return true;
}

// Reads a month file as the XML merge reads its sources: a file that is no history file is
// left out with one warning instead of one per tag.
bool ReadMonthFile(const std::string& FileName, TCharset Charset, TSection& Section) {
  TRunMessageHold hold;
  if (ReadSectionXML(FileName, Section, Charset) || Section.HasRoot) return true;
  hold.Discard();
  AddRunMessage(kMsgNotReadAsHistory, {FileName}, mlWarning);
  return false;
}

void ReadXmlTree(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
                 TExportHistory& History, std::uint32_t& FilesRead) {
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
      AddRunMessage(kMsgNotNamedAsMonthFile, {path}, mlWarning);
      continue;
    }
    TSection section;
    section.FileName = name;
    if (!ReadMonthFile(path, Context.Charset, section)) continue;
    ++FilesRead;
    const std::string base = name.substr(name.rfind('/') + 1);
    TExportContact& contact = contacts.Of(base.substr(0, base.find('-')));
    for (TEvent& event : section.Events.Release()) {
      TExportMessage message;
      message.Time = event.Time;
      message.Incoming = event.Incoming != 0;
      message.Text = PlainFromXMLText(std::move(event.Text));
      Take(History, Read.Keep, contact, std::move(message));
    }
  }
  Meter.End();
  NameSenders(History, {});
}

void ReadQipFolder(const TRunContext& Context, const TExportRead& Read, TRunMeter& Meter,
                   TExportHistory& History, std::uint32_t& FilesRead) {
  TUsers users;
  ReadSourceQIPFiles(users, Read.Source, Context.Charset, &Meter, Read.SkipFolder);
  if (Meter.Stopped()) return;
  std::vector<bool> named;
  for (std::size_t u = 0; u < users.Count(); ++u) {
    const TUser& user = users[u];
    History.Contacts.emplace_back();
    TExportContact& contact = History.Contacts.back();
    if (user.FileName.empty()) {
      contact.Number = std::to_string(user.Id());
    } else {
      const std::string base = user.FileName.substr(user.FileName.rfind('/') + 1);
      contact.Key = SafeFileKey(RemoveFileExt(base));
    }
    contact.Messages.reserve(user.Count());
    for (std::size_t i = 0; i < user.Count(); ++i) {
      const TUserEvent& event = user.Event(i);
      // The contact's name is the one its first message of its own is headed with.
      if (event.Incoming && event.NameRead && contact.Name.empty()) contact.Name = event.Name;
      TExportMessage message;
      message.Time = QIPWholeSecond(event.Time) - kQipEpochSeconds;
      message.Incoming = event.Incoming;
      message.Sender = event.Name;
      message.Text = event.Text;
      Take(History, Read.Keep, contact, std::move(message));
    }
    if (contact.Name.empty() && !user.FileName.empty())
      contact.Name = RemoveFileExt(user.FileName.substr(user.FileName.rfind('/') + 1));
    ++FilesRead;
  }
  // Every message of a QIP file has the name its header gave; one without (an empty header
  // name) keeps that.
  named.assign(History.Contacts.size(), true);
  NameSenders(History, named);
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
                      TExportHistory& History, std::uint32_t& FilesRead) {
  History.Kind = Read.Kind;
  FilesRead = 0;
  switch (Read.Kind) {
    case ekTable:
      if (!ReadTable(Context, Read, Meter, History, FilesRead)) return false;
      break;
    case ekXmlTree:
      ReadXmlTree(Context, Read, Meter, History, FilesRead);
      break;
    case ekQipFolder:
      ReadQipFolder(Context, Read, Meter, History, FilesRead);
      break;
    case ekNone:
      return false;
  }
  OrderExportHistory(History);
  return true;
}

}  // namespace parlovex
