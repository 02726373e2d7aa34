// Reading of the contact list and of QIP folders into the contact registry.
#include "history/readers/uContacts.h"

#include <charconv>
#include <optional>
#include <utility>

#include "framework/core/uCSVFile.h"
#include "framework/core/uCharset.h"
#include "framework/core/uEscape.h"
#include "framework/core/uFiles.h"
#include "framework/core/uFolder.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uStrictNumber.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/models/uUser.h"

namespace parlovex {

bool ReadContactList(TUsers& Users, const std::string& FileName, TCharset Charset) {
  if (FileName.empty()) return false;
  AddRunMessage(kMsgReadingContactList, {FileName}, mlInformation);
  TCSVFile csv(4);
  if (!csv.Open(FileName, Charset)) return false;
  constexpr TNumberField kContactNumber{0, INT64_MAX, false};
  // The whole list is read first: a list with a line that is no contact is not used at all, as
  // it is most likely another file, whose lines would name contacts wrongly.
  std::vector<std::pair<std::int64_t, std::string>> contacts;
  while (!csv.Eof()) {
    std::vector<std::string> fields = csv.ReadLine();
    fields.resize(4);
    std::int64_t id = 0;
    // An empty number field names contact 0.
    if (fields[1].find_first_not_of(" \t") != std::string::npos) {
      const std::optional<std::int64_t> number = ReadStrictNumber(fields[1], kContactNumber);
      if (!number) {
        AddRunMessage(kMsgContactListBadNumber,
                      {FileName, std::to_string(csv.FileLine()), "0",
                       std::to_string(kContactNumber.Max), ShownNumberText(fields[1])},
                      mlError);
        csv.Close();
        return false;
      }
      id = *number;
    }
    contacts.emplace_back(id, std::move(fields[2]));
  }
  csv.Close();
  for (auto& [id, name] : contacts) Users.Append(id, std::move(name));
  return true;
}

std::string ContactListFolder(std::string_view DBFSource) {
  const std::string folder(DBFSource.substr(0, DBFSource.rfind('/') + 1));
  return ParentFolder(ParentFolder(folder)) + "Contact List/";
}

std::string FindContactList(std::string_view DBFSource, std::string_view OwnerNumber) {
  const std::string folder = ContactListFolder(DBFSource);
  if (!FolderExists(folder)) return {};
  TFolder listing;
  listing.Path = folder;
  listing.Mask = std::string(OwnerNumber) + "*.*";
  listing.SortBy = fsDateTime;
  listing.SortOrder = soDescending;
  listing.ReportNoMatch = false;
  listing.Read();
  return listing.FirstFileName();
}

std::string FindDefaultContactList(std::string_view DBFSource, std::string_view OwnerNumber,
                                   std::string_view Current) {
  TFolder listing;
  listing.Path = ContactListFolder(DBFSource);
  listing.Mask = std::string(OwnerNumber) + "*.*";
  listing.SortBy = fsDateTime;
  listing.SortOrder = soDescending;
  listing.Read();
  if (listing.Count() == 0) return std::string(Current);
  return listing.FirstFileName();
}

namespace {

// The contact a QIP file's name (less its extension) stands for: the number written plainly
// ("555"; not "0555", "+555" or one beyond 64 bits); nothing for any other name.
std::optional<std::int64_t> FileNameContact(std::string_view Name) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(Name.data(), Name.data() + Name.size(), value);
  if (ec != std::errc() || end != Name.data() + Name.size() || std::to_string(value) != Name)
    return std::nullopt;
  return value;
}

// A file name that may be written as it is: valid UTF-8 without control characters.
bool IsPlainFileName(std::string_view Name) {
  if (!IsValidUTF8(Name)) return false;
  for (const char c : Name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// A name for a message: bytes that are no UTF-8 become "\x" and two hexadecimal digits, control
// characters are escaped as well.
std::string ShownName(std::string_view Name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < Name.size();) {
    const auto lead = static_cast<unsigned char>(Name[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length <= Name.size() && IsValidUTF8(Name.substr(i, length))) {
      shown += Name.substr(i, length);
      i += length;
    } else {
      shown += "\\x";
      shown += kHex[lead >> 4];
      shown += kHex[lead & 0xF];
      ++i;
    }
  }
  return EscapeControlCharacters(shown);
}

}  // namespace

void ReadSourceQIPFiles(TUsers& Users, const std::string& SourceDirTXT, TCharset Charset,
                        TRunMeter* Meter, const std::string& SkipFolder) {
  // The names are collected first, so that the progress knows their number.
  std::vector<std::string> names;
  TFolder listing;
  listing.Path = SourceDirTXT;
  listing.Mask = "*.TXT";
  listing.SortBy = fsFileName;
  listing.OnAddFile = [&names, &SkipFolder](const std::string& FileName) {
    if (SkipFolder.empty() || !FileName.starts_with(SkipFolder)) names.push_back(FileName);
  };
  listing.Read();
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpReadingHistoryFiles, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!meter.Next(i)) return;
    const std::string& fileName = names[i];
    // The file-name part; a folder entry ("x.txt/") has an empty one (its reading reports it).
    const std::string baseName = fileName.substr(fileName.rfind('/') + 1);
    if (!baseName.empty() && !IsPlainFileName(baseName)) {
      AddRunMessage(kMsgQIPNameNotMerged, {ShownName(SourceDirTXT + fileName)}, mlWarning);
      continue;
    }
    // A file is merged only into the file of its own contact: one named by a number into that
    // number's file, any other into the file of its own name.
    const std::optional<std::int64_t> contact = FileNameContact(RemoveFileExt(baseName));
    TUser& user = contact || baseName.empty() ? Users.FindOrAddUser(contact.value_or(0))
                                              : Users.FindOrAddFile(baseName);
    TQIPEncoding encoding = TQIPEncoding::Ansi;
    if (user.FromQIP(SourceDirTXT + fileName, Charset, &encoding) && encoding == TQIPEncoding::Utf8)
      user.SourceUtf8 = true;
  }
  meter.End();
}

void ReadTargetQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TQIPCounters& Counters,
                        const TQIPTextOptions& Options, TRunMeter* Meter) {
  Counters.AddedByUser.assign(Users.Count(), 0);
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpMerging, Users.Count());
  for (std::size_t i = 0; i < Users.Count(); ++i) {
    if (!meter.Next(i)) return;
    TUser& user = Users[i];
    // A contact without messages gets no file.
    if (user.Count() == 0) continue;
    // A file leading out of the target is neither merged nor written.
    const std::string fileName = QIPFileName(TargetDirTXT, user);
    if (!WriteStaysInTarget(fileName)) continue;
    const TQIPTargetCounts counts = MergeQIPTarget(user, fileName, Users.UserName, Options);
    if (counts.Read) ++Counters.ReadFileCount;
    Counters.AddedCount += counts.Added;
    Counters.AddedByUser[i] = counts.Added;
    Counters.DuplicateCount += counts.Duplicates;
    Counters.RepairedCount += counts.Repaired;
  }
  meter.End();
}

void ForEachSourceQIPContact(const std::string& SourceDirTXT, TCharset Charset, TRunMeter* Meter,
                             const std::string& SkipFolder,
                             const std::function<void(TUser& Contact)>& Each) {
  std::vector<std::string> names;
  TFolder listing;
  listing.Path = SourceDirTXT;
  listing.Mask = "*.TXT";
  listing.SortBy = fsFileName;
  listing.OnAddFile = [&names, &SkipFolder](const std::string& FileName) {
    if (SkipFolder.empty() || !FileName.starts_with(SkipFolder)) names.push_back(FileName);
  };
  listing.Read();
  // The contact each file is read into, as ReadSourceQIPFiles finds it: the number its name
  // plainly is (a folder entry: contact 0), else its file name; none for a name not read.
  struct TContactFiles {
    std::optional<std::int64_t> Number;
    std::string FileName;
    std::vector<std::size_t> Files;
    bool Read = false;
  };
  std::vector<TContactFiles> contacts;
  std::vector<std::optional<std::size_t>> contactOf(names.size());
  // Numbers as "#" + number, file names as "/" + name: no file name holds a "/".
  std::unordered_map<std::string, std::size_t> byKey;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string baseName = names[i].substr(names[i].rfind('/') + 1);
    if (!baseName.empty() && !IsPlainFileName(baseName)) continue;
    std::optional<std::int64_t> number = FileNameContact(RemoveFileExt(baseName));
    if (baseName.empty()) number = 0;
    std::string key = number ? "#" : "/";
    key += number ? std::to_string(*number) : baseName;
    const auto [it, added] = byKey.try_emplace(std::move(key), contacts.size());
    if (added) contacts.push_back({number, number ? std::string() : baseName, {}, false});
    contacts[it->second].Files.push_back(i);
    contactOf[i] = it->second;
  }
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpReadingHistoryFiles, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!meter.Next(i)) return;
    if (!contactOf[i]) {
      AddRunMessage(kMsgQIPNameNotMerged, {ShownName(SourceDirTXT + names[i])}, mlWarning);
      continue;
    }
    TContactFiles& files = contacts[*contactOf[i]];
    if (files.Read) continue;
    files.Read = true;
    TUser contact(files.Number.value_or(0), std::string());
    contact.FileName = files.FileName;
    for (const std::size_t file : files.Files) {
      TQIPEncoding encoding = TQIPEncoding::Ansi;
      if (contact.FromQIP(SourceDirTXT + names[file], Charset, &encoding) &&
          encoding == TQIPEncoding::Utf8)
        contact.SourceUtf8 = true;
    }
    Each(contact);
  }
  meter.End();
}

}  // namespace parlovex
