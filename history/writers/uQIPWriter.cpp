// The QIP text writer: QIP text of one contact, its file, and the files of the registry.
#include "history/writers/uQIPWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uPlacementBatch.h"
#include "framework/core/uTextAhead.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/writers/uWrittenFile.h"

namespace parlovex {

namespace {

// Room for the QIP text of user: its texts and, per message, a separator line and a header.
std::size_t QIPTextSize(const TUser& user, std::size_t longestName) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < user.Count(); ++i) size += user.Event(i).Text.size();
  return size + user.Count() * (kQIPIncomingSeparator.size() + longestName + 32);
}

// Appends the message blocks of user from index on to out, up to the block that makes out reach
// limit; returns the index behind the last block appended.
std::size_t AppendQIPBlocks(std::string& out, const TUser& user, std::size_t index,
                            std::string_view incomingName, std::string_view ownName,
                            std::size_t limit) {
  for (; index < user.Count() && out.size() < limit; ++index) {
    const TUserEventView event = user.Event(index);
    out += event.Incoming ? kQIPIncomingSeparator : kQIPOutgoingSeparator;
    out += "\r\n";
    const std::string_view name = user.HeaderName(event, incomingName, ownName);
    if (!name.empty()) {
      out += name;
      out += ' ';
    }
    out += '(';
    AppendQIPTimeText(out, event.Time);
    out += ' ';
    AppendQIPDateText(out, event.Time);
    out += ")\r\n";
    out += event.Text;
    out += "\r\n\r\n";
  }
  return index;
}

// The bytes of the QIP file of user as they go to disk, byte-order mark included (markSize
// receives its length): the same bytes WriteTextFile makes of QIPText, built without holding the
// text twice. ANSI text is converted in pieces of whole message blocks, which the code pages
// convert alike (they map character by character, and each block ends with ASCII).
std::string QIPFileBytes(const TUser& user, std::string_view ownName, TQIPEncoding encoding,
                         TCharset charset, std::size_t& markSize) {
  constexpr std::size_t kPiece = 64 * 1024;
  const std::string incomingName = user.IncomingName();
  const std::size_t longestName = std::max(incomingName.size(), ownName.size());
  std::string out;
  if (encoding == TQIPEncoding::Utf8) {
    const std::string_view mark = FileCharsetMarks[fcUTF8];
    markSize = mark.size();
    out.reserve(mark.size() + QIPTextSize(user, longestName));
    out += mark;
    AppendQIPBlocks(out, user, 0, incomingName, ownName, SIZE_MAX);
    if (!IsValidUTF8(std::string_view(out).substr(markSize)))
      out.replace(markSize, std::string::npos, TextToUTF8(std::string_view(out).substr(markSize)));
    return out;
  }
  markSize = 0;
  out.reserve(QIPTextSize(user, longestName));
  std::string piece;
  for (std::size_t index = 0; index < user.Count();) {
    piece.clear();
    index = AppendQIPBlocks(piece, user, index, incomingName, ownName, kPiece);
    out += Utf8ToAnsi(piece, charset);
  }
  return out;
}

// The file charset whose byte-order mark QIPFileBytes puts before the text in encoding.
TFileCharset QIPFileCharset(TQIPEncoding encoding) {
  return encoding == TQIPEncoding::Utf8 ? fcUTF8 : fcAnsi;
}

}  // namespace

std::string QIPText(const TUser& user, std::string_view ownName) {
  if (user.Count() == 0) return {};
  const std::string incomingName = user.IncomingName();
  std::string out;
  out.reserve(QIPTextSize(user, std::max(incomingName.size(), ownName.size())));
  AppendQIPBlocks(out, user, 0, incomingName, ownName, SIZE_MAX);
  return out;
}

bool ToQIP(const TUser& user, std::string_view fileName, std::string_view ownName,
           TQIPEncoding encoding, TCharset charset) {
  if (user.Count() == 0) return false;
  std::size_t markSize = 0;
  const std::string bytes = QIPFileBytes(user, ownName, encoding, charset, markSize);
  return WriteTextFileBytes(fileName, bytes, QIPFileCharset(encoding));
}

namespace {

// Reports what the file plan of User says before its file is written: the characters the code
// page could not hold, why the file becomes UTF-8, the messages repaired.
void ReportQIPFilePlan(const TUser& User, const std::string& FileName, TRunReport& Report) {
  const TQIPFilePlan& plan = User.FilePlan;
  const std::string charset(CharsetName(plan.Charset));
  if (plan.LostCharacters > 0) {
    Report.Add(TRunText::rtCharactersLost,
               {Int64ToText(plan.LostCharacters, 0, nkLocale),
                Int64ToText(plan.LostMessages, 0, nkLocale), FileName, charset});
  }
  switch (plan.Utf8Reason) {
    case TUtf8Reason::urSource:
      Report.Add(TRunText::rtQIPUtf8Source, {FileName});
      break;
    case TUtf8Reason::urCharacters:
      Report.Add(TRunText::rtQIPUtf8Characters,
                 {FileName, Int64ToText(plan.UnfitCharacters, 0, nkLocale),
                  Int64ToText(plan.UnfitMessages, 0, nkLocale), charset});
      break;
    case TUtf8Reason::urReadsAsUtf8:
      Report.Add(TRunText::rtQIPUtf8ReadsAsUtf8, {FileName, charset});
      break;
    case TUtf8Reason::urNone:
      break;
  }
  if (plan.Repaired > 0) {
    Report.Add(TRunText::rtQIPRepaired, {Int64ToText(plan.Repaired, 0, nkLocale), FileName});
  }
}

}  // namespace

bool WriteQIPTarget(const TUser& User, const std::string& FileName, std::string_view OwnName,
                    TRunReport& Report) {
  ReportQIPFilePlan(User, FileName, Report);
  return ToQIP(User, FileName, OwnName, User.FilePlan.Encoding, User.FilePlan.Charset);
}

TWriteTally WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TRunReport& Report,
                          const TWritePlanSink* Preview,
                          const std::vector<std::uint32_t>& AddedByUser, TRunMeter* Meter,
                          TBlockedFolders* Blocked) {
  TWriteTally tally;
  TBlockedFolders own(TargetDirTXT, Report);
  TBlockedFolders& blocked = Blocked ? *Blocked : own;
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpWritingFiles, Users.Count());
  // Replaced files reach the disk together, with one sync for many (also after a stop: what was
  // written is placed).
  TPlacementBatch batch;
  const TPlacementBatchScope batchScope(&batch);
  // The texts of the contacts with events are built ahead on a second thread (the file's bytes,
  // or for a preview the text to compare) while this thread reads and writes the files. The
  // builder only reads the contacts, which stay as they are while they are written. A contact's
  // file may be large: one ahead is enough to keep both threads busy.
  std::vector<std::size_t> withEvents;
  for (std::size_t index = 0; index < Users.Count(); ++index)
    if (Users[index].Count() > 0) withEvents.push_back(index);
  const auto build = [&Users, Preview](std::size_t index) {
    const TUser& user = Users[index];
    if (Preview) return QIPText(user, Users.UserName);
    const TQIPFilePlan& plan = user.FilePlan;
    std::size_t markSize = 0;
    std::string bytes = QIPFileBytes(user, Users.UserName, plan.Encoding, plan.Charset, markSize);
    if (markSize != FileCharsetMarks[QIPFileCharset(plan.Encoding)].size())
      throw std::logic_error("QIP file bytes with an unexpected byte-order mark");
    return bytes;
  };
  TTextAhead texts(std::move(withEvents), build, {.Texts = 2, .Bytes = std::size_t{1} << 20});
  std::size_t i = 0;
  for (; i < Users.Count(); ++i) {
    if (!meter.Next(i)) break;
    TUser& user = Users[i];
    if (user.Count() == 0) continue;
    const std::string fileName = QIPFileName(TargetDirTXT, user);
    if (!WriteStaysInTarget(fileName)) {
      ++tally.Failed;
      continue;
    }
    const bool existed = FileExists(fileName);
    if (Preview) {
      // The same text the write would produce, compared with what the file holds.
      const std::string text = texts.Take(i);
      const TQIPFilePlan& plan = user.FilePlan;
      if (TextFileHolds(fileName, text, plan.Encoding == TQIPEncoding::Utf8 ? fcUTF8 : fcAnsi,
                        plan.Charset))
        continue;
      TPlannedWrite planned;
      planned.Kind = existed ? TWriteKind::wkUpdate : TWriteKind::wkCreate;
      planned.FileName = fileName.substr(TargetDirTXT.size());
      planned.Added = i < AddedByUser.size() ? AddedByUser[i] : 0;
      planned.Repaired = plan.Repaired;
      (*Preview)(planned);
      continue;
    }
    if (blocked.Blocks(fileName)) {
      ++tally.Failed;
      continue;
    }
    // A target that did not read as QIP history is kept before it is replaced; when that
    // fails it stays as it is.
    if (user.TargetReadFailed && existed) {
      const std::string backup = BackupFile(fileName);
      if (backup.empty()) {
        ++tally.Failed;
        continue;
      }
      Report.Add(TRunText::rtReplacingUnreadable, {fileName, backup});
    }
    const std::optional<TFileIdentity> before = FileIdentityOf(fileName);
    const std::size_t pending = batch.Size();
    ReportQIPFilePlan(user, fileName, Report);
    if (WriteTextFileBytes(fileName, texts.Take(i), QIPFileCharset(user.FilePlan.Encoding))) {
      if (batch.Size() > pending) {
        // A replacement counts once it is placed.
        const std::uint32_t added = i < AddedByUser.size() ? AddedByUser[i] : 0;
        batch.OnLastPlaced([&tally, added](bool placed) {
          if (!placed) {
            ++tally.Failed;
            return;
          }
          ++tally.Written;
          tally.Added += added;
        });
        if (batch.Full()) batch.Place();
        continue;
      }
      // A file that was not there before is the new one: no second look needed.
      if (before && !FileWasRewritten(before, fileName)) {
        ++tally.Unchanged;
        continue;
      }
      ++tally.Written;
      if (!before) ++tally.Created;
      if (i < AddedByUser.size()) tally.Added += AddedByUser[i];
    } else {
      ++tally.Failed;
    }
  }
  // No more texts are built while the batch is placed (after a stop, too).
  texts.Stop();
  batch.Place();
  meter.End();
  if (Preview) return tally;
  own.Report();
  const auto count = static_cast<std::int64_t>(i);
  Report.Add(TRunText::rtWritingTxtFiles, {Int64ToText(count, 0, nkLocale), TargetDirTXT});
  return tally;
}

}  // namespace parlovex
