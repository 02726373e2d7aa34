// The ICQ XML history reader: one section file read from disk (charset by byte-order mark),
// then written and read back, which must give the same section.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "history/models/uSection.h"
#include "history/readers/uSectionReader.h"
#include "history/writers/uSectionWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  fuzz::QuietRun();
  const std::string path =
      fuzz::WriteScratchFile("s.xml", std::string_view(reinterpret_cast<const char*>(data), size));

  // A number that does not read is reported and its event left out; nothing is thrown.
  TSection section;
  ReadSectionXML(path, section);
  for (const TEvent& event : section.Events) {
    fuzz::CheckUtf8("event text", event.Text);
    fuzz::CheckUtf8("event data", event.Data);
  }

  const std::string written = SectionXMLText(section);
  fuzz::CheckUtf8("written section", written);
  TSection again;
  // A written section reads cleanly, unless its events were out of order already.
  if (!ReadSectionXMLText(written, "again.xml", again) && IsTimeOrdered(section))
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
  return 0;
}
