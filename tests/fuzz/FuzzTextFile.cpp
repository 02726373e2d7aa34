// Whole-file text with charset detection by byte-order mark, line reading, and the code-page
// conversions under them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/core/uCharset.h"
#include "framework/core/uFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlovex;
  fuzz::QuietRun();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratchFile("text.txt", bytes);

  std::string text;
  if (!ReadTextFile(path, text)) fuzz::Fail("a readable file does not open");
  fuzz::CheckUtf8("whole-file text", text);

  TFile file;
  if (file.Open(path, fmReadOnly)) {
    std::string line;
    for (std::size_t lines = 0; file.Readln(line); ++lines) {
      if (lines > size + 1) fuzz::Fail("line reading does not reach the end of the file");
      fuzz::CheckUtf8("line", line);
    }
    file.Close(false, false);
  }

  // Conversions of raw bytes always give valid UTF-8, and windows-1250 bytes survive the way
  // through UTF-8 unchanged.
  fuzz::CheckUtf8("UTF8ToText", UTF8ToText(bytes));
  fuzz::CheckUtf8("TextToUTF8", TextToUTF8(bytes));
  fuzz::CheckUtf8("Utf16LEToUtf8", Utf16LEToUtf8(bytes));
  const std::string fromAnsi = AnsiToUtf8(bytes);
  fuzz::CheckUtf8("AnsiToUtf8", fromAnsi);
  if (Utf8ToAnsi(fromAnsi) != bytes) fuzz::Fail("windows-1250 bytes changed through UTF-8", bytes);
  // Valid UTF-8 keeps its characters; a surrogate pair written as two three-byte sequences may
  // come out joined into its four-byte form, which is the same UTF-16.
  if (IsValidUTF8(bytes) && Utf8ToUtf16(TextToUTF8(bytes)) != Utf8ToUtf16(bytes)) {
    fuzz::Fail("valid UTF-8 changed by TextToUTF8", bytes);
  }
  const std::string utf8 = UTF8ToText(bytes);
  if (Utf16LEToUtf8(Utf8ToUtf16LE(utf8)) != utf8) {
    fuzz::Fail("UTF-16 round trip changed text", utf8);
  }
  for (int from = 0; from < kCodePageCount; ++from) {
    for (int to = 0; to < kCodePageCount; ++to) {
      const std::string converted = ConvertCodePage(bytes, from, to);
      if (to == cpUTF8 && from != cpUTF8) fuzz::CheckUtf8("ConvertCodePage to UTF-8", converted);
    }
  }
  return 0;
}
