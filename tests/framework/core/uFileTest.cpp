/*
 * Tests TFile and the whole-file helpers (ReadTextFile, WriteTextFile, TextFileBytes,
 * WriteTextFileBytes, SameFileContent) against real files in a TempDir. They cover byte order
 * marks and UTF-8 detection, line splitting across buffer boundaries, charset conversion on write,
 * and 64-bit positions. The protected rewrite is checked by watching the target stay unchanged
 * until Close while a temporary file sits beside it, then checking with OtherEntries that no stray
 * entry is left. Fault tests script ScriptedDialog answers, such as Retry then Ignore, or a single
 * OK. They compare the shown messages, while TUnprivilegedFiles and TFileSizeLimit scopes provoke
 * permission and size errors.
 */
#include "framework/core/uFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uMsg.h"
#include "support/ExternalTool.h"
#include "support/Limits.h"
#include "support/Privileges.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::ScriptedDialog;
using test::TempDir;
using test::TFileSizeLimit;
using test::TUnprivilegedFiles;

// Reads through Readln, so charset conversion applies. When Open fails it returns no lines and
// leaves *charset untouched, so a caller can only see that by presetting the charset.
std::vector<std::string> ReadLines(const std::string& path, TFileCharset* charset = nullptr) {
  TFile file;
  std::vector<std::string> lines;
  if (!file.Open(path, fmReadOnly)) return lines;
  // Taken right after Open and before any line is read, so it reports what detection decided at
  // open time.
  if (charset) *charset = file.Charset();
  std::string line;
  while (file.Readln(line)) lines.push_back(line);
  file.Close();
  return lines;
}

// Files in the folder besides the given names (a leftover temporary file shows up here).
std::vector<std::string> OtherEntries(const fs::path& folder, std::vector<std::string> known) {
  std::vector<std::string> others;
  // Lists only direct entries of the folder, and names must match exactly, so a temporary file
  // under any other name is reported.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

TEST(FileTest, DetectsEveryByteOrderMark) {
  TempDir dir;
  // Index 0 is skipped. Every other charset index i writes its mark FileCharsetMarks[i] in front
  // of four payload bytes.
  for (int i = 1; i < kFileCharsetCount; ++i) {
    const auto charset = static_cast<TFileCharset>(i);
    const std::string mark(FileCharsetMarks[static_cast<std::size_t>(i)]);
    const std::string path = dir.write("f" + std::to_string(i), mark + "zzzz");
    TFile file;
    ASSERT_TRUE(file.Open(path, fmReadOnly));
    EXPECT_EQ(file.Charset(), charset) << i;
    // Expected to be 4 whatever the mark's length, so the mark is never part of the reported size.
    EXPECT_EQ(file.FileSize(), 4) << i;
    file.Close();
  }
}

TEST(FileTest, DetectionEdgeCases) {
  TempDir dir;
  struct Case {
    std::string bytes;
    TFileCharset charset;
    std::vector<std::string> lines;
  } cases[] = {
      {"\xEF\xBB\xBFhello\r\n", fcUTF8, {"hello"}},
      {"ab", fcAnsi, {"ab"}},
      {std::string("\xFF\xFE\x41\x00", 4), fcUTF16LE, {"A"}},
      {std::string("\xFF\xFE"
                   "x\0\r\0\n\0y\0",
                   10),
       fcUTF16LE,
       {"x", "y"}},
      {"\x8A\xE8", fcAnsi, {"Šč"}},
      {"a\r\nb\nc", fcAnsi, {"a", "b", "c"}},
      {"a\rb\n", fcAnsi, {"ab"}},
      {"\n\n", fcAnsi, {"", ""}},
      {"", fcAnsi, {}},
  };
  // All cases reuse the name "f", and dir.write replaces its content each round.
  for (const Case& c : cases) {
    const std::string path = dir.write("f", c.bytes);
    // Preset to fcGB18030, which no case expects, so a charset that ReadLines never stored fails
    // the comparison instead of passing by accident.
    TFileCharset charset = fcGB18030;
    EXPECT_EQ(ReadLines(path, &charset), c.lines) << c.bytes;
    EXPECT_EQ(charset, c.charset) << c.bytes;
  }
}

// The mark is excluded from FileSize (3, not 6) and skipped by ReadlnNoConversion too. Eof is
// already true after the unterminated last line, and a further read returns false.
TEST(FileTest, Utf8ByteOrderMarkIsNotCounted) {
  TempDir dir;
  const std::string path = dir.write("f",
                                     "\xEF\xBB\xBF"
                                     "abc");
  TFile file;
  ASSERT_TRUE(file.Open(path, fmReadOnly));
  EXPECT_EQ(file.FileSize(), 3);
  std::string line;
  EXPECT_TRUE(file.ReadlnNoConversion(line));
  EXPECT_EQ(line, "abc");
  EXPECT_TRUE(file.Eof());
  EXPECT_FALSE(file.ReadlnNoConversion(line));
}

TEST(FileTest, RefusesUnsupportedCharsets) {
  TempDir dir;
  // The test expects these leading bytes to be detected as fcUTF32LE, a charset TFile recognises
  // but cannot convert.
  const std::string path = dir.write("f", std::string("\xFF\xFE\0\0a\0\0\0", 8));
  // Judging by the fault tests, the list holds the answers given in turn and the second argument
  // is the answer once the list is used up; here every dialog gets "OK".
  ScriptedDialog dialog({}, "OK");
  TFile file;
  ASSERT_TRUE(file.Open(path, fmReadOnly));
  EXPECT_EQ(file.Charset(), fcUTF32LE);
  // Preset to "x" so the test sees that Readln cleared the line even though it could not decode
  // anything.
  std::string line = "x";
  EXPECT_TRUE(file.Readln(line));
  EXPECT_EQ(line, "");
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_EQ(dialog.Shown()[0], "Unsupported charset in file '" + path + "'");
  // Writing is refused as well, after Open and a read both succeeded.
  EXPECT_FALSE(file.Write("x"));
}

TEST(FileTest, LinesAcrossBufferBoundaries) {
  TempDir dir;
  std::string bytes;
  std::vector<std::string> expected;
  // Stops once at least three buffers plus 1000 bytes were built, so several lines straddle each
  // buffer boundary. Every third line (i % 3 == 0, starting with the first) ends in a bare LF, the
  // others in CR LF.
  for (int i = 0; bytes.size() < 3 * kFileBufferSize + 1000; ++i) {
    // Lengths are i * 37 % 5000, so they range over 0..4999: i = 0 gives an empty line, i = 1
    // gives 37 chars, and i = 136 gives 5032 % 5000 = 32.
    std::string line(static_cast<std::size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26));
    expected.push_back(line);
    bytes += line + (i % 3 ? "\r\n" : "\n");
  }
  EXPECT_EQ(ReadLines(dir.write("f", bytes)), expected);

  // The same lines written through the buffer give exactly the CR LF form.
  const std::string out = dir.dir() + "out.txt";
  TFile file;
  // The charset is set before Open, so fmRewrite writes plain bytes; Writeln always ends lines
  // with CR LF, whatever ending the input line had.
  file.SetCharset(fcAnsi);
  ASSERT_TRUE(file.Open(out, fmRewrite));
  std::string crlf;
  for (const std::string& line : expected) {
    ASSERT_TRUE(file.Writeln(line));
    crlf += line + "\r\n";
  }
  // FileSize during writing already counts bytes still held in the buffer.
  EXPECT_EQ(file.FileSize(), static_cast<std::int64_t>(crlf.size()));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.read("out.txt"), crlf);
}

TEST(FileTest, Utf16LittleEndianMatchesIconv) {
  TempDir dir;
  const std::string text = "žluťoučký kůň\r\n€ 𝄞\r\n";
  dir.write("utf8.txt", text);
  // Skips the rest when iconv is not available; the UTF-8 reference file is written before that
  // check.
  PARLOVEX_SKIP_WITHOUT_TOOL("iconv --version", "iconv");
  const std::string iconv = test::IconvFile(dir.dir() + "utf8.txt", "UTF-8", "UTF-16LE");
  ASSERT_FALSE(iconv.empty());

  const std::string path = dir.dir() + "utf16.txt";
  TFile file;
  file.SetCharset(fcUTF16LE);
  ASSERT_TRUE(file.Open(path, fmRewrite));
  ASSERT_TRUE(file.Writeln("žluťoučký kůň"));
  ASSERT_TRUE(file.Writeln("€ 𝄞"));
  ASSERT_TRUE(file.Close());
  // The file is expected to be the FF FE mark followed by exactly iconv's bytes, including the
  // surrogate pair UTF-16 needs for the character outside the Basic Multilingual Plane.
  EXPECT_EQ(dir.read("utf16.txt"), "\xFF\xFE" + iconv);
  EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"žluťoučký kůň", "€ 𝄞"}));
}

// Even after three full buffers and an explicit FlushFileBuffers, the target still reads "old":
// the flushed data lives in TempFileName, a separate file in the target's own folder.
TEST(FileTest, ProtectedRewriteReplacesTargetOnlyAtClose) {
  TempDir dir;
  const std::string path = dir.write("target.txt", "old");
  ::chmod(path.c_str(), 0640);
  TFile file;
  file.SetCharset(fcAnsi);
  ASSERT_TRUE(file.Open(path, fmRewrite));
  ASSERT_TRUE(file.Write(std::string(3 * kFileBufferSize, 'n')));
  ASSERT_TRUE(file.FlushFileBuffers());
  EXPECT_EQ(dir.read("target.txt"), "old");
  EXPECT_NE(file.TempFileName(), path);
  EXPECT_EQ(fs::path(file.TempFileName()).parent_path(), dir.path());
  EXPECT_TRUE(fs::exists(file.TempFileName()));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.read("target.txt"), std::string(3 * kFileBufferSize, 'n'));
  // Close leaves no temporary file behind.
  EXPECT_EQ(OtherEntries(dir.path(), {"target.txt"}), std::vector<std::string>{});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A rewrite of a file that did not exist yet replaces nothing when it closes; a file that
// appeared under that name meanwhile is still replaced by the new content.
TEST(FileTest, ProtectedRewriteOfANewFile) {
  TempDir dir;
  // First a name with no file at all, then a name that a file takes only after Open.
  for (const bool appears : {false, true}) {
    const std::string path = dir.dir() + (appears ? "appears.txt" : "new.txt");
    TFile file;
    file.SetCharset(fcAnsi);
    ASSERT_TRUE(file.Open(path, fmRewrite));
    ASSERT_TRUE(file.Write("new"));
    // Created between Open and Close; the test expects Close to overwrite it with "new" rather
    // than fail or keep "other".
    if (appears) dir.write("appears.txt", "other");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(dir.read(appears ? "appears.txt" : "new.txt"), "new") << appears;
  }
  // Neither round leaves a temporary file.
  EXPECT_EQ(OtherEntries(dir.path(), {"new.txt", "appears.txt"}), std::vector<std::string>{});
}

// A rewrite through a link replaces the file the link points to and keeps its permissions; a
// link that points nowhere is replaced by a plain file that takes nothing from the link.
TEST(FileTest, ProtectedRewriteThroughLinks) {
  TempDir dir;
  const std::string real = dir.write("real.txt", "old");
  ::chmod(real.c_str(), 0640);
  // A link to an existing file, plus a dangling link whose target does not exist.
  fs::create_symlink(real, dir.path() / "link.txt");
  fs::create_symlink(dir.path() / "nowhere.txt", dir.path() / "dangling.txt");
  for (const char* name : {"link.txt", "dangling.txt"}) {
    TFile file;
    file.SetCharset(fcAnsi);
    ASSERT_TRUE(file.Open(dir.dir() + name, fmRewrite));
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Close());
  }
  // Replacing the target did not replace the link itself. The new content went to real.txt, which
  // kept mode 0640.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
  EXPECT_EQ(dir.read("real.txt"), "new");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The dangling link became a regular file. Masking with 0111 checks that no execute bit came
  // along from the link's own mode.
  EXPECT_FALSE(fs::is_symlink(dir.path() / "dangling.txt"));
  EXPECT_EQ(dir.read("dangling.txt"), "new");
  ASSERT_EQ(::stat((dir.dir() + "dangling.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);  // not the link's rwxrwxrwx
}

TEST(FileTest, AbandonedRewriteLeavesTargetAndRemovesTemporaryFile) {
  TempDir dir;
  const std::string path = dir.write("target.txt", "old");
  ScriptedDialog dialog({}, "OK");
  {
    TFile file;
    // No SetCharset here; Write still succeeds, so Open picks a usable default charset.
    ASSERT_TRUE(file.Open(path, fmRewrite));
    ASSERT_TRUE(file.Write("new"));
  }  // destroyed while open: a forced close
  // Destruction while open is expected to discard the temporary file, leave the target as it was,
  // and show exactly one "Forcing close" message.
  EXPECT_EQ(dir.read("target.txt"), "old");
  EXPECT_EQ(OtherEntries(dir.path(), {"target.txt"}), std::vector<std::string>{});
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_TRUE(dialog.Shown()[0].starts_with("Forcing close of file '")) << dialog.Shown()[0];
}

TEST(FileTest, ReadAndWriteUnderProtectionStartsFromTheOldContent) {
  TempDir dir;
  const std::string path = dir.write("t.txt", "abcdef");
  TFile file;
  // Protection is left at its default, and per this test that default writes to a copy that starts
  // with the old content.
  ASSERT_TRUE(file.Open(path, fmReadAndWrite));
  EXPECT_EQ(file.FileSize(), 6);
  // Position 6 is the end of the old content, so "gh" extends the copy while the real file stays
  // "abcdef" until Close.
  ASSERT_TRUE(file.Seek(6));
  ASSERT_TRUE(file.WriteNoConversion("gh"));
  EXPECT_EQ(dir.read("t.txt"), "abcdef");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.read("t.txt"), "abcdefgh");
}

// The buffer of a small file is only as large as the file; writing and the file it grew to
// still get every byte through it.
TEST(FileTest, ASmallFilesBufferServesWritingAndTheGrownFile) {
  TempDir dir;
  const std::string path = dir.write("g.txt", "ab\nxyz");
  TFile file;
  // Without protection, writes go straight to g.txt, through the buffer sized to the small file.
  file.SetProtection(false);
  ASSERT_TRUE(file.Open(path, fmReadAndWrite, kFileFlagNoBom));
  std::string line;
  // After reading "ab\n" the position is 3, so "XY" overwrites "xy" of "xyz" (giving "ab\nXYz").
  // The tail then overwrites the "z" at 5 and grows the file past a full buffer.
  ASSERT_TRUE(file.ReadlnNoConversion(line));
  EXPECT_EQ(line, "ab");
  // Inside the window read, then across its end and far beyond the 128 KiB of a full buffer.
  ASSERT_TRUE(file.WriteNoConversion("XY"));
  const std::string tail = "Z\n" + std::string(kFileBufferSize + 5000, 'q') + "\nend";
  ASSERT_TRUE(file.WriteNoConversion(tail));
  const std::string expected = "ab\nXY" + tail;
  // The size already includes the grown part before any flush.
  EXPECT_EQ(file.FileSize(), static_cast<std::int64_t>(expected.size()));
  // Read back through the same buffer.
  ASSERT_TRUE(file.SeekBegin());
  std::vector<std::string> lines;
  while (file.ReadlnNoConversion(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "XYZ", std::string(kFileBufferSize + 5000, 'q'),
                                             "end"}));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.read("g.txt"), expected);
  EXPECT_EQ(ReadLines(path).size(), 4u);
}

TEST(FileTest, TruncateAndAppend) {
  TempDir dir;
  const std::string path = dir.write("t.txt", "0123456789");
  TFile file;
  file.SetProtection(false);
  ASSERT_TRUE(file.Open(path, fmReadAndWrite));
  ASSERT_TRUE(file.Seek(4));
  // Cuts at the current position: "0123456789" at 4 becomes "0123".
  ASSERT_TRUE(file.Truncate());
  EXPECT_EQ(file.FileSize(), 4);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.read("t.txt"), "0123");

  // The same TFile object is reused after Close, with a new charset set before the second Open.
  file.SetCharset(fcAnsi);
  // fmAppend writes after the existing "0123", giving "012345".
  ASSERT_TRUE(file.Open(path, fmAppend));
  ASSERT_TRUE(file.Write("45"));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.read("t.txt"), "012345");
}

TEST(FileTest, CloseTwiceWarns) {
  TempDir dir;
  ScriptedDialog dialog({}, "OK");
  TFile file;
  ASSERT_TRUE(file.Open(dir.write("a", "x"), fmReadOnly));
  EXPECT_TRUE(file.Close());
  // The second Close returns false and shows one warning instead of acting again.
  EXPECT_FALSE(file.Close());
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_TRUE(dialog.Shown()[0].starts_with("Cannot again close file '"));
}

TEST(FileTest, CountersGrowWithBlockTransfers) {
  TempDir dir;
  const std::string path = dir.write("a", std::string(1536, 'x'));
  // A snapshot taken before Open, so any reads by Open or Close would show in the difference.
  const TFileIOCounters before = FileIOCounters();
  TFile file;
  file.SetProtection(false);
  ASSERT_TRUE(file.Open(path, fmReadOnly, kFileFlagNoBom));
  std::string buf(1536, '\0');
  ASSERT_TRUE(file.BlockRead(buf.data(), buf.size()));
  file.Close();
  const TFileIOCounters after = FileIOCounters();
  // The whole Open, BlockRead and Close sequence is expected to add exactly one read of exactly
  // 1536 bytes; kFileFlagNoBom and disabled protection are part of that setup.
  EXPECT_EQ(after.ReadCount, before.ReadCount + 1);
  EXPECT_EQ(after.ReadBytes, before.ReadBytes + 1536);
}

TEST(FileTest, HugeSparseFileKeepsSixtyFourBitPositions) {
  TempDir dir;
  const std::string path = dir.dir() + "huge";
  // 5 GiB + 5 = 5368709125 bytes, beyond what 32-bit offsets can hold.
  const std::int64_t size = (std::int64_t{5} << 30) + 5;  // 5 GiB and "tail\n"
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Writes only the last five bytes at offset size - 5. On a filesystem without sparse files
    // this may fail, and the test is then skipped instead of failed.
    if (::pwrite(fd, "tail\n", 5, size - 5) != 5) {
      ::close(fd);
      GTEST_SKIP() << "no sparse files here";
    }
    ::close(fd);
  }
  TFile file;
  ASSERT_TRUE(file.Open(path, fmReadOnly));
  EXPECT_EQ(file.FileSize(), size);
  // The seek target is above 4 GiB; FileSize, Seek, Readln and Eof all have to agree on the 64-bit
  // position.
  ASSERT_TRUE(file.Seek(size - 5));
  std::string line;
  EXPECT_TRUE(file.Readln(line));
  EXPECT_EQ(line, "tail");
  EXPECT_TRUE(file.Eof());
  file.Close();
  EXPECT_FALSE(SameFileContent(path, "tail\n"));
  // A file that is mostly zero bytes equals neither its last line nor empty content.
  EXPECT_FALSE(SameFileContent(path, std::string_view()));
}

TEST(FileTest, WriteTextFileWritesByteOrderMarkAndSkipsUnchangedContent) {
  TempDir dir;
  const std::string path = dir.dir() + "a.txt";
  // With fcUTF8 the mark is written in front of the text.
  ASSERT_TRUE(WriteTextFile(path, "čaj\r\n", false, fcUTF8));
  EXPECT_EQ(dir.read("a.txt"),
            "\xEF\xBB\xBF"
            "čaj\r\n");

  // The modification time is set 48 hours back so that an unneeded rewrite would show as a newer
  // time.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(path, old);
  // Identical text leaves the file untouched, so the old time survives.
  ASSERT_TRUE(WriteTextFile(path, "čaj\r\n", false, fcUTF8));
  EXPECT_EQ(fs::last_write_time(path), old);
  // Expected true although the file on disk starts with the mark, so the comparison is against the
  // text as written, without the mark.
  EXPECT_TRUE(SameFileContent(path, "čaj\r\n"));

  // With fcAnsi the text is converted to the default ANSI charset; the test expects a single byte
  // for the first character and no mark.
  ASSERT_TRUE(WriteTextFile(path, "čaj", false, fcAnsi));
  EXPECT_EQ(dir.read("a.txt"),
            "\xE8"
            "aj");
  EXPECT_EQ(ReadTextFile(path), "čaj");
}

TEST(FileTest, WriteTextFileRefusesOtherCharsets) {
  TempDir dir;
  const std::string path = dir.write("a.txt", "old");
  ScriptedDialog dialog({}, "OK");
  // An unsupported charset gives false with a single "Unsupported charset." message, and the file
  // keeps "old".
  EXPECT_FALSE(WriteTextFile(path, "new", false, fcUTF16BE));
  EXPECT_EQ(dir.read("a.txt"), "old");
  EXPECT_EQ(dialog.Shown(), std::vector<std::string>{"Unsupported charset."});
}

// Bytes made apart and written later give the file WriteTextFile gives, for text that goes out
// as it is, text that is no UTF-8 and ANSI; an unchanged file is left alone by both.
TEST(FileTest, TextFileBytesWrittenLaterAreWhatWriteTextFileWrites) {
  struct TCase {
    std::string Text;
    TFileCharset Charset;
  };
  // The cases cover text with a mark, bytes that are not valid UTF-8 under fcUTF8, ANSI
  // conversion, and empty text in both charsets.
  const TCase cases[] = {{"\xC4\x8D"
                          "aj\r\n",
                          fcUTF8},
                         {"caf\xE9 \xFF", fcUTF8},
                         {"\xC4\x8D"
                          "aj",
                          fcAnsi},
                         {"", fcUTF8},
                         {"", fcAnsi}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TempDir dir;
    const std::string direct = dir.dir() + "direct.txt";
    const std::string later = dir.dir() + "later.txt";
    // Both paths get the same explicit ANSI charset, so the conversion of the fcAnsi case can be
    // compared byte for byte.
    ASSERT_TRUE(WriteTextFile(direct, c.Text, false, c.Charset, TCharset::Windows1250));
    const std::optional<std::string> bytes =
        TextFileBytes(c.Text, c.Charset, TCharset::Windows1250);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(WriteTextFileBytes(later, *bytes, c.Charset));
    EXPECT_EQ(dir.read("later.txt"), dir.read("direct.txt"));
    // TextFileBytes returns the complete file content, mark included, not only the converted text.
    EXPECT_EQ(*bytes, dir.read("direct.txt"));

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(later, old);
    // Writing the same bytes again must also skip the unchanged file, like WriteTextFile does.
    ASSERT_TRUE(WriteTextFileBytes(later, *bytes, c.Charset));
    EXPECT_EQ(fs::last_write_time(later), old);
  }
  // An unsupported charset is reported as an empty optional.
  EXPECT_FALSE(TextFileBytes("new", fcUTF16BE).has_value());
}

TEST(FileTest, WriteTextFileAppends) {
  TempDir dir;
  const std::string empty = dir.write("empty.txt", "");
  // Appending to an empty file with fcUTF8 writes the mark first; the second append adds only "b",
  // so the mark appears once.
  ASSERT_TRUE(WriteTextFile(empty, "a", true, fcUTF8));
  EXPECT_EQ(dir.read("empty.txt"),
            "\xEF\xBB\xBF"
            "a");
  ASSERT_TRUE(WriteTextFile(empty, "b", true, fcUTF8));
  EXPECT_EQ(dir.read("empty.txt"),
            "\xEF\xBB\xBF"
            "ab");
}

TEST(FileTest, TextWithoutAMarkIsUtf8WhenItsBytesAreElseInTheAnsiCharset) {
  TempDir dir;
  // A 1 MiB run of 'a', used to push bytes into later pieces.
  const std::string mib(1 << 20, 'a');  // the detection reads pieces of 1 MiB
  struct Case {
    std::string Name;
    std::string Bytes;
    bool Utf8;
  };
  // Each case is written as t.txt and opened with UTF-8 detection on and an ANSI charset of
  // Windows1251.
  const std::vector<Case> cases{
      {"czech utf-8",
       "d\xC3\xADky \xC5\x99"
       "eka",
       true},
      {"czech windows-1250",
       "d\xEDky \xF8"
       "eka",
       false},
      {"ascii only", "plain", false},
      // A character split by the piece boundary, and a run without ASCII across it.
      {"split", std::string((1 << 20) - 1, 'a') + "\xC5\x99x", true},
      {"no ascii across pieces",
       std::string(700000, 'x') +
           [] {
             // 300000 two-byte sequences are 600000 bytes. After 700000 'x' bytes they run from
             // offset 700000 to 1300000, across the 1048576 boundary with no ASCII byte in
             // between.
             std::string s;
             for (int i = 0; i < 300000; ++i) s += "\xC5\x99";
             return s;
           }(),
       true},
      // The first byte that is not UTF-8 lies pieces behind the first character.
      {"late ansi byte", "\xC5\x99" + mib + mib + "\x9A", false},
      // A file cut off inside its last character, pieces behind a complete one.
      {"cut short at the end", "\xC5\x99" + mib + "\xC5", true},
      {"only a cut-short character", mib + "\xC5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.write("t.txt", c.Bytes);
    TFile file;
    // Both settings are made before Open, which is where detection runs.
    file.SetDetectUtf8(true);
    file.SetAnsiCharset(TCharset::Windows1251);
    ASSERT_TRUE(file.Open(path, fmReadOnly));
    EXPECT_EQ(file.Utf8Detected(), c.Utf8);
    EXPECT_EQ(file.Charset(), c.Utf8 ? fcUTF8 : fcAnsi);
    // Detection reads ahead, yet the position is expected back at 0 so reading starts at the first
    // byte.
    EXPECT_EQ(file.FilePos(), 0);
    file.Close();
    std::string text;
    // ReadTextFile with the same ANSI charset is expected to reach the same decision and decode
    // the bytes accordingly.
    ASSERT_TRUE(ReadTextFile(path, text, TCharset::Windows1251));
    if (c.Utf8) {
      EXPECT_EQ(text, UTF8ToText(c.Bytes));
    } else {
      EXPECT_EQ(text, AnsiToUtf8(c.Bytes, TCharset::Windows1251));
    }
  }
  // Without the request the file is the default charset's, as before.
  TFile file;
  // Valid UTF-8 without a mark and without SetDetectUtf8 is still treated as ANSI.
  ASSERT_TRUE(file.Open(dir.write("u.txt", "d\xC3\xADky"), fmReadOnly));
  EXPECT_EQ(file.Charset(), fcAnsi);
  file.Close();
}

TEST(FileTest, ReadTextFileConvertsByCharset) {
  TempDir dir;
  // The same character as UTF-8 with a mark, as a single ANSI byte, and as UTF-16LE with a mark is
  // expected to decode to the same text.
  EXPECT_EQ(ReadTextFile(dir.write("a",
                                   "\xEF\xBB\xBF"
                                   "ž")),
            "ž");
  EXPECT_EQ(ReadTextFile(dir.write("b", "\x9E")), "ž");
  EXPECT_EQ(ReadTextFile(dir.write("c", std::string("\xFF\xFE\x7E\x01", 4))), "ž");
  std::string text = "x";
  // An empty file counts as success and clears the preset "x".
  EXPECT_TRUE(ReadTextFile(dir.write("d", ""), text));
  EXPECT_EQ(text, "");
}

// ---- Faults --------------------------------------------------------------------------------

TEST(FileFaultTest, MissingFileAsksRetryThenIgnores) {
  TempDir dir;
  const std::string path = dir.dir() + "missing.txt";
  // The first failure is answered Retry, which repeats the open; the second gets Ignore, which
  // gives up and returns false. That makes two dialogs.
  ScriptedDialog dialog({"&Retry"}, "&Ignore");
  std::string text;
  EXPECT_FALSE(ReadTextFile(path, text));
  ASSERT_EQ(dialog.Shown().size(), 2u);
  // The message is the system error text, a newline, and the path in single quotes.
  EXPECT_EQ(dialog.Shown()[0], SystemErrorText(ENOENT) + "\n'" + path + "'");
  EXPECT_EQ(dialog.Answers(), (std::vector<std::string>{"&Retry", "&Ignore"}));
}

TEST(FileFaultTest, PermissionDeniedKeepsTheFile) {
  TempDir dir;
  // The folder allows no new entries, so a replacement file cannot be created beside a target that
  // is itself writable.
  const std::string path = dir.write("sub/a.txt", "old");
  // The file itself may be written; only the folder refuses the new file.
  ::chmod((dir.dir() + "sub").c_str(), 0555);
  ::chmod(path.c_str(), 0666);
  ScriptedDialog dialog({"&Retry"}, "&Ignore");
  {
    const TUnprivilegedFiles user;
    EXPECT_FALSE(WriteTextFile(path, "new", false, fcUTF8));
  }
  // The old content stays after the Retry and the Ignore.
  EXPECT_EQ(dir.read("sub/a.txt"), "old");
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_NE(dialog.Shown()[0].find(SystemErrorText(EACCES)), std::string::npos);
  EXPECT_NE(dialog.Shown()[0].find(path), std::string::npos);
  ::chmod((dir.dir() + "sub").c_str(), 0755);
  EXPECT_EQ(OtherEntries(dir.path() / "sub", {"a.txt"}), std::vector<std::string>{});
}

// A file the user protected against writing stays byte for byte, with its mode and owner, even
// though the folder would let a new file be renamed over it: as root (no write bit at all) and as
// a user who may write the folder but not the file.
TEST(FileFaultTest, WriteProtectedFileIsLeftAsItIs) {
  struct TCase {
    const char* Name;
    mode_t FolderMode;
    mode_t FileMode;
    bool Unprivileged;
  };
  for (const TCase& c :
       {TCase{"no write bit", 0755, 0444, false}, TCase{"another user's file", 0777, 0644, true}}) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string path = dir.write("sub/a.txt", "old");
    ::chmod(dir.dir().c_str(), 0755);
    ::chmod((dir.dir() + "sub").c_str(), c.FolderMode);
    ::chmod(path.c_str(), c.FileMode);
    // The inode is recorded as well, so the check afterwards shows the file was not replaced by a
    // different file under the same name.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ScriptedDialog dialog({"&Retry"}, "&Ignore");
    bool written = true;
    if (c.Unprivileged) {
      const TUnprivilegedFiles user;
      written = WriteTextFile(path, "new", false, fcUTF8);
    } else {
      written = WriteTextFile(path, "new", false, fcUTF8);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.read("sub/a.txt"), "old");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // One dialog for the first attempt and one for the Retry, after which Ignore ends it; both
    // times the file is declared write-protected.
    ASSERT_EQ(dialog.Shown().size(), 2u);  // Retry asks again; Ignore gives up
    EXPECT_EQ(dialog.Shown()[0],
              "Cannot write '" + path + "': the file is write-protected; it is left as it is.");
    // No temporary file was left even where the folder allowed creating one.
    EXPECT_EQ(OtherEntries(dir.path() / "sub", {"a.txt"}), std::vector<std::string>{});
    ::chmod((dir.dir() + "sub").c_str(), 0755);
  }
}

TEST(FileFaultTest, FolderWhereAFileIsExpected) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  const std::string path = dir.dir() + "folder";
  ScriptedDialog dialog({"&Retry"}, "&Ignore");
  std::string text;
  EXPECT_FALSE(ReadTextFile(path, text));
  // The dialog script's single Retry is used by ReadTextFile, so WriteTextFile gets the default
  // Ignore at once.
  EXPECT_FALSE(WriteTextFile(path, "x", false, fcUTF8));
  EXPECT_TRUE(fs::is_directory(path));
  // Three dialogs: Retry and Ignore for the read, then a single Ignore for the write.
  ASSERT_EQ(dialog.Shown().size(), 3u);  // Retry, Ignore; then Ignore
  EXPECT_EQ(dialog.Shown()[0], SystemErrorText(EISDIR) + "\n'" + path + "'");
  EXPECT_EQ(OtherEntries(dir.path(), {"folder"}), std::vector<std::string>{});
}

TEST(FileFaultTest, FullDiskLeavesTheOldFileByteForByte) {
  TempDir dir;
  const std::string old(1000, 'o');
  const std::string path = dir.write("a.txt", old);
  ScriptedDialog dialog({"&Retry"}, "&Ignore");
  bool written = false;
  {
    // The limit lasts only for the write. 300 KiB of text exceeds 64 KiB, so writing fails with
    // EFBIG.
    const TFileSizeLimit limit(64 * 1024);
    written = WriteTextFile(path, std::string(300 * 1024, 'n'), false, fcAnsi);
  }

  EXPECT_FALSE(written);
  // Both attempts failed, yet a.txt keeps its 1000 bytes and no partial temporary file remains.
  EXPECT_EQ(dir.read("a.txt"), old);
  EXPECT_EQ(OtherEntries(dir.path(), {"a.txt"}), std::vector<std::string>{});
  ASSERT_EQ(dialog.Shown().size(), 2u);
  EXPECT_EQ(dialog.Shown()[0], SystemErrorText(EFBIG) + "\n'" + path + "'");
}

TEST(FileFaultTest, TargetFolderRemovedBeforeClose) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  const std::string path = dir.dir() + "sub/a.txt";
  ScriptedDialog dialog({}, "OK");
  TFile file;
  ASSERT_TRUE(file.Open(path, fmRewrite));
  ASSERT_TRUE(file.Write("x"));
  const std::string temp = file.TempFileName();
  // The folder goes away with the temporary file in it (moved aside, as a user might do).
  fs::rename(dir.path() / "sub", dir.path() / "moved");
  // Close fails and no file appears at path; the first message reports ENOENT for the target path.
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(fs::exists(path));
  ASSERT_GE(dialog.Shown().size(), 1u);
  EXPECT_EQ(dialog.Shown()[0], SystemErrorText(ENOENT) + "\n'" + path + "'");
}

}  // namespace
}  // namespace parlovex
