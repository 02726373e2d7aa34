// Writing of the contact registry as QIP text files, one per contact.
#include "history/writers/uQIPFiles.h"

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

TWriteTally WriteQIPFiles(TUsers& Users, const std::string& TargetDirTXT, bool TargetsRead,
                          const TWritePlanSink* Preview,
                          const std::vector<std::uint32_t>& AddedByUser,
                          const TQIPTextOptions& Options, TRunMeter* Meter,
                          TBlockedFolders* Blocked) {
  TWriteTally tally;
  TBlockedFolders own(TargetDirTXT);
  TBlockedFolders& blocked = Blocked ? *Blocked : own;
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(TargetsRead ? rpWritingFiles : rpMerging, Users.Count());
  // Replaced files reach the disk together, with one sync for many (also after a stop: what was
  // written is placed).
  TPlacementBatch batch;
  const TPlacementBatchScope batchScope(&batch);
  std::size_t i = 0;
  for (; i < Users.Count(); ++i) {
    if (!meter.Next(i)) break;
    TUser& user = Users[i];
    // (A merge only adds: a contact without messages has none after it either.)
    if (user.Count() == 0) continue;
    const std::string fileName = QIPFileName(TargetDirTXT, user);
    if (!WriteStaysInTarget(fileName)) {
      ++tally.Failed;
      continue;
    }
    const bool existed = FileExists(fileName);
    if (!TargetsRead) MergeQIPTarget(user, fileName, Users.UserName, Options);
    if (Preview) {
      // The same text the write would produce, compared with what the file holds.
      const std::string text = user.QIPText(Users.UserName);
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
