// The contact list reader and the delimited-text reader under it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/uCSVFile.h"
#include "history/readers/uContacts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  fuzz::QuietRun();
  const std::string path = fuzz::WriteScratchFile(
      "list.clb", std::string_view(reinterpret_cast<const char*>(data), size));

  {
    TCSVFile csv(0);
    if (csv.Open(path)) {
      // Every call reads at least one line, so the file's line count bounds the loop.
      for (std::size_t calls = 0; !csv.Eof(); ++calls) {
        if (calls > size + 1) fuzz::Fail("the delimited reader does not reach its end");
        for (const std::string& field : csv.ReadLine()) {
          fuzz::CheckUtf8("field", field);
          for (const std::string& part : SplitCSVLine(field, 3)) fuzz::CheckUtf8("part", part);
        }
      }
      csv.Close();
    }
  }

  // A contact number that does not read is reported and the list is not used; nothing is thrown.
  TUsers users;
  ReadContactList(users, path, CurrentRunReport());
  for (std::size_t i = 0; i < users.Count(); ++i) {
    if (users[i].Id() < 0) fuzz::Fail("negative contact number");
    fuzz::CheckUtf8("contact name", users[i].Name());
  }
  return 0;
}
