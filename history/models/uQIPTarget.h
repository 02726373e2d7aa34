// A contact's QIP target file: merging its existing messages and writing it in the encoding it
// keeps, so that nothing the file cannot hold is lost silently and a second run adds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/uCharset.h"
#include "history/models/uUser.h"

namespace parlovex {

// How a run reads and writes QIP text.
struct TQIPTextOptions {
  TCharset Charset = kDefaultCharset;          // ANSI text without a byte-order mark
  TQIPEncoding Encoding = TQIPEncoding::Auto;  // files that are not UTF-8 already
};

// What merging one target file did.
struct TQIPTargetCounts {
  bool Read = false;             // the target file existed and was read
  std::uint32_t Added = 0;       // messages of the contact the file did not hold
  std::uint32_t Duplicates = 0;  // messages of the contact skipped as already there
  std::uint32_t Repaired = 0;    // "?" copies in the file replaced by a message's full text
};

// Merges the existing file FileName (when there is one) into User and decides how the file is
// written (User.FilePlan). A file with a Unicode byte-order mark, or UTF-8 without one, stays
// UTF-8; otherwise Options.Encoding holds. Auto writes the code page when it holds every text and
// name of the file, and UTF-8 when it does not or when the file is new and a source file of the
// contact (User.SourceUtf8) is UTF-8; FilePlan.Utf8Reason says why.
// An Ansi file can hold only what its code page can: the contact's messages are compared with the
// file's in that form (so "??????" read back from the file is the message that was written as
// it), and the characters lost in the messages added are counted. A file written with every
// character takes a message that differs from one of the file only by "?" where the code page
// cannot hold its characters as the same message, and its full text replaces that copy
// (Repaired). ANSI bytes that would read back as UTF-8 make the file UTF-8 instead. OwnName heads
// the user's own messages.
TQIPTargetCounts MergeQIPTarget(TUser& User, const std::string& FileName, std::string_view OwnName,
                                const TQIPTextOptions& Options);

// Writes User to FileName as User.FilePlan says (nothing without events; an unchanged file stays
// untouched), reporting first, once, the characters the code page could not hold, why the file
// became UTF-8 and the messages repaired. True when the file holds the text afterwards.
bool WriteQIPTarget(const TUser& User, const std::string& FileName, std::string_view OwnName);

}  // namespace parlovex
