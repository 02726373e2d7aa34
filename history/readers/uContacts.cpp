// Reading of the contact list and of QIP folders into the contact registry.
#include "history/readers/uContacts.h"

#include <charconv>
#include <optional>
#include <utility>

#include "framework/core/uCSVFile.h"
#include "framework/core/uFiles.h"
#include "framework/core/uFolder.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uStrictNumber.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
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

// The platform's conversion of a file name to a signed 32-bit number: optional blanks and sign,
// decimal digits; 0 for anything else.
std::int32_t FileNameId(std::string_view Name) {
  std::size_t i = 0;
  while (i < Name.size() && Name[i] == ' ') ++i;
  Name.remove_prefix(i);
  if (!Name.empty() && Name.front() == '+') Name.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(Name.data(), Name.data() + Name.size(), value);
  if (ec != std::errc() || end != Name.data() + Name.size() || Name.empty()) return 0;
  return value;
}

}  // namespace

void ReadSourceQIPFiles(TUsers& Users, const std::string& SourceDirTXT, TCharset Charset,
                        TRunMeter* Meter) {
  // The names are collected first, so that the progress knows their number.
  std::vector<std::string> names;
  TFolder listing;
  listing.Path = SourceDirTXT;
  listing.Mask = "*.TXT";
  listing.SortBy = fsFileName;
  listing.OnAddFile = [&names](const std::string& FileName) { names.push_back(FileName); };
  listing.Read();
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpReadingHistoryFiles, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!meter.Next(i)) return;
    const std::string& fileName = names[i];
    // The file-name part without its extension; a folder entry ("x.txt/") has an empty one.
    const std::string name = RemoveFileExt(fileName.substr(fileName.rfind('/') + 1));
    TUser& user = Users.FindOrAddUser(FileNameId(name));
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
    const TQIPTargetCounts counts =
        MergeQIPTarget(user, QIPFileName(TargetDirTXT, user.Id()), Users.UserName, Options);
    if (counts.Read) ++Counters.ReadFileCount;
    Counters.AddedCount += counts.Added;
    Counters.AddedByUser[i] = counts.Added;
    Counters.DuplicateCount += counts.Duplicates;
    Counters.RepairedCount += counts.Repaired;
  }
  meter.End();
}

}  // namespace parlovex
