// Buffered file with charset detection, line reading and writing, and protected rewriting;
// whole-file text helpers built on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uHash64.h"
#include "framework/platform/uFd.h"

namespace parlovex {

class TPlacementBatch;

enum TFileMode : std::uint8_t { fmReadOnly, fmRewrite, fmAppend, fmReadAndWrite };

// "Read Only", "Rewrite", "Append", "Read And Write".
std::string_view FileModeName(TFileMode mode);

enum TFileCharset : std::uint8_t {
  fcAnsi,
  fcUTF8,
  fcUTF16BE,
  fcUTF16LE,
  fcUTF32BE,
  fcUTF32LE,
  fcUTF7a,
  fcUTF7b,
  fcUTF7c,
  fcUTF7d,
  fcUTF1,
  fcUTFEBCDIC,
  fcSCSU,
  fcBOCU1,
  fcBOCU1b,
  fcGB18030
};
inline constexpr int kFileCharsetCount = 16;

// The byte-order mark of each charset, indexed by its ordinal (empty for fcAnsi).
extern const std::array<std::string_view, kFileCharsetCount> FileCharsetMarks;

// Open flags. Only these bits mean something here; every caller passes the sequential-scan hint.
inline constexpr std::uint32_t kFileFlagNoBom = 0x8;  // no BOM detection and no BOM writing
inline constexpr std::uint32_t kFileFlagNoBuffering = 0x20000000;     // no BOM detection
inline constexpr std::uint32_t kFileFlagSequentialScan = 0x08000000;  // posix_fadvise hint

inline constexpr std::int64_t kFileBufferSize = 131072;  // 128 KiB

// Process-wide counters of the low-level block transfers of every TFile. The run statistics
// start them from their stored values (SetFileIOCounters) and save them.
struct TFileIOCounters {
  std::uint32_t ReadCount = 0;
  std::uint64_t ReadBytes = 0;
  std::uint32_t WriteCount = 0;
  std::uint64_t WriteBytes = 0;
};
TFileIOCounters FileIOCounters();
void SetFileIOCounters(const TFileIOCounters& counters);

// A file handle with its own 128 KiB buffer. Text in memory is UTF-8; "Ansi" functions take
// or give bytes of the ANSI code page (AnsiCharset, windows-1250 unless set). Every failing system
// call is logged and offered to the user with Retry and Ignore; Ignore makes the operation return
// false and leaves the object usable.
//
// With Protection on (the default), fmRewrite and fmReadAndWrite work on a temporary file in
// the target's own folder that is flushed and renamed over the target by Close; the target is
// at every moment either the old or the complete new file, and a forced or failed close
// removes the temporary file and leaves the target untouched.
class TFile {
 public:
  TFile();
  // An open file is closed forcibly, with the warning "Forcing close of file %1.".
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool Open(std::string_view fileName, TFileMode mode,
            std::uint32_t flags = kFileFlagSequentialScan);
  bool Close(bool changeDate = true, bool forced = false);

  bool Seek(std::int64_t pos);
  bool SeekBegin() { return Seek(0); }
  bool SeekEnd() { return Seek(FFileSize); }

  // Unbuffered transfer at the operating system's current position.
  bool BlockRead(void* buffer, std::size_t count);
  bool BlockWrite(const void* buffer, std::size_t count);

  // Buffered line reading: a line ends at LF or CR LF; every CR is dropped.
  bool ReadlnNoConversion(std::string& line);
  bool Readln(std::string& line);  // converted to UTF-8 by Charset

  // Buffered writing; Writeln appends CR LF in the file's charset.
  bool WriteNoConversion(std::string_view bytes);
  bool Write(std::string_view utf8);
  bool Writeln(std::string_view utf8);

  // Ends the file at the operating system's current position.
  bool Truncate();
  // Saves the buffer and asks the operating system to write the file to disk.
  bool FlushFileBuffers();
  bool Eof() const { return FFilePos >= FFileSize; }

  TFileCharset Charset() const { return FCharset; }
  void SetCharset(TFileCharset charset) { FCharset = charset; }
  // The code page of fcAnsi text.
  TCharset AnsiCharset() const { return FAnsiCharset; }
  void SetAnsiCharset(TCharset charset) { FAnsiCharset = charset; }
  // When set before a reading Open, a file without a byte-order mark whose content is UTF-8
  // (DetectTextEncoding) reads as fcUTF8 instead of fcAnsi; Utf8Detected() tells so.
  // The check reads the file once more, stopping at the first byte that is not UTF-8.
  void SetDetectUtf8(bool detect) { FDetectUtf8 = detect; }
  bool Utf8Detected() const { return FUtf8Detected; }
  void SetProtection(bool protection) { FProtection = protection; }
  // A protected rewrite of an existing target hands its complete temporary file to batch at
  // Close instead of syncing and renaming it there (see TPlacementBatch); nullptr: no batch.
  void SetPlacementBatch(TPlacementBatch* batch) { FBatch = batch; }
  int Handle() const { return FHandle.Get(); }
  const std::string& FileName() const { return FFileName; }
  // The file actually opened: the resolved name, or the temporary file of a protected rewrite.
  const std::string& TempFileName() const { return FTempFileName; }
  std::int64_t FilePos() const { return FFilePos; }
  std::int64_t FileSize() const { return FFileSize; }
  bool Opened() const { return FHandle.Valid(); }

 private:
  // The name the user sees in error messages: the target, also while its temporary file is
  // being written.
  const std::string& ShownName() const { return FProtected ? FTargetName : FTempFileName; }
  bool OpenHandle(std::uint32_t flags);
  bool CopyTargetIntoTemp();
  bool QuerySize();
  bool DetectCharset();
  bool ContentIsUtf8();
  bool SysSeek(std::int64_t absolutePos);
  bool DoBlockRead(void* buffer, std::size_t count);
  bool DoBlockWrite(const void* buffer, std::size_t count);
  bool SyncBuffer();
  bool SaveBuffer();
  bool LoadBlock();
  void ReleaseBuffer();
  bool ReplaceTarget();
  void StatTarget();
  bool SyncTempFile();
  void RemoveTempFile();

  TFileCharset FCharset = fcUTF8;
  bool FProtection = true;
  TCharset FAnsiCharset = kDefaultCharset;
  bool FDetectUtf8 = false;
  bool FUtf8Detected = false;
  TPlacementBatch* FBatch = nullptr;
  TFd FHandle;
  std::string FFileName;
  std::string FTempFileName;
  std::string FTargetName;  // resolved target of a protected rewrite
  TFileMode FMode = fmReadOnly;
  std::vector<unsigned char> FBuffer;
  std::int64_t FBufStart = INT64_MAX;
  std::int64_t FBufEnd = 0;
  std::int64_t FBufferSize = kFileBufferSize;
  std::int64_t FBufDataEnd = 0;  // behind the last byte loaded or written in the window
  bool FNeedSaveBuffer = false;
  bool FWriteFailed = false;  // a write of this opening failed: a protected close keeps the target
  bool FProtected = false;    // this opening writes a temporary file
  bool FSizeKnown = false;    // FFileSize was taken when the handle was opened
  // What the target of a protected opening was when it was opened.
  bool FTargetExists = false;
  bool FTargetIsFolder = false;
  std::uint32_t FTargetMode = 0;
  std::uint32_t FTargetOwner = 0;
  std::uint32_t FTargetGroup = 0;
  std::int64_t FFileBegin = 0;
  std::int64_t FFilePos = 0;
  std::int64_t FFileSize = 0;
  // The checksum of a protected rewrite written from its start onwards, for the thread's write
  // observer; FHashing ends at the first write elsewhere.
  bool FHashing = false;
  std::int64_t FHashedEnd = 0;
  THash64 FWriteHash;
};

// The whole file as it is stored, byte-order mark included. False when the file could not be
// opened or not be read whole (reported); bytes is empty then.
bool ReadFileBytes(std::string_view fileName, std::string& bytes);
// Whole-file text. ReadTextFile converts by the byte-order mark into UTF-8; a file without one
// reads as UTF-8 when DetectTextEncoding says so, else in ansiCharset. False only when the file
// could not be opened.
bool ReadTextFile(std::string_view fileName, std::string& text,
                  TCharset ansiCharset = kDefaultCharset);
std::string ReadTextFile(std::string_view fileName);
// Writes UTF-8 text as fcUTF8 (with BOM) or fcAnsi (in ansiCharset); skips an unchanged file
// when not appending. A rewrite of an existing file goes to the calling thread's placement batch
// when one is installed (ThreadPlacementBatch): the file keeps its old content until the batch
// places the new one.
bool WriteTextFile(std::string_view fileName, std::string_view text, bool append = false,
                   TFileCharset charset = fcUTF8, TCharset ansiCharset = kDefaultCharset);
// True when the file (behind any BOM) holds exactly these bytes.
bool SameFileContent(std::string_view fileName, std::string_view bytes);
// True when WriteTextFile(fileName, text, false, charset) would leave the file untouched: what
// a preview of a write asks.
bool TextFileHolds(std::string_view fileName, std::string_view text, TFileCharset charset,
                   TCharset ansiCharset = kDefaultCharset);
// The bytes WriteTextFile(fileName, text, false, charset, ansiCharset) puts into a file: the
// byte-order mark of charset and the encoded text; nullopt for a charset it cannot write. Touches
// no file, so that another thread can make the bytes of the next files while one is written.
std::optional<std::string> TextFileBytes(std::string text, TFileCharset charset,
                                         TCharset ansiCharset = kDefaultCharset);
// Writes bytes made as TextFileBytes makes them (the byte-order mark of charset and the text) as
// WriteTextFile writes a new text: an unchanged file is left untouched, a rewrite of an existing
// file goes to the calling thread's placement batch.
bool WriteTextFileBytes(std::string_view fileName, std::string_view bytes, TFileCharset charset);

}  // namespace parlovex
