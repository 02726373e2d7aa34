// The target half of the QIP runs: each contact's existing target file merged in, then written.
#include "history/runs/uQipTargetMerge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/core/uOutputFormat.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"
#include "history/readers/uQIPReader.h"
#include "history/writers/uQIPWriter.h"

namespace parlovex {

namespace {

// One message for the "?" comparison: its whole second, its direction and a text.
std::string CopyKey(const TUserEventView& Event, std::string_view Text) {
  const std::int64_t second = QIPWholeSecond(Event.Time);
  std::string key(reinterpret_cast<const char*>(&second), sizeof second);
  key += Event.Incoming ? 'i' : 'o';
  key += Text;
  return key;
}

// The text as a file in Charset holds it, when the code page cannot hold all of it.
std::optional<std::string> LossyForm(std::string_view Text, TCharset Charset) {
  if (IsAscii(Text)) return std::nullopt;
  std::size_t lost = 0;
  const std::string ansi = Utf8ToAnsi(Text, Charset, lost);
  if (lost == 0) return std::nullopt;
  return AnsiToUtf8(ansi, Charset);
}

struct TMergeCounts {
  std::uint32_t Added = 0;
  std::uint32_t Duplicates = 0;
};

// The contact's messages followed by those of the target file, as one contact.
//
// Fit given (an Ansi file of that code page): every message in the form the file holds it, so
// that "??????" read back from the file is the message that was written as it; Plan receives
// the losses of the messages the target did not hold.
//
// Fit empty (a file that holds every character): a message whose text equals another one of the
// same second and direction but for "?" where the other has characters that Charset cannot hold
// is the "?" copy of that message. The contact's own copies are dropped as duplicates; a copy in
// the target is replaced by the full text of a message of the contact (Plan.Repaired).
//
// A merge without Fit is final: From and Target are left without events (their memory goes to
// the merged contact's). With Fit both stay as they were (the file may still turn out to need
// UTF-8 and be merged again without Fit).
TUser MergeEvents(TUser& From, TUser& Target, std::optional<TCharset> Fit, TCharset Charset,
                  TQIPFilePlan& Plan, TMergeCounts& Counts) {
  const bool handOver = !Fit;
  const std::size_t fromCount = From.Count();
  const std::size_t targetCount = Target.Count();
  TUser merged(From.Id(), From.Name());
  merged.Reserve(fromCount + targetCount);
  // The "?" forms of the full texts: of the contact's messages (a value true once a copy in
  // the target was replaced by that message) and of the target's.
  std::unordered_map<std::string, bool> fromFull;
  std::unordered_set<std::string> targetFull;
  // Target messages that are replaced.
  std::unordered_set<std::string> replaced;
  if (!Fit) {
    // A "?" copy has the second and direction of its full text: only messages that share them
    // with a text holding "?" need their "?" form.
    std::vector<std::int64_t> questioned;  // sorted
    const auto secondAndDirection = [](const TUserEventView& event) {
      return QIPWholeSecond(event.Time) * 2 + (event.Incoming ? 1 : 0);
    };
    for (const TUser* user : {&From, &Target}) {
      for (std::size_t i = 0; i < user->Count(); ++i) {
        const TUserEventView event = user->Event(i);
        if (event.Text.find('?') != std::string_view::npos)
          questioned.push_back(secondAndDirection(event));
      }
    }
    std::sort(questioned.begin(), questioned.end());
    const auto mayBeCopy = [&questioned, &secondAndDirection](const TUserEventView& event) {
      return !questioned.empty() &&
             std::binary_search(questioned.begin(), questioned.end(), secondAndDirection(event));
    };
    for (std::size_t i = 0; i < From.Count(); ++i) {
      const TUserEventView event = From.Event(i);
      if (!mayBeCopy(event)) continue;
      if (const std::optional<std::string> lossy = LossyForm(event.Text, Charset))
        fromFull.try_emplace(CopyKey(event, *lossy), false);
    }
    for (std::size_t i = 0; i < Target.Count(); ++i) {
      const TUserEventView event = Target.Event(i);
      if (!mayBeCopy(event)) continue;
      if (const std::optional<std::string> lossy = LossyForm(event.Text, Charset)) {
        targetFull.insert(CopyKey(event, *lossy));
      } else if (!fromFull.empty() && event.Text.find('?') != std::string::npos) {
        std::string key = CopyKey(event, event.Text);
        if (fromFull.contains(key)) replaced.insert(std::move(key));
      }
    }
  }
  std::uint32_t replacing = 0;
  // The text of a message in the form an Ansi file of Fit holds it.
  std::string fitted;
  if (handOver && fromFull.empty() && targetFull.empty()) {
    // No message of the contact is changed or left out: its events become the merged contact's
    // as they are, without a copy.
    merged.TakeEventsOf(From);
    merged.Reserve(fromCount + targetCount);
  }
  for (std::size_t i = 0; i < From.Count(); ++i) {
    TUserEventView event = From.Event(i);
    std::size_t lost = 0;
    if (Fit && !IsAscii(event.Text)) {
      const std::string ansi = Utf8ToAnsi(event.Text, *Fit, lost);
      if (lost > 0) {
        fitted = AnsiToUtf8(ansi, *Fit);
        event.Text = fitted;
        event.Normal = false;
      }
    }
    if (!Fit && (!fromFull.empty() || !targetFull.empty()) &&
        event.Text.find('?') != std::string::npos) {
      const std::string key = CopyKey(event, event.Text);
      if (fromFull.contains(key) || targetFull.contains(key)) continue;
    }
    const bool known = Target.Contains(event);
    bool replaces = false;
    if (!replaced.empty() && !known) {
      if (const std::optional<std::string> lossy = LossyForm(event.Text, Charset)) {
        const auto it = fromFull.find(CopyKey(event, *lossy));
        replaces = it != fromFull.end() && !it->second && replaced.contains(it->first);
        if (replaces) it->second = true;
      }
    }
    if (merged.AddEvent(event)) {
      if (replaces) ++replacing;
      if (lost > 0 && !known) {
        Plan.LostCharacters += static_cast<std::uint32_t>(lost);
        ++Plan.LostMessages;
      }
    }
  }
  if (handOver) From.ClearEvents();
  std::size_t keptTarget = 0;
  for (std::size_t i = 0; i < targetCount; ++i) {
    const TUserEventView event = Target.Event(i);
    if (!replaced.empty() && event.Text.find('?') != std::string::npos &&
        replaced.contains(CopyKey(event, event.Text)))
      continue;
    ++keptTarget;
    merged.AddEvent(event);
  }
  if (handOver) Target.ClearEvents();
  Plan.Repaired = static_cast<std::uint32_t>(targetCount - keptTarget);
  Counts.Added = static_cast<std::uint32_t>(merged.Count() - keptTarget) - replacing;
  Counts.Duplicates = static_cast<std::uint32_t>(fromCount) - Counts.Added - replacing;
  return merged;
}

// What the code page makes of the texts and header names of the contact's QIP file, each
// converted once.
struct TAnsiForm {
  // What the code page cannot hold: characters, and the messages they are in.
  std::uint32_t UnfitCharacters = 0;
  std::uint32_t UnfitMessages = 0;
  // The ANSI bytes of the file would read back as UTF-8. The file is its texts and names between
  // lines of ASCII, so each is judged on its own (with an ASCII byte behind it, as in the file);
  // the first one that is not UTF-8 decides.
  bool ReadsAsUtf8 = false;
};

// The ANSI form of the contact's file; without CountUnfit it stops once ReadsAsUtf8 is decided
// (the unfit counts are then incomplete).
TAnsiForm AnsiFormOf(const TUser& User, std::string_view OwnName, TCharset Charset,
                     bool CountUnfit) {
  TAnsiForm form;
  bool beyondAscii = false;
  bool judged = false;  // a text or name that is no UTF-8 in its ANSI form was met
  std::string bytes;
  // The characters text loses in the code page; judges its ANSI form while undecided.
  const auto check = [&](std::string_view utf8) -> std::size_t {
    if (IsAscii(utf8)) return 0;
    std::size_t lost = 0;
    bytes = Utf8ToAnsi(utf8, Charset, lost);
    if (!judged) {
      bytes += '\n';
      const TTextEncoding encoding = DetectTextEncoding(bytes);
      if (encoding == TTextEncoding::Utf8) beyondAscii = true;
      judged = encoding == TTextEncoding::Ansi;
    }
    return lost;
  };
  const std::string incomingName = User.IncomingName();
  for (std::size_t i = 0; i < User.Count() && (CountUnfit || !judged); ++i) {
    const TUserEventView event = User.Event(i);
    const std::size_t lost = check(event.Text);
    const std::size_t nameLost = check(User.HeaderName(event, incomingName, OwnName));
    if (lost + nameLost == 0) continue;
    form.UnfitCharacters += static_cast<std::uint32_t>(lost + nameLost);
    ++form.UnfitMessages;
  }
  form.ReadsAsUtf8 = !judged && beyondAscii;
  return form;
}

}  // namespace

TQIPTargetCounts MergeQIPTarget(TUser& User, const std::string& FileName, std::string_view OwnName,
                                const TQIPTextOptions& Options, TRunReport& Report) {
  TQIPTargetCounts counts;
  TUser target(User.Id(), User.Name());
  TQIPEncoding found = TQIPEncoding::Ansi;
  bool readFailed = false;
  if (FileExists(FileName)) {
    bool asHistory = false;
    readFailed =
        !FromQIP(target, FileName, Report, Options.Charset, &found, &asHistory) || !asHistory;
    counts.Read = true;
  }
  const bool sourceUtf8 = User.SourceUtf8;
  TQIPFilePlan plan;
  plan.Charset = Options.Charset;
  plan.Encoding = Options.Encoding == TQIPEncoding::Utf8 ? TQIPEncoding::Utf8 : found;
  TMergeCounts merge;
  TUser merged(User.Id(), User.Name());
  std::optional<TCharset> fit;
  // What the code page makes of the merged file, once it is known.
  std::optional<TAnsiForm> form;
  if (plan.Encoding == TQIPEncoding::Ansi && Options.Encoding == TQIPEncoding::Auto) {
    // The code page when it holds the whole file; a new file whose source is UTF-8 stays UTF-8.
    merged = MergeEvents(User, target, std::nullopt, Options.Charset, plan, merge);
    if (!counts.Read && sourceUtf8) {
      plan.Encoding = TQIPEncoding::Utf8;
      plan.Utf8Reason = TUtf8Reason::urSource;
    } else {
      form = AnsiFormOf(merged, OwnName, Options.Charset, true);
      plan.UnfitCharacters = form->UnfitCharacters;
      plan.UnfitMessages = form->UnfitMessages;
      if (form->UnfitMessages > 0) {
        plan.Encoding = TQIPEncoding::Utf8;
        plan.Utf8Reason = TUtf8Reason::urCharacters;
      }
    }
  } else {
    if (plan.Encoding == TQIPEncoding::Ansi) fit = Options.Charset;
    merged = MergeEvents(User, target, fit, Options.Charset, plan, merge);
  }
  if (plan.Encoding == TQIPEncoding::Ansi) {
    if (!form) form = AnsiFormOf(merged, OwnName, Options.Charset, false);
    // Short ANSI text can happen to be valid UTF-8 (windows-1251 "Ні" is CD B3): such a file
    // would read back as something else, so it is written as UTF-8, with every character.
    if (form->ReadsAsUtf8) {
      const std::uint32_t repaired = plan.Repaired;
      plan = TQIPFilePlan{};
      plan.Encoding = TQIPEncoding::Utf8;
      plan.Charset = Options.Charset;
      plan.Utf8Reason = TUtf8Reason::urReadsAsUtf8;
      // Merged without Fit, the events are those of a merge for UTF-8 already.
      if (fit)
        merged = MergeEvents(User, target, std::nullopt, Options.Charset, plan, merge);
      else
        plan.Repaired = repaired;
    }
  }
  counts.Added = merge.Added;
  counts.Duplicates = merge.Duplicates;
  counts.Repaired = plan.Repaired;
  merged.FilePlan = plan;
  merged.TargetReadFailed = readFailed;
  merged.SourceUtf8 = sourceUtf8;
  merged.FileName = std::move(User.FileName);
  User = std::move(merged);
  return counts;
}

void ReadTargetQIPFiles(TUsers& Users, const std::string& TargetDirTXT, TQIPCounters& Counters,
                        TRunReport& Report, const TQIPTextOptions& Options, TRunMeter* Meter) {
  Counters.AddedByUser.assign(Users.Count(), 0);
  TRunMeter silent;
  TRunMeter& meter = Meter ? *Meter : silent;
  meter.Begin(rpMerging, Users.Count());
  for (std::size_t i = 0; i < Users.Count(); ++i) {
    if (!meter.Next(i)) return;
    TUser& user = Users[i];
    // A contact without messages gets no file.
    if (user.Count() == 0) continue;
    // A file leading out of the target is neither merged nor written.
    const std::string fileName = QIPFileName(TargetDirTXT, user);
    if (!WriteStaysInTarget(fileName)) continue;
    const TQIPTargetCounts counts = MergeQIPTarget(user, fileName, Users.UserName, Options, Report);
    // What is merged is only written from here on.
    user.ReleaseDuplicateIndex();
    if (counts.Read) ++Counters.ReadFileCount;
    Counters.AddedCount += counts.Added;
    Counters.AddedByUser[i] = counts.Added;
    Counters.DuplicateCount += counts.Duplicates;
    Counters.RepairedCount += counts.Repaired;
  }
  meter.End();
}

TRunResult MergeIntoQipTarget(TRunFrame& Frame, TTargetBounds& Bounds, TUsers& Users,
                              const TQipTargetMerge& Merge, TBlockedFolders& Blocked) {
  const std::string& target = Merge.Target;
  TRunResult& result = Frame.Result();
  TRunReport& report = Frame.Report();
  // Model: the target files are merged in before writing, so that the run can tell what it
  // added; the files written are the same as merging each on its own.
  TQIPCounters counters;
  ReadTargetQIPFiles(Users, target, counters, report, Merge.Text, &Frame.Meter());
  if (Frame.Meter().Stopped()) return Frame.Stopped();
  const std::uint32_t duplicates = counters.DuplicateCount + Merge.SourceDuplicates;
  if (Merge.SayFilesRead)
    report.Add(TRunText::rtFilesReaded, {CountText(counters.ReadFileCount), target});
  ReportMergedCounts(report, duplicates, counters.AddedCount, counters.RepairedCount);

  // Write: every contact's file that gained messages.
  if (Bounds.Holds(target)) Frame.RemoveStaleTemporaries(target);
  const TWriteTally tally = WriteQIPFiles(Users, target, report, Frame.Preview(),
                                          counters.AddedByUser, &Frame.Meter(), &Blocked);
  Blocked.Report();
  ReportFailedWrites(report, tally.Failed);
  result.ReadFileCount = counters.ReadFileCount;
  // What reached the disk; a preview counts what it would add.
  result.AddedCount = Frame.IsPreview() ? counters.AddedCount : tally.Added;
  result.DuplicateCount = duplicates;
  result.RepairedCount = counters.RepairedCount;
  result.FailedWriteCount = tally.Failed;
  return Frame.Done(tally, 0);
}

}  // namespace parlovex
