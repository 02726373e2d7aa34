// The QIP text history reader: a file read into one contact's history, written as QIP text the
// way the runs write a new target file (the encoding decided by MergeQIPTarget), read back and
// written again; both written files must be byte-identical.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "history/models/uQIPTarget.h"
#include "history/models/uUser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  fuzz::QuietRun();
  UserName = "Me";
  const std::string source = fuzz::WriteScratchFile(
      "source.txt", std::string_view(reinterpret_cast<const char*>(data), size));

  TUser user(123456, "Contact");
  if (!user.FromQIP(source)) return 0;
  for (std::size_t i = 0; i < user.Count(); ++i)
    fuzz::CheckUtf8("message text", user.Event(i).Text);
  fuzz::CheckUtf8("QIP text", user.ToQIP());

  const std::string first = fuzz::ScratchPath("first.txt");
  const std::string second = fuzz::ScratchPath("second.txt");
  fuzz::RemoveScratchFile("first.txt");
  fuzz::RemoveScratchFile("second.txt");
  MergeQIPTarget(user, first, UserName, {});
  WriteQIPTarget(user, first, UserName);

  TUser again(123456, "Contact");
  if (user.Count() > 0 && !again.FromQIP(first)) fuzz::Fail("the written file does not open");
  if (again.Count() != user.Count()) {
    fuzz::Fail("message count changed on the way back", fuzz::ReadWholeFile(first));
  }
  MergeQIPTarget(again, second, UserName, {});
  WriteQIPTarget(again, second, UserName);
  const std::string firstBytes = fuzz::ReadWholeFile(first);
  const std::string secondBytes = fuzz::ReadWholeFile(second);
  if (firstBytes != secondBytes) {
    fuzz::Fail("written, read and written again differs", firstBytes + "\n<->\n" + secondBytes);
  }
  return 0;
}
