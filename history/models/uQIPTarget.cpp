// A contact's QIP target file: merging its existing messages and writing it.
#include "history/models/uQIPTarget.h"

#include <optional>
#include <utility>

#include "framework/core/uOutputFormat.h"
#include "framework/platform/uFileSystem.h"
#include "history/models/uRunMessage.h"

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

}  // namespace

TQIPTargetCounts MergeQIPTarget(TUser& User, const std::string& FileName, std::string_view OwnName,
                                const TQIPTextOptions& Options) {
  TQIPTargetCounts counts;
  TUser target(User.Id(), User.Name());
  TQIPEncoding found = TQIPEncoding::Ansi;
  if (FileExists(FileName)) {
    target.FromQIP(FileName, Options.Charset, &found);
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
    const std::string bytes = Utf8ToAnsi(merged.QIPText(OwnName), Options.Charset);
    if (DetectTextEncoding(bytes) == TTextEncoding::Utf8) {
      plan = TQIPFilePlan{TQIPEncoding::Utf8, Options.Charset, 0, 0};
      merged = MergeEvents(User, target, std::nullopt, plan);
    }
  }
  const std::size_t converted = User.Count();
  counts.Added = static_cast<std::uint32_t>(merged.Count() - target.Count());
  counts.Duplicates = static_cast<std::uint32_t>(converted - counts.Added);
  merged.FilePlan = plan;
  User = std::move(merged);
  return counts;
}

void WriteQIPTarget(const TUser& User, const std::string& FileName, std::string_view OwnName) {
  const TQIPFilePlan& plan = User.FilePlan;
  if (plan.LostCharacters > 0) {
    AddRunMessage(
        "%1 characters in %2 messages could not be written to %3 in %4; QIP files written as "
        "UTF-8 (--qip-encoding utf-8) keep them.",
        {Int64ToText(plan.LostCharacters, 0, nkLocale), Int64ToText(plan.LostMessages, 0, nkLocale),
         FileName, std::string(CharsetName(plan.Charset))},
        mlWarning);
  }
  User.ToQIP(FileName, OwnName, plan.Encoding, plan.Charset);
}

}  // namespace parlovex
