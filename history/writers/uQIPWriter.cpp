// The QIP text writer: QIP text of one contact, its file, and the files of the registry.
#include "history/writers/uQIPWriter.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "framework/core/uFile.h"
#include "framework/core/uFiles.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uPlacementBatch.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/models/uTargetBounds.h"
#include "history/writers/uWrittenFile.h"

namespace parlovex {

std::string QIPText(const TUser& user, std::string_view ownName) {
  const std::size_t count = user.Count();
  if (count == 0) return {};
  const std::string incomingName = user.IncomingName();
  std::size_t size = 0;
  for (std::size_t i = 0; i < count; ++i) size += user.Event(i).Text.size();
  size +=
      count * (kQIPIncomingSeparator.size() + std::max(incomingName.size(), ownName.size()) + 32);
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < count; ++i) {
    const TUserEvent& event = user.Event(i);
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
  return out;
}

bool ToQIP(const TUser& user, std::string_view fileName, std::string_view ownName,
           TQIPEncoding encoding, TCharset charset) {
  const std::string text = QIPText(user, ownName);
  return !text.empty() && WriteTextFile(fileName, text, false,
                                        encoding == TQIPEncoding::Utf8 ? fcUTF8 : fcAnsi, charset);
}

bool WriteQIPTarget(const TUser& User, const std::string& FileName, std::string_view OwnName) {
  const TQIPFilePlan& plan = User.FilePlan;
  const std::string charset(CharsetName(plan.Charset));
  if (plan.LostCharacters > 0) {
    AddRunMessage(kMsgCharactersLost,
                  {Int64ToText(plan.LostCharacters, 0, nkLocale),
                   Int64ToText(plan.LostMessages, 0, nkLocale), FileName, charset},
                  mlWarning);
  }
  switch (plan.Utf8Reason) {
    case TUtf8Reason::urSource:
      AddRunMessage(kMsgQIPUtf8Source, {FileName}, mlInformation);
      break;
    case TUtf8Reason::urCharacters:
      AddRunMessage(kMsgQIPUtf8Characters,
                    {FileName, Int64ToText(plan.UnfitCharacters, 0, nkLocale),
                     Int64ToText(plan.UnfitMessages, 0, nkLocale), charset},
                    mlInformation);
      break;
    case TUtf8Reason::urReadsAsUtf8:
      AddRunMessage(kMsgQIPUtf8ReadsAsUtf8, {FileName, charset}, mlInformation);
      break;
    case TUtf8Reason::urNone:
      break;
  }
  if (plan.Repaired > 0) {
    AddRunMessage(kMsgQIPRepaired, {Int64ToText(plan.Repaired, 0, nkLocale), FileName},
                  mlInformation);
  }
  return ToQIP(User, FileName, OwnName, plan.Encoding, plan.Charset);
}

TWriteTally WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT,
                          const TWritePlanSink* Preview,
                          const std::vector<std::uint32_t>& AddedByUser, TRunMeter* Meter,
                          TBlockedFolders* Blocked) {
  TWriteTally tally;
  TBlockedFolders own(TargetDirTXT);
  TBlockedFolders& blocked = Blocked ? *Blocked : own;
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpWritingFiles, Users.Count());
  // Replaced files reach the disk together, with one sync for many (also after a stop: what was
  // written is placed).
  TPlacementBatch batch;
  const TPlacementBatchScope batchScope(&batch);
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
      const std::string text = QIPText(user, Users.UserName);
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
      AddRunMessage(kMsgReplacingUnreadable, {fileName, backup}, mlWarning);
    }
    const std::optional<TFileIdentity> before = FileIdentityOf(fileName);
    const std::size_t pending = batch.Size();
    if (WriteQIPTarget(user, fileName, Users.UserName)) {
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
  batch.Place();
  meter.End();
  if (Preview) return tally;
  own.Report();
  const auto count = static_cast<std::int64_t>(i);
  AddRunMessage(std::string(kMsgWriting) + Int64ToText(count, 0, nkLocale) +
                    std::string(kMsgTxtFilesTo) + TargetDirTXT,
                mlInformation);
  return tally;
}

}  // namespace parlovex
