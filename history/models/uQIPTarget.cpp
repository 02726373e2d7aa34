// A contact's QIP target file: merging its existing messages and writing it.
#include "history/models/uQIPTarget.h"

#include <optional>
#include <utility>

#include "framework/core/uOutputFormat.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

namespace {

// The contact's messages (in the form an Ansi file of charset `fit` holds them, when given)
// followed by those of the target file, as one contact. Plan receives the losses of the
// messages the target did not hold.
TUser MergeEvents(const TUser& From, const TUser& Target, std::optional<TCharset> Fit,
                  TQIPFilePlan& Plan) {
  TUser merged(From.Id(), From.Name());
  for (std::size_t i = 0; i < From.Count(); ++i) {
    TUserEvent event = From.Event(i);
    std::size_t lost = 0;
    if (Fit && !IsAscii(event.Text)) {
      const std::string ansi = Utf8ToAnsi(event.Text, *Fit, lost);
      if (lost > 0) event.Text = AnsiToUtf8(ansi, *Fit);
    }
    const bool known = lost > 0 && Target.Contains(event);
    if (merged.AddEvent(std::move(event)) && lost > 0 && !known) {
      Plan.LostCharacters += static_cast<std::uint32_t>(lost);
      ++Plan.LostMessages;
    }
  }
  for (std::size_t i = 0; i < Target.Count(); ++i) merged.AddEvent(Target.Event(i));
  return merged;
}

// True when the ANSI bytes of the contact's QIP file would read back as UTF-8. The file is its
// texts and names between lines of ASCII, so each is judged on its own (with an ASCII byte behind
// it, as in the file); the first one that is not UTF-8 decides.
bool AnsiReadsAsUtf8(const TUser& User, std::string_view OwnName, TCharset Charset) {
  bool beyondAscii = false;
  const auto judge = [&](std::string_view utf8) {
    if (IsAscii(utf8)) return true;
    std::string bytes = Utf8ToAnsi(utf8, Charset);
    bytes += '\n';
    const TTextEncoding encoding = DetectTextEncoding(bytes);
    if (encoding == TTextEncoding::Utf8) beyondAscii = true;
    return encoding != TTextEncoding::Ansi;
  };
  bool incoming = false;
  bool outgoing = false;
  for (std::size_t i = 0; i < User.Count(); ++i) {
    const TUserEvent& event = User.Event(i);
    (event.Incoming ? incoming : outgoing) = true;
    if (!judge(event.Text)) return false;
  }
  if (incoming && !judge(User.Name())) return false;
  if (outgoing && !judge(OwnName)) return false;
  return beyondAscii;
}

}  // namespace

TQIPTargetCounts MergeQIPTarget(TUser& User, const std::string& FileName, std::string_view OwnName,
                                const TQIPTextOptions& Options) {
  TQIPTargetCounts counts;
  TUser target(User.Id(), User.Name());
  TQIPEncoding found = TQIPEncoding::Ansi;
  bool readFailed = false;
  if (FileExists(FileName)) {
    bool asHistory = false;
    readFailed = !target.FromQIP(FileName, Options.Charset, &found, &asHistory) || !asHistory;
    counts.Read = true;
  }
  TQIPFilePlan plan;
  plan.Charset = Options.Charset;
  plan.Encoding = Options.Encoding == TQIPEncoding::Utf8 ? TQIPEncoding::Utf8 : found;
  std::optional<TCharset> fit;
  if (plan.Encoding == TQIPEncoding::Ansi) fit = Options.Charset;
  TUser merged = MergeEvents(User, target, fit, plan);
  if (plan.Encoding == TQIPEncoding::Ansi) {
    // Short ANSI text can happen to be valid UTF-8 (windows-1251 "Ні" is CD B3): such a file
    // would read back as something else, so it is written as UTF-8, with every character.
    if (AnsiReadsAsUtf8(merged, OwnName, Options.Charset)) {
      plan = TQIPFilePlan{TQIPEncoding::Utf8, Options.Charset, 0, 0};
      merged = MergeEvents(User, target, std::nullopt, plan);
    }
  }
  const std::size_t converted = User.Count();
  counts.Added = static_cast<std::uint32_t>(merged.Count() - target.Count());
  counts.Duplicates = static_cast<std::uint32_t>(converted - counts.Added);
  merged.FilePlan = plan;
  merged.TargetReadFailed = readFailed;
  User = std::move(merged);
  return counts;
}

bool WriteQIPTarget(const TUser& User, const std::string& FileName, std::string_view OwnName) {
  const TQIPFilePlan& plan = User.FilePlan;
  if (plan.LostCharacters > 0) {
    AddRunMessage(
        kMsgCharactersLost,
        {Int64ToText(plan.LostCharacters, 0, nkLocale), Int64ToText(plan.LostMessages, 0, nkLocale),
         FileName, std::string(CharsetName(plan.Charset))},
        mlWarning);
  }
  return User.ToQIP(FileName, OwnName, plan.Encoding, plan.Charset);
}

}  // namespace parlovex
