// Reading of the contact list into the contact registry, and where a table's contact list is.
#include "history/readers/uContacts.h"

#include <optional>
#include <utility>

#include "framework/core/uCSVFile.h"
#include "framework/core/uCharset.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uFolder.h"
#include "framework/core/uStrictNumber.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

bool ReadContactList(TUsers& Users, const std::string& FileName, TRunReport& Report,
                     TCharset Charset) {
  if (FileName.empty()) return false;
  Report.Add(TRunText::rtReadingContactList, {FileName});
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
        Report.Add(TRunText::rtContactListBadNumber,
                   {FileName, std::to_string(csv.FileLine()), "0",
                    std::to_string(kContactNumber.Max), ShownNumberText(fields[1])});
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

}  // namespace parlovex
