// The QIP text history reader: a file read into one contact's history, written as QIP text the
// way the runs write a new target file (the encoding decided by MergeQIPTarget), read back and
// written again; both written files must be byte-identical. Then the file merged into an existing
// target file of the contact as merge-qip merges it: no source message and no message of the
// target is lost, the written target reads back with every message, and merging the same source
// again adds nothing.
//
// Input: the source file's bytes, optionally followed by kTargetMark and the existing target
// file's bytes. Without the mark the source is merged into a target holding the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "history/models/uUser.h"
#include "history/readers/uQIPReader.h"
#include "history/runs/uQipTargetMerge.h"
#include "history/writers/uQIPWriter.h"

namespace {

using namespace parlovex;

constexpr std::string_view kTargetMark = "\n--target--\n";
// The name heading the user's own messages.
constexpr std::string_view kOwnName = "Me";

void CheckMerge(const std::string& source, std::string_view targetBytes) {
  const std::string target = fuzz::WriteScratchFile("target.txt", targetBytes);
  TUser fromSource(123456, "Contact");
  FromQIP(fromSource, source, CurrentRunReport());
  TUser fromTarget(123456, "Contact");
  FromQIP(fromTarget, target, CurrentRunReport());

  TUser merged(123456, "Contact");
  FromQIP(merged, source, CurrentRunReport());
  const TQIPTargetCounts counts = MergeQIPTarget(merged, target, kOwnName, {}, CurrentRunReport());
  for (std::size_t i = 0; i < fromSource.Count(); ++i) {
    if (!merged.Contains(fromSource.Event(i)))
      fuzz::Fail("a source message is missing after the merge", fromSource.Event(i).Text);
  }
  for (std::size_t i = 0; i < fromTarget.Count(); ++i) {
    if (!merged.Contains(fromTarget.Event(i)))
      fuzz::Fail("a message of the target is lost by the merge", fromTarget.Event(i).Text);
  }
  if (counts.Added > fromSource.Count()) fuzz::Fail("more messages added than the source has");
  WriteQIPTarget(merged, target, kOwnName, CurrentRunReport());

  TUser back(123456, "Contact");
  if (merged.Count() > 0 && !FromQIP(back, target, CurrentRunReport()))
    fuzz::Fail("the merged target does not open");
  if (back.Count() != merged.Count()) {
    fuzz::Fail("the merged target reads back with another count", fuzz::ReadWholeFile(target));
  }
  TUser again(123456, "Contact");
  FromQIP(again, source, CurrentRunReport());
  const TQIPTargetCounts second = MergeQIPTarget(again, target, kOwnName, {}, CurrentRunReport());
  if (second.Added != 0) {
    fuzz::Fail("merging the same source again adds messages", fuzz::ReadWholeFile(target));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t mark = input.find(kTargetMark);
  const std::string_view sourceBytes = input.substr(0, mark);
  const std::string source = fuzz::WriteScratchFile("source.txt", sourceBytes);

  TUser user(123456, "Contact");
  if (!FromQIP(user, source, CurrentRunReport())) return 0;
  for (std::size_t i = 0; i < user.Count(); ++i)
    fuzz::CheckUtf8("message text", user.Event(i).Text);
  fuzz::CheckUtf8("QIP text", QIPText(user, kOwnName));

  const std::string first = fuzz::ScratchPath("first.txt");
  const std::string second = fuzz::ScratchPath("second.txt");
  fuzz::RemoveScratchFile("first.txt");
  fuzz::RemoveScratchFile("second.txt");
  MergeQIPTarget(user, first, kOwnName, {}, CurrentRunReport());
  WriteQIPTarget(user, first, kOwnName, CurrentRunReport());

  TUser again(123456, "Contact");
  if (user.Count() > 0 && !FromQIP(again, first, CurrentRunReport()))
    fuzz::Fail("the written file does not open");
  if (again.Count() != user.Count()) {
    fuzz::Fail("message count changed on the way back", fuzz::ReadWholeFile(first));
  }
  MergeQIPTarget(again, second, kOwnName, {}, CurrentRunReport());
  WriteQIPTarget(again, second, kOwnName, CurrentRunReport());
  const std::string firstBytes = fuzz::ReadWholeFile(first);
  const std::string secondBytes = fuzz::ReadWholeFile(second);
  if (firstBytes != secondBytes) {
    fuzz::Fail("written, read and written again differs", firstBytes + "\n<->\n" + secondBytes);
  }

  CheckMerge(source, mark == std::string_view::npos ? sourceBytes
                                                    : input.substr(mark + kTargetMark.size()));
  return 0;
}
