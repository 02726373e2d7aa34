// What a run reads besides its table and its history files: where its target lies within its
// source, and the contact list that names the contacts of the QIP files.
#pragma once

#include <string>
#include <string_view>

#include "history/models/uRunMessage.h"
#include "history/runs/uRuns.h"

namespace parlovex {

// The target's place below the source ("" when it lies elsewhere), reported when there is one: a
// target inside the source would be read as source too, its files copied into themselves one
// level deeper on every run.
std::string TargetInsideSource(const std::string& Source, const std::string& Target,
                               TRunReport& Report);

// The contact list of the table-to-QIP run: Paths.ContactList, or with ContactListAuto the
// newest one of the table's owner (OwnerNumber), warned about when there is none ("").
std::string RunContactList(const TRunContext& Context, const std::string& OwnerNumber,
                           TRunReport& Report);

// The account number a path names: its last folder or file name made of digits alone (1 to 18 of
// them, as in "QIP/Users/123456789/History/"); "" when none does.
std::string AccountNumberInPath(std::string_view Path);

}  // namespace parlovex
