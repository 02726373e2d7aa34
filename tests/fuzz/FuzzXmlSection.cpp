// The ICQ XML history reader and the merge: one section file read from disk (charset by
// byte-order mark), then written and read back, which must give the same section; then merged
// into an existing month file as merge-xml merges it: every source message is in the result
// (added or found there), every message of the file stays, and merging again adds nothing.
//
// Input: the source file's bytes, optionally followed by kTargetMark and the existing target
// file's bytes. Without the mark the source is merged into a target holding the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "history/models/uSection.h"
#include "history/readers/uSectionReader.h"
#include "history/writers/uSectionWriter.h"

namespace {

using namespace parlovex;

constexpr std::string_view kTargetMark = "\n--target--\n";

bool Holds(const TSection& section, const TEvent& event) {
  for (const TEvent& held : section.Events) {
    if (SameMessage(held, event)) return true;
  }
  return false;
}

// Merges source into a section read from targetBytes as merge-xml does and checks the result.
void CheckMerge(const TSection& source, std::string_view targetBytes) {
  const std::string path = fuzz::WriteScratchFile("t.xml", targetBytes);
  TSection target;
  ReadSectionXML(path, target, kDefaultCharset, CurrentRunReport());
  const TSection before = target;
  TEventCounters counters;
  for (const TEvent& event : source.Events) InsertEvent(target, event, counters);
  if (counters.AddedCount + counters.DuplicateCount != source.Events.size())
    fuzz::Fail("a source message was neither added nor found");
  if (target.Events.size() != before.Events.size() + counters.AddedCount)
    fuzz::Fail("the merged file does not hold its messages and the added ones");
  for (const TEvent& event : source.Events) {
    if (!Holds(target, event))
      fuzz::Fail("a source message is missing after the merge", event.Text);
  }
  for (const TEvent& event : before.Events) {
    if (!Holds(target, event)) fuzz::Fail("a message of the file is lost by the merge", event.Text);
  }
  if (!IsTimeOrdered(target)) fuzz::Fail("the merged file is out of time order");

  // The merged file as written, read back and merged with the same source: nothing to add.
  const std::string written = SectionXMLText(target);
  fuzz::CheckUtf8("merged section", written);
  TSection again;
  ReadSectionXMLText(written, "merged.xml", again, CurrentRunReport());
  if (again.Events.size() != target.Events.size())
    fuzz::Fail("the merged file reads back with another count", written);
  TEventCounters second;
  for (const TEvent& event : source.Events) InsertEvent(again, event, second);
  if (second.AddedCount != 0) fuzz::Fail("merging the same source again adds messages", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietRun();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t mark = input.find(kTargetMark);
  const std::string_view sourceBytes = input.substr(0, mark);
  const std::string_view targetBytes =
      mark == std::string_view::npos ? sourceBytes : input.substr(mark + kTargetMark.size());
  const std::string path = fuzz::WriteScratchFile("s.xml", sourceBytes);

  // A number that does not read is reported and its event left out; nothing is thrown.
  TSection section;
  ReadSectionXML(path, section, kDefaultCharset, CurrentRunReport());
  for (const TEvent& event : section.Events) {
    fuzz::CheckUtf8("event text", event.Text);
    fuzz::CheckUtf8("event data", event.Data);
  }

  const std::string written = SectionXMLText(section);
  fuzz::CheckUtf8("written section", written);
  TSection again;
  // A written section reads cleanly, unless its events were out of order already.
  if (!ReadSectionXMLText(written, "again.xml", again, CurrentRunReport()) &&
      IsTimeOrdered(section))
    fuzz::Fail("a written section does not read back", written);
  if (again.Version != section.Version) fuzz::Fail("version changed on the way back", written);
  if (again.Events.size() != section.Events.size()) {
    fuzz::Fail("event count changed on the way back", written);
  }
  for (std::size_t i = 0; i < section.Events.size(); ++i) {
    if (!(again.Events[i] == section.Events[i])) {
      fuzz::Fail("event changed on the way back",
                 section.Events[i].Text + "\n<->\n" + again.Events[i].Text);
    }
  }
  if (SectionXMLText(again) != written) fuzz::Fail("second writing differs", written);

  CheckMerge(section, targetBytes);
  return 0;
}
