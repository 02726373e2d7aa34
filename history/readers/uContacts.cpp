// Reading of the contact list and of QIP folders into the contact registry.
#include "history/readers/uContacts.h"

#include <charconv>
#include <limits>
#include <utility>

#include "framework/core/uCSVFile.h"
#include "framework/core/uFiles.h"
#include "framework/core/uFolder.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uOutputFormat.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uUser.h"

namespace parlovex {

void ReadContactList(TUsers& Users, const std::string& FileName, TCharset Charset) {
  if (FileName.empty()) return;
  AddRunMessage(kMsgReadingContactList, {FileName}, mlInformation);
  TCSVFile csv(4);
  if (!csv.Open(FileName, Charset)) return;
  while (!csv.Eof()) {
    std::vector<std::string> fields = csv.ReadLine();
    fields.resize(4);
    // No message list: a number that cannot be read ends the run with its conversion error.
    const std::int64_t id =
        TextToInt64(fields[1], false, 0, 0, std::numeric_limits<std::int64_t>::max(), 1, nullptr);
    Users.Append(id, std::move(fields[2]));
  }
  csv.Close();
}

std::string FindDefaultContactList(std::string_view DBFSource, std::string_view OwnerNumber,
                                   std::string_view Current) {
  std::string folder(DBFSource.substr(0, DBFSource.rfind('/') + 1));
  folder = ParentFolder(ParentFolder(folder)) + "Contact List/";
  TFolder listing;
  listing.Path = folder;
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
    Users.FindOrAddUser(FileNameId(name)).FromQIP(SourceDirTXT + fileName, Charset);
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
  }
  meter.End();
}

}  // namespace parlovex
