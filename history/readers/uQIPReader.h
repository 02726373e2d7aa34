// The QIP text reader: a contact's QIP history file parsed into its messages, and a folder of
// such files read into the contact registry.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunProgress.h"
#include "history/models/uUser.h"
#include "history/models/uUsers.h"

namespace parlovex {

// Reads a QIP text file and adds each message to user with AddEvent. The charset follows the
// file's byte-order mark; without one the file is UTF-8 when its bytes are (DetectTextEncoding),
// else in charset. encoding, when given, receives Utf8 for a file with a Unicode mark or found to
// be UTF-8, else Ansi. False when the file did not open (the file layer has reported it).
// A separator line starts a message only when the next line is a valid header ("Name (hh:mm:ss
// d/mm/yyyy)", also without seconds or with an AM/PM marker); otherwise both lines are text of
// the message they are in (a quoted chat log), so no message is made from a broken header.
// readAsHistory (optional) receives false when the file is not clean QIP history: it has text
// in front of its first message, it is cut off inside a message block (reported as warnings),
// or it holds no message at all while not being empty; rewriting such a file would lose
// something. The lines of a block cut off before its header was complete make no message and
// join no text.
bool FromQIP(TUser& user, std::string_view fileName, TRunReport& report,
             TCharset charset = kDefaultCharset, TQIPEncoding* encoding = nullptr,
             bool* readAsHistory = nullptr);

// Reads every "*.TXT" entry of SourceDirTXT (sub-folders too, but not the entries below
// SkipFolder, a folder relative to SourceDirTXT ending with "/") into the contact of its file
// name: the number a name less its extension plainly is ("555.txt"), else the contact of that
// file name (TUsers::FindOrAddFile), whose file keeps the name. A name that is no valid UTF-8 or
// holds a control character is not read (a Warning names it). The contacts with a UTF-8 source
// file are marked (TUser::SourceUtf8); ANSI files are read in Charset. Meter (optional) goes
// through the files as the phase "Reading history files" and may stop the reading between two
// files.
void ReadSourceQIPFiles(TUsers& Users, const std::string& SourceDirTXT, TRunReport& Report,
                        TCharset Charset = kDefaultCharset, TRunMeter* Meter = nullptr,
                        const std::string& SkipFolder = {});

// Reads the same files as ReadSourceQIPFiles (with its warnings, the same phase on Meter) one
// contact at a time: every file of a contact is read into a fresh TUser when the listing reaches
// the contact's first file, the contact is handed to Each, and it is gone once Each returns. The
// contacts come in the order ReadSourceQIPFiles adds them, so memory holds one contact's history
// instead of all of them.
void ForEachSourceQIPContact(const std::string& SourceDirTXT, TRunReport& Report, TCharset Charset,
                             TRunMeter* Meter, const std::string& SkipFolder,
                             const std::function<void(TUser& Contact)>& Each);

}  // namespace parlovex
