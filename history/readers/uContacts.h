// Reading of the contact list into the contact registry, and where a table's contact list is.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "history/models/uRunMessage.h"
#include "history/models/uUsers.h"

namespace parlovex {

// Fills the registry from a contact list (TAB, comma or semicolon separated; field 1 the number,
// field 2 the name; an empty number field names contact 0). Nothing happens for an empty
// FileName. A number field that is not a whole number of 0..2^63-1 (ReadStrictNumber) is an
// error naming the file and its line, and then no contact of the list is used. A file without a
// byte-order mark is UTF-8 when its bytes are, else in Charset. True when the list was used.
bool ReadContactList(TUsers& Users, const std::string& FileName, TRunReport& Report,
                     TCharset Charset = kDefaultCharset);

// The folder "Contact List/" two levels above the table's folder.
std::string ContactListFolder(std::string_view DBFSource);
// The newest entry matching OwnerNumber + "*.*" in ContactListFolder(DBFSource); Current when
// nothing is found (the listing reports its failure).
std::string FindDefaultContactList(std::string_view DBFSource, std::string_view OwnerNumber,
                                   std::string_view Current);
// The same without a report: empty when the folder is missing or holds no match.
std::string FindContactList(std::string_view DBFSource, std::string_view OwnerNumber);

}  // namespace parlovex
