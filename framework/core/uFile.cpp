#include "framework/core/uFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "framework/core/uCharset.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uFileReport.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uPlacementBatch.h"
#include "framework/core/uWriteObserver.h"
#include "framework/platform/uFd.h"
#include "framework/platform/uFileSystem.h"

namespace parlovex {

const std::array<std::string_view, kFileCharsetCount> FileCharsetMarks = {
    std::string_view(),
    std::string_view("\xEF\xBB\xBF", 3),
    std::string_view("\xFE\xFF", 2),
    std::string_view("\xFF\xFE", 2),
    std::string_view("\x00\x00\xFE\xFF", 4),
    std::string_view("\xFF\xFE\x00\x00", 4),
    std::string_view("+/v8", 4),
    std::string_view("+/v9", 4),
    std::string_view("+/v+", 4),
    std::string_view("+/v/", 4),
    std::string_view("\xF7\x64\x4C", 3),
    std::string_view("\xDD\x73\x66\x73", 4),
    std::string_view("\x0E\xFE\xFF", 3),
    std::string_view("\xFB\xEE\x28", 3),
    std::string_view("\xFB\xEE\x28\xFF", 4),
    std::string_view("\x84\x31\x95\x33", 4)};

namespace {

constexpr std::array<std::string_view, 4> kFileModeNames = {"Read Only", "Rewrite", "Append",
                                                            "Read And Write"};

// Detection order: the table order, except that a BOM that begins another is tried after it.
constexpr std::array<TFileCharset, kFileCharsetCount - 1> kDetectionOrder = {
    fcUTF8,  fcUTF16BE, fcUTF32LE,   fcUTF16LE, fcUTF32BE, fcUTF7a, fcUTF7b,  fcUTF7c,
    fcUTF7d, fcUTF1,    fcUTFEBCDIC, fcSCSU,    fcBOCU1b,  fcBOCU1, fcGB18030};

std::atomic<std::uint32_t> gReadCount{0};
std::atomic<std::uint64_t> gReadBytes{0};
std::atomic<std::uint32_t> gWriteCount{0};
std::atomic<std::uint64_t> gWriteBytes{0};

void LogDebug(std::string_view text) {
  FileReport().Debug(text);
}

void FileWarning(std::string_view text, std::string_view fileName) {
  const std::array<std::string, 1> params = {std::string(fileName)};
  FileReport().Warning(text, params);
}

void FileWarning(std::string_view text) {
  FileReport().Warning(text, {});
}

std::string ByteText(std::uint64_t count) {
  return ByteCountToText(static_cast<std::int64_t>(count), nkFixed);
}

// A fresh name for the temporary file of a protected rewrite, hidden in the target's folder.
std::string TempNameFor(const std::string& target) {
  static constexpr std::string_view kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::size_t slash = target.rfind(PathDelim);
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kChars[random() % kChars.size()];
  return folder + ".~" + name + "." + suffix;
}

// The file a protected rewrite replaces: the final target of a symbolic link, else the path.
// st receives what lstat found at the path (its mode is 0 when nothing is there).
std::string RewriteTarget(const std::string& path, struct stat& st) {
  st = {};
  if (::lstat(path.c_str(), &st) != 0) {
    st = {};
  } else if (S_ISLNK(st.st_mode)) {
    st = {};
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string result(real);
      std::free(real);
      if (::stat(result.c_str(), &st) != 0) st = {};
      return result;
    }
    // A dangling link: the rename replaces the link itself, which gives the new file neither
    // owner nor permissions (st stays empty).
  }
  return path;
}

// True when the file at path may not be written: no write bit at all (the read-only mark a
// user sets with chmod a-w, which root would otherwise override) or no write permission for this
// process. Renaming a new file over it would only need the folder's permission, and would quietly
// undo the user's choice and take the file over.
bool IsWriteProtected(const std::string& path, std::uint32_t mode) {
  if ((mode & 0222) == 0) return true;
  if (!S_ISREG(mode)) return false;
  // Asking the system to open it for writing (nothing is written) applies exactly the rights
  // the process has, file-system identity included.
  const TFd probe(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  return !probe.Valid() && (errno == EACCES || errno == EPERM || errno == EROFS);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind(PathDelim);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// How a transfer loop ended: every piece moved (or the file ended), the user gave up after an
// error, or the position could not be restored for a retry.
enum class TTransferEnd { teFinished, teIgnored, teSeekFailed };

// Moves Count bytes in pieces of at most 1 GiB through Call(offset, size), which returns what a
// read or write system call returns. Interrupted calls repeat; another error is offered to
// AskRetry(code); on Retry, Reseek() restores the starting position and the whole transfer
// starts again from the first byte.
template <typename TCall, typename TAskRetry, typename TReseek>
TTransferEnd TransferAll(std::size_t count, std::size_t& done, TCall call, TAskRetry askRetry,
                         TReseek reseek) {
  done = 0;
  while (done < count) {
    const std::size_t piece = std::min<std::size_t>(count - done, 0x40000000);
    const ssize_t moved = RetryOnInterrupt([&] { return call(done, piece); });
    if (moved > 0) {
      done += static_cast<std::size_t>(moved);
      continue;
    }
    if (moved == 0) break;
    const int code = errno;
    if (code == 0) break;
    if (!askRetry(code)) return TTransferEnd::teIgnored;
    if (!reseek()) return TTransferEnd::teSeekFailed;
    done = 0;
  }
  return TTransferEnd::teFinished;
}

}  // namespace

std::string_view FileModeName(TFileMode mode) {
  return kFileModeNames[static_cast<std::size_t>(mode)];
}

TFileIOCounters FileIOCounters() {
  return {gReadCount.load(std::memory_order_relaxed), gReadBytes.load(std::memory_order_relaxed),
          gWriteCount.load(std::memory_order_relaxed), gWriteBytes.load(std::memory_order_relaxed)};
}

void SetFileIOCounters(const TFileIOCounters& counters) {
  gReadCount.store(counters.ReadCount, std::memory_order_relaxed);
  gReadBytes.store(counters.ReadBytes, std::memory_order_relaxed);
  gWriteCount.store(counters.WriteCount, std::memory_order_relaxed);
  gWriteBytes.store(counters.WriteBytes, std::memory_order_relaxed);
}

// ---- TFile ---------------------------------------------------------------------------------

TFile::TFile() = default;

TFile::~TFile() {
  if (!Opened()) return;
  try {
    FileWarning("Forcing close of file %1.", FTempFileName);
    Close(true, true);
  } catch (...) {
    // Nothing may leave a destructor; make sure the handle and the temporary file go.
    FHandle.Close();
    if (FProtected) ::unlink(FTempFileName.c_str());
  }
}

bool TFile::Open(std::string_view fileName, TFileMode mode, std::uint32_t flags) {
  if (Opened()) {
    FileWarning("Forcing close file %1.", fileName);
    Close(true, false);
  }
  FFileName = std::string(fileName);
  FFilePos = 0;
  FMode = mode;
  ReleaseBuffer();
  FBufferSize = kFileBufferSize;
  FFileBegin = 0;
  FFileSize = 0;
  FWriteFailed = false;
  FSizeKnown = false;
  FProtected = FProtection && (mode == fmRewrite || mode == fmReadAndWrite);
  FHashing = FProtected && mode == fmRewrite && ThreadWriteObserver() != nullptr;
  FHashedEnd = 0;
  FWriteHash.Reset();
  // Names reach the file layer resolved: a file found on disk is opened under its own name.
  const std::string& resolved = FFileName;
  if (FProtected) {
    struct stat st {};
    FTargetName = RewriteTarget(resolved, st);
    FTargetExists = st.st_mode != 0;
    FTargetIsFolder = S_ISDIR(st.st_mode);
    FTargetMode = static_cast<std::uint32_t>(st.st_mode);
    FTargetOwner = static_cast<std::uint32_t>(st.st_uid);
    FTargetGroup = static_cast<std::uint32_t>(st.st_gid);
    FTempFileName = TempNameFor(FTargetName);
  } else {
    FTargetName.clear();
    FTempFileName = resolved;
  }
  if (FileReport().DebugEnabled()) {
    LogDebug("Opening for " + std::string(FileModeName(mode)) + " " + FTempFileName);
  }
  if (!OpenHandle(flags)) return false;

  // The temporary file of a protected rewrite was created empty by this opening.
  const bool freshTemp = FProtected && mode == fmRewrite;
  if (!freshTemp && !FSizeKnown && !QuerySize()) {
    FHandle.Close();
    if (FProtected) ::unlink(FTempFileName.c_str());
    return false;
  }
  FFileBegin = 0;
  const bool noBom = (flags & kFileFlagNoBom) != 0;
  switch (mode) {
    case fmRewrite:
      if (!freshTemp) Truncate();
      if (!noBom) WriteNoConversion(FileCharsetMarks[static_cast<std::size_t>(FCharset)]);
      break;
    case fmAppend:
      if (FFileSize > 0) {
        SeekEnd();
      } else if (!noBom) {
        WriteNoConversion(FileCharsetMarks[static_cast<std::size_t>(FCharset)]);
      }
      break;
    case fmReadOnly:
    case fmReadAndWrite:
      if (!noBom && (flags & kFileFlagNoBuffering) == 0) DetectCharset();
      break;
  }
  return true;
}

bool TFile::OpenHandle(std::uint32_t flags) {
  // The name shown to the user: the target, also while its temporary file is being written.
  const std::string& shownName = ShownName();
  for (bool first = true;; first = false) {
    int code = 0;
    if (FProtected) {
      // A folder where the file should be is refused now rather than at the rename.
      if (!first) StatTarget();
      if (FTargetIsFolder) code = EISDIR;
      // A write-protected file is the user's choice: it is left as it is unless they change it
      // and retry.
      if (code == 0 && FTargetExists && IsWriteProtected(FTargetName, FTargetMode)) {
        if (!FileReport().AskRetry("Cannot write '" + shownName +
                                   "': the file is write-protected; it is left as it is."))
          return false;
        continue;
      }
    }
    if (code == 0) {
      int openFlags = O_CLOEXEC;
      switch (FMode) {
        case fmReadOnly:
          openFlags |= O_RDONLY;
          break;
        case fmRewrite:
        case fmAppend:
          openFlags |= O_WRONLY | O_CREAT;
          break;
        case fmReadAndWrite:
          openFlags |= O_RDWR | O_CREAT;
          break;
      }
      if (FProtected) openFlags |= O_EXCL;
      FHandle.Reset(
          RetryOnInterrupt([&] { return ::open(FTempFileName.c_str(), openFlags, 0666); }));
      if (!FHandle.Valid()) {
        code = errno;
        if (code == EEXIST && FProtected) {
          FTempFileName = TempNameFor(FTargetName);
          continue;
        }
      } else if (!FProtected) {
        // (A protected opening creates its file: it cannot be a folder.)
        struct stat st {};
        if (::fstat(FHandle.Get(), &st) == 0) {
          if (S_ISDIR(st.st_mode)) {
            FHandle.Close();
            code = EISDIR;
          } else {
            FFileSize = static_cast<std::int64_t>(st.st_size);
            FSizeKnown = true;
          }
        }
      }
    }
    if (FHandle.Valid()) break;
    if (code == 0 || !FileReport().AskIORetry(shownName, code)) return false;
    if (FProtected) FTempFileName = TempNameFor(FTargetName);
  }

  if (FProtected) {
    const bool targetExists = FTargetExists;
    // The new file keeps the owner and permissions of the one it replaces.
    if (targetExists) {
      // Owner first (a change of owner clears set-id bits), then the permissions; both are
      // best effort: a user who may not give the file away keeps it as their own.
      if (FTargetOwner != ::geteuid() || FTargetGroup != ::getegid()) {
        [[maybe_unused]] const int owned = ::fchown(FHandle.Get(), FTargetOwner, FTargetGroup);
      }
      ::fchmod(FHandle.Get(), FTargetMode & 07777);
    }
    if (targetExists && FMode == fmReadAndWrite && !CopyTargetIntoTemp()) {
      FHandle.Close();
      ::unlink(FTempFileName.c_str());
      return false;
    }
  }
  // The hint only steers read-ahead, which a small file does not need.
  constexpr std::int64_t kReadAheadSize = 1 << 20;
  const bool small = FSizeKnown && FFileSize < kReadAheadSize;
  if ((flags & kFileFlagSequentialScan) && FMode != fmRewrite && !small)
    ::posix_fadvise(FHandle.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool TFile::CopyTargetIntoTemp() {
  for (;;) {
    const TFd sourceFile(::open(FTargetName.c_str(), O_RDONLY | O_CLOEXEC));
    const int source = sourceFile.Get();
    int code = source < 0 ? errno : 0;
    if (source >= 0) {
      std::vector<char> block(static_cast<std::size_t>(kFileBufferSize));
      off_t offset = 0;
      for (;;) {
        const ssize_t got =
            RetryOnInterrupt([&] { return ::pread(source, block.data(), block.size(), offset); });
        if (got < 0) {
          code = errno;
          break;
        }
        if (got == 0) break;
        ssize_t done = 0;
        while (done < got) {
          const ssize_t put = RetryOnInterrupt([&] {
            return ::pwrite(FHandle.Get(), block.data() + done,
                            static_cast<std::size_t>(got - done), offset + done);
          });
          if (put < 0) {
            code = errno;
            break;
          }
          done += put;
        }
        if (code != 0) break;
        offset += got;
      }
    }
    if (code == 0) return true;
    if (!FileReport().AskIORetry(FTargetName, code)) return false;
    if (::ftruncate(FHandle.Get(), 0) != 0) return false;
  }
}

bool TFile::QuerySize() {
  for (;;) {
    struct stat st {};
    if (::fstat(FHandle.Get(), &st) == 0) {
      FFileSize = static_cast<std::int64_t>(st.st_size);
      return true;
    }
    const int code = errno;
    if (code == 0 || !FileReport().AskRetry(SystemErrorText(code) + ": " + ShownName()))
      return false;
  }
}

bool TFile::DetectCharset() {
  unsigned char head[4] = {32, 32, 32, 32};
  const std::int64_t headSize = std::min<std::int64_t>(4, FFileSize);
  FCharset = fcAnsi;  // no byte-order mark
  if (headSize > 0) {
    if (!SysSeek(0)) return false;
    if (!DoBlockRead(head, static_cast<std::size_t>(headSize))) return false;
  }
  const std::string_view start(reinterpret_cast<const char*>(head), 4);
  bool marked = false;
  for (TFileCharset charset : kDetectionOrder) {
    const std::string_view mark = FileCharsetMarks[static_cast<std::size_t>(charset)];
    if (start.starts_with(mark)) {
      FCharset = charset;
      FFileBegin = static_cast<std::int64_t>(mark.size());
      FFileSize -= FFileBegin;
      marked = true;
      break;
    }
  }
  FUtf8Detected = false;
  if (!marked && FDetectUtf8 && FCharset == fcAnsi && FFileSize > 0) {
    if (!SeekBegin()) return false;
    FUtf8Detected = ContentIsUtf8();
    if (FUtf8Detected) FCharset = fcUTF8;
  }
  return SeekBegin();
}

// Reads the content in pieces that end behind a byte below 0x80 (no UTF-8 sequence holds one,
// so each piece is judged on its own) and stops at the first piece that is not UTF-8.
bool TFile::ContentIsUtf8() {
  constexpr std::size_t kPiece = 1 << 20;
  // Each piece is read straight behind what is still pending: most files are one piece, read
  // into one string of their own size.
  std::string pending;
  std::int64_t left = FFileSize;
  bool beyondAscii = false;
  while (left > 0) {
    const auto take = static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece));
    const std::size_t kept = pending.size();
    pending.resize(kept + take);
    if (!DoBlockRead(pending.data() + kept, take)) return false;
    left -= static_cast<std::int64_t>(take);
    std::size_t cut = pending.size();
    if (left > 0) {
      while (cut > 0 && static_cast<unsigned char>(pending[cut - 1]) >= 0x80) --cut;
      if (cut == 0) continue;  // no boundary yet: keep collecting
    } else if (beyondAscii) {
      // A character cut short at the very end is forgiven after a complete one, as in
      // DetectTextEncoding of the whole content: one complete character stands for those seen.
      pending.insert(0, "\xC2\xA0");
      cut += 2;
    }
    const TTextEncoding piece = DetectTextEncoding(std::string_view(pending).substr(0, cut));
    if (piece == TTextEncoding::Ansi) return false;
    if (piece == TTextEncoding::Utf8) beyondAscii = true;
    pending.erase(0, cut);
  }
  return beyondAscii;
}

bool TFile::SysSeek(std::int64_t absolutePos) {
  for (;;) {
    if (::lseek(FHandle.Get(), static_cast<off_t>(absolutePos), SEEK_SET) >= 0) return true;
    const int code = errno;
    if (code == 0) return true;
    if (!FileReport().AskIORetry(ShownName(), code)) return false;
  }
}

bool TFile::Seek(std::int64_t pos) {
  if (!Opened()) return false;
  if (!SysSeek(FFileBegin + pos)) return false;
  FFilePos = pos;
  return true;
}

bool TFile::BlockRead(void* buffer, std::size_t count) {
  if (!SyncBuffer()) return false;
  return DoBlockRead(buffer, count);
}

bool TFile::BlockWrite(const void* buffer, std::size_t count) {
  if (!SyncBuffer()) return false;
  return DoBlockWrite(buffer, count);
}

bool TFile::SyncBuffer() {
  if (!Opened()) return false;
  if (FBuffer.empty()) return true;
  if (FNeedSaveBuffer && !SaveBuffer()) return false;
  // A transfer past the buffer may change the bytes it holds.
  FBufStart = INT64_MAX;
  FBufEnd = 0;
  FBufDataEnd = 0;
  return true;
}

bool TFile::DoBlockRead(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  const TTransferEnd end = TransferAll(
      count, done,
      [&](std::size_t at, std::size_t n) { return ::read(FHandle.Get(), bytes + at, n); },
      [&](int code) { return FileReport().AskIORetry(ShownName(), code); },
      [&] { return SysSeek(FFileBegin + FFilePos); });
  if (end == TTransferEnd::teSeekFailed) return false;
  if (end == TTransferEnd::teIgnored) {
    FFilePos += static_cast<std::int64_t>(done);
    SysSeek(FFileBegin + FFilePos);
    return false;
  }
  gReadCount.fetch_add(1, std::memory_order_relaxed);
  gReadBytes.fetch_add(done, std::memory_order_relaxed);
  bool result = true;
  if (done == count) {
    if (FileReport().DebugEnabled())
      LogDebug("Reading " + ByteText(count) + " from " + FTempFileName);
  } else {
    FileWarning("Reading only " + ByteText(done) + "/" + ByteText(count) + " from " +
                FTempFileName);
    result = false;
  }
  FFilePos += static_cast<std::int64_t>(done);
  return result;
}

bool TFile::DoBlockWrite(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  const TTransferEnd end = TransferAll(
      count, done,
      [&](std::size_t at, std::size_t n) { return ::write(FHandle.Get(), bytes + at, n); },
      [&](int code) { return FileReport().AskIORetry(ShownName(), code); },
      [&] { return SysSeek(FFileBegin + FFilePos); });
  if (end == TTransferEnd::teSeekFailed) {
    FWriteFailed = true;
    return false;
  }
  if (end == TTransferEnd::teIgnored) {
    FWriteFailed = true;
    FFilePos += static_cast<std::int64_t>(done);
    FFileSize = std::max(FFileSize, FFilePos);
    SysSeek(FFileBegin + FFilePos);
    return false;
  }
  gWriteCount.fetch_add(1, std::memory_order_relaxed);
  gWriteBytes.fetch_add(done, std::memory_order_relaxed);
  if (FHashing) {
    FHashing = FFileBegin + FFilePos == FHashedEnd;
    if (FHashing) FWriteHash.Add(bytes, done);
    FHashedEnd += static_cast<std::int64_t>(done);
  }
  if (done == count) {
    if (FileReport().DebugEnabled())
      LogDebug("Writing " + ByteText(count) + " to " + FTempFileName);
  } else {
    FileWarning("Writing only " + ByteText(done) + "/" + ByteText(count) + " to " + FTempFileName);
  }
  FFilePos += static_cast<std::int64_t>(done);
  FFileSize = std::max(FFileSize, FFilePos);
  return true;
}

void TFile::ReleaseBuffer() {
  FBuffer.clear();
  FBuffer.shrink_to_fit();
  FBufStart = INT64_MAX;
  FBufEnd = 0;
  FBufDataEnd = 0;
  FNeedSaveBuffer = false;
}

bool TFile::SaveBuffer() {
  if (!FNeedSaveBuffer) return true;
  // Only the bytes that were loaded or written: a window opened by writing holds nothing else.
  const std::int64_t last = std::min({FBufEnd, FFileSize - 1, FBufDataEnd - 1});
  const std::int64_t pos = FFilePos;
  bool ok = true;
  if (last >= FBufStart) {
    ok = SysSeek(FFileBegin + FBufStart);
    if (ok) {
      FFilePos = FBufStart;
      ok = DoBlockWrite(FBuffer.data(), static_cast<std::size_t>(last - FBufStart + 1));
    }
  }
  if (!ok) FWriteFailed = true;
  FFilePos = pos;
  SysSeek(FFileBegin + FFilePos);
  if (ok) FNeedSaveBuffer = false;
  return ok;
}

bool TFile::LoadBlock() {
  if (FNeedSaveBuffer && !SaveBuffer()) return false;
  const std::int64_t pos = FFilePos;
  FBufStart = pos - pos % FBufferSize;
  FBufEnd = std::min(FBufStart + FBufferSize - 1, FFileSize - 1);
  FBufDataEnd = FBufStart;
  const std::size_t want = static_cast<std::size_t>(FBufEnd - FBufStart + 1);
  // The buffer holds what the window needs, up to FBufferSize: a small file gets a small one,
  // which grows when the file has grown by writing.
  if (FBuffer.size() < want) FBuffer.resize(want);
  bool ok = SysSeek(FFileBegin + FBufStart);
  if (ok) {
    FFilePos = FBufStart;
    ok = DoBlockRead(FBuffer.data(), want);
  }
  const std::int64_t got = FFilePos - FBufStart;
  FFilePos = pos;
  if (!ok) {
    // The file ended early or could not be read: what came is kept, reading stops behind it.
    FBufEnd = FBufStart + got - 1;
    FBufDataEnd = FBufStart + got;
    FFileSize = std::min(FFileSize, FBufStart + got);
    return got > pos - FBufStart;
  }
  FBufDataEnd = FBufStart + got;
  return true;
}

bool TFile::ReadlnNoConversion(std::string& line) {
  line.clear();
  if (!Opened() || Eof()) return false;
  const bool wide = FCharset == fcUTF16LE;
  while (!Eof()) {
    if (FFilePos < FBufStart || FFilePos > FBufEnd) {
      if (!LoadBlock()) {
        FFilePos = std::max(FFilePos, FFileSize);
        return !line.empty();
      }
    }
    const std::int64_t end = std::min(FBufEnd, FFileSize - 1) + 1;  // exclusive
    const unsigned char* data = FBuffer.data() - FBufStart;         // indexed by position
    if (!wide) {
      const unsigned char* from = data + FFilePos;
      const unsigned char* to = data + end;
      const auto* lf = static_cast<const unsigned char*>(std::memchr(from, '\n', to - from));
      const unsigned char* stop = lf ? lf : to;
      for (const unsigned char* p = from; p < stop;) {
        const auto* cr = static_cast<const unsigned char*>(std::memchr(p, '\r', stop - p));
        const unsigned char* pieceEnd = cr ? cr : stop;
        line.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(pieceEnd - p));
        p = cr ? cr + 1 : stop;
      }
      FFilePos = stop - data;
      if (lf) {
        ++FFilePos;
        return true;
      }
    } else {
      while (FFilePos < end) {
        const auto lo = static_cast<char>(data[FFilePos]);
        char hi = 0;
        bool split = false;
        if (FFilePos + 1 < end) {
          hi = static_cast<char>(data[FFilePos + 1]);
          FFilePos += 2;
        } else if (FFilePos + 1 >= FFileSize) {  // an odd last byte
          line.push_back(lo);
          ++FFilePos;
          continue;
        } else {  // a unit split by the end of the window
          ++FFilePos;
          if (!LoadBlock()) {
            FFilePos = std::max(FFilePos, FFileSize);
            line.push_back(lo);
            return true;
          }
          hi = static_cast<char>(FBuffer[static_cast<std::size_t>(FFilePos - FBufStart)]);
          ++FFilePos;
          split = true;
        }
        if (hi == 0 && lo == '\n') return true;
        if (hi != 0 || lo != '\r') {
          line.push_back(lo);
          line.push_back(hi);
        }
        if (split) break;
      }
    }
  }
  return true;
}

bool TFile::Readln(std::string& line) {
  const bool result = ReadlnNoConversion(line);
  switch (FCharset) {
    case fcAnsi:
      // A line of plain ASCII is already its UTF-8 form.
      if (!IsAscii(line)) line = AnsiToUtf8(line, FAnsiCharset);
      break;
    case fcUTF8:
      if (!IsValidUTF8(line)) line = UTF8ToText(line);
      break;
    case fcUTF16LE:
      line = Utf16LEToUtf8(line);
      break;
    default:
      line.clear();
      FileWarning("Unsupported charset in file %1", FFileName);
      break;
  }
  return result;
}

bool TFile::WriteNoConversion(std::string_view bytes) {
  if (!Opened()) return false;
  if (bytes.empty()) return true;
  // A window opened by writing spans FBufferSize; one loaded by reading may be smaller.
  if (FBuffer.size() < static_cast<std::size_t>(FBufferSize))
    FBuffer.resize(static_cast<std::size_t>(FBufferSize));
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (FFilePos < FBufStart || FFilePos > FBufEnd) {
      if (FNeedSaveBuffer && !SaveBuffer()) return false;
      FBufStart = FFilePos;
      FBufEnd = FBufStart + FBufferSize - 1;
      FBufDataEnd = FBufStart;
    }
    const std::size_t room = static_cast<std::size_t>(FBufEnd - FFilePos + 1);
    const std::size_t piece = std::min(room, bytes.size() - i);
    std::memcpy(FBuffer.data() + (FFilePos - FBufStart), bytes.data() + i, piece);
    FNeedSaveBuffer = true;
    FFilePos += static_cast<std::int64_t>(piece);
    FBufDataEnd = std::max(FBufDataEnd, FFilePos);
    FFileSize = std::max(FFileSize, FFilePos);
    i += piece;
  }
  return true;
}

bool TFile::Write(std::string_view utf8) {
  if (utf8.empty()) return true;
  switch (FCharset) {
    case fcAnsi:
      return WriteNoConversion(Utf8ToAnsi(utf8, FAnsiCharset));
    case fcUTF8:
      return IsValidUTF8(utf8) ? WriteNoConversion(utf8) : WriteNoConversion(TextToUTF8(utf8));
    case fcUTF16LE:
      return WriteNoConversion(Utf8ToUtf16LE(utf8));
    default:
      FileWarning("Unsupported charset in file %1", FFileName);
      return false;
  }
}

bool TFile::Writeln(std::string_view utf8) {
  std::string line;
  line.reserve(utf8.size() + 2);
  line.append(utf8).append("\r\n");
  return Write(line);
}

bool TFile::Truncate() {
  if (!SyncBuffer()) return false;
  for (;;) {
    if (RetryOnInterrupt([&] {
          return ::ftruncate(FHandle.Get(), static_cast<off_t>(FFileBegin + FFilePos));
        }) == 0)
      break;
    const int code = errno;
    if (code == 0) break;
    if (!FileReport().AskIORetry(ShownName(), code)) {
      FWriteFailed = true;
      return false;
    }
  }
  FFileSize = FFilePos;
  return SysSeek(FFileBegin + FFilePos);
}

bool TFile::FlushFileBuffers() {
  if (!Opened()) return false;
  if (FNeedSaveBuffer && !SaveBuffer()) return false;
  for (;;) {
    if (RetryOnInterrupt([&] { return ::fsync(FHandle.Get()); }) == 0) return true;
    const int code = errno;
    // Files that cannot be synchronised (pipes, some special files) have nothing to flush.
    if (code == 0 || code == EINVAL || code == EROFS) return true;
    if (!FileReport().AskIORetry(ShownName(), code)) {
      FWriteFailed = true;
      return false;
    }
  }
}

bool TFile::Close(bool changeDate, bool forced) {
  if (!Opened()) {
    FileWarning("Cannot again close file %1.", FTempFileName);
    return false;
  }
  if (FileReport().DebugEnabled()) LogDebug("Closing " + FTempFileName);
  bool result = true;
  // A protected file that is abandoned or already failed is removed: nothing more to save.
  const bool discard = FProtected && (forced || FWriteFailed);
  if (FNeedSaveBuffer && !discard && !SaveBuffer()) result = false;
  ReleaseBuffer();
  // A replacement handed to a batch is synced with the batch's other files.
  const bool deferred = FBatch && FProtected && FTargetExists;
  if (FProtected && FTargetExists && !forced && result && !FWriteFailed && !deferred) {
    // The new content must be on disk before it replaces the old file: a crash must never
    // leave an emptied file where the old one was. A file that replaces nothing is not synced
    // (see ReplaceTarget).
    result = SyncTempFile();
  }
  // A new temporary file got its times from the writes of this opening.
  const bool freshTemp = FProtected && FMode == fmRewrite;
  if (changeDate && FMode != fmReadOnly && !freshTemp) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::futimens(FHandle.Get(), times);
  }
  // A descriptor is gone after close() even when it reports an error, so it is never retried;
  // the error still counts (the data may not have been written).
  if (const int error = FHandle.Close()) {
    FileReport().ReportIOError(ShownName(), error);
    result = false;
  }

  if (FProtected) {
    bool replaced = false;
    if (!forced && result && !FWriteFailed && deferred) {
      FBatch->Add(FTempFileName, FTargetName, FFileName, static_cast<std::uint64_t>(FFileSize),
                  FHashing && FHashedEnd == FFileSize
                      ? std::optional<std::uint64_t>(FWriteHash.Value())
                      : std::nullopt);
      replaced = true;
    } else if (!forced && result && !FWriteFailed) {
      TWriteObserver* observer = ThreadWriteObserver();
      if (observer) observer->BeforePlace(FTargetName);
      replaced = ReplaceTarget();
      result = replaced;
      if (observer)
        observer->AfterPlace(FTargetName, replaced,
                             FHashing && FHashedEnd == FFileSize
                                 ? std::optional<std::uint64_t>(FWriteHash.Value())
                                 : std::nullopt);
    } else if (!forced && (FWriteFailed || !result)) {
      result = false;
    }
    if (!replaced) RemoveTempFile();
  }
  FProtected = false;
  return result;
}

void TFile::StatTarget() {
  struct stat st {};
  if (::stat(FTargetName.c_str(), &st) != 0) st = {};
  FTargetExists = st.st_mode != 0;
  FTargetIsFolder = S_ISDIR(st.st_mode);
  FTargetMode = static_cast<std::uint32_t>(st.st_mode);
  FTargetOwner = static_cast<std::uint32_t>(st.st_uid);
  FTargetGroup = static_cast<std::uint32_t>(st.st_gid);
}

// Writes the temporary file's data through to the disk (with the handle if still open).
bool TFile::SyncTempFile() {
  const bool own = !FHandle.Valid();
  const TFd ownHandle(own ? ::open(FTempFileName.c_str(), O_RDONLY | O_CLOEXEC) : -1);
  const int handle = own ? ownHandle.Get() : FHandle.Get();
  bool result = true;
  for (;;) {
    if (handle < 0) {
      // The temporary file is gone; the rename reports it.
      break;
    }
    if (RetryOnInterrupt([&] { return ::fdatasync(handle); }) == 0) break;
    const int code = errno;
    if (code == 0 || code == EINVAL) break;
    if (!FileReport().AskIORetry(FTargetName, code)) {
      result = false;
      break;
    }
  }
  return result;
}

bool TFile::ReplaceTarget() {
  // A target that did not exist when the file was opened: the new file replaces nothing, so a
  // crash cannot lose old content and it is not synced (a re-run writes it again). The rename
  // refuses to replace a file that appeared since; that one gets the synced replacement.
  if (!FTargetExists) {
    for (;;) {
      if (RetryOnInterrupt([&] {
            return ::renameat2(AT_FDCWD, FTempFileName.c_str(), AT_FDCWD, FTargetName.c_str(),
                               RENAME_NOREPLACE);
          }) == 0) {
        return true;
      }
      const int code = errno;
      if (code == EEXIST || code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        // Replacing after all (or a file system without the no-replace rename): sync first.
        if (!SyncTempFile()) return false;
      }
      break;
    }
  }
  for (;;) {
    if (RetryOnInterrupt([&] { return ::rename(FTempFileName.c_str(), FTargetName.c_str()); }) == 0)
      return true;
    const int code = errno;
    if (code == 0) return true;
    if (code == ENOENT && !FolderExists(FolderOf(FTargetName))) {
      FileReport().ReportIOError(FFileName, ENOENT);
      return false;
    }
    if (!FileReport().AskIORetry(FTargetName, code)) return false;
  }
}

void TFile::RemoveTempFile() {
  if (::unlink(FTempFileName.c_str()) == 0 && FileReport().DebugEnabled()) {
    LogDebug("Delete file \"" + FTempFileName + "\"");
  }
}

// ---- Whole-file text -----------------------------------------------------------------------

bool ReadFileBytes(std::string_view fileName, std::string& bytes) {
  bytes.clear();
  TFile file;
  // One read takes the whole file, byte-order mark included.
  if (!file.Open(fileName, fmReadOnly, kFileFlagSequentialScan | kFileFlagNoBom)) return false;
  if (file.FileSize() > 0) {
    try {
      bytes.resize(static_cast<std::size_t>(file.FileSize()));
    } catch (const std::exception&) {
      FileReport().ReportIOError(file.TempFileName(), ENOMEM);
      file.Close(true, false);
      return false;
    }
    // A file that could not be read whole is refused: a caller must not write it back.
    if (!file.BlockRead(bytes.data(), bytes.size())) {
      bytes.clear();
      file.Close(false, false);
      return false;
    }
  }
  file.Close(true, false);
  return true;
}

bool ReadTextFile(std::string_view fileName, std::string& text, TCharset ansiCharset) {
  text.clear();
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) return false;
  if (!bytes.empty()) {
    // The byte-order mark is recognised in the bytes read.
    TFileCharset charset = fcAnsi;  // no mark: UTF-8 or the ANSI code page, told by the bytes
    for (const TFileCharset candidate : kDetectionOrder) {
      const std::string_view mark = FileCharsetMarks[static_cast<std::size_t>(candidate)];
      if (std::string_view(bytes).starts_with(mark)) {
        charset = candidate;
        bytes.erase(0, mark.size());
        break;
      }
    }
    switch (charset) {
      case fcUTF8:
        text = IsValidUTF8(bytes) ? std::move(bytes) : UTF8ToText(bytes);
        break;
      case fcUTF16LE:
        text = Utf16LEToUtf8(bytes);
        break;
      default:
        if (IsAscii(bytes))
          text = std::move(bytes);
        else if (DetectTextEncoding(bytes) == TTextEncoding::Utf8)
          text = IsValidUTF8(bytes) ? std::move(bytes) : UTF8ToText(bytes);
        else
          text = AnsiToUtf8(bytes, ansiCharset);
        break;
    }
  }
  return true;
}

std::string ReadTextFile(std::string_view fileName) {
  std::string text;
  ReadTextFile(fileName, text);
  return text;
}

namespace {

// The bytes WriteTextFile puts behind the byte-order mark: text itself when it is already what
// goes out, else the conversion kept in converted; nullopt for a charset it cannot write.
std::optional<std::string_view> EncodedText(std::string_view text, TFileCharset charset,
                                            TCharset ansiCharset, std::string& converted) {
  switch (charset) {
    case fcAnsi:
      converted = Utf8ToAnsi(text, ansiCharset);
      return converted;
    case fcUTF8:
      if (IsValidUTF8(text)) return text;
      converted = TextToUTF8(text);
      return converted;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool TextFileHolds(std::string_view fileName, std::string_view text, TFileCharset charset,
                   TCharset ansiCharset) {
  std::string converted;
  const std::optional<std::string_view> bytes = EncodedText(text, charset, ansiCharset, converted);
  return bytes && SameFileContent(fileName, *bytes);
}

bool WriteTextFile(std::string_view fileName, std::string_view text, bool append,
                   TFileCharset charset, TCharset ansiCharset) {
  std::string converted;
  const std::optional<std::string_view> encoded =
      EncodedText(text, charset, ansiCharset, converted);
  if (!encoded) {
    // Writing nothing would empty the file: refuse instead.
    FileWarning("Unsupported charset.");
    return false;
  }
  const std::string_view bytes = *encoded;
  if (!append && SameFileContent(fileName, bytes)) return true;
  TFile file;
  file.SetCharset(charset);
  if (!append) file.SetPlacementBatch(ThreadPlacementBatch());
  // The byte-order mark and the text go out in one write, past the file's buffer.
  if (!file.Open(fileName, append ? fmAppend : fmRewrite,
                 kFileFlagSequentialScan | kFileFlagNoBom)) {
    return false;
  }
  const std::string_view mark = !append || file.FileSize() == 0
                                    ? FileCharsetMarks[static_cast<std::size_t>(charset)]
                                    : std::string_view();
  bool written;
  if (mark.empty()) {
    written = bytes.empty() || file.BlockWrite(bytes.data(), bytes.size());
  } else {
    std::string whole;
    whole.reserve(mark.size() + bytes.size());
    whole.append(mark).append(bytes);
    written = file.BlockWrite(whole.data(), whole.size());
  }
  const bool closed = file.Close(true, !written);
  return written && closed;
}

std::optional<std::string> TextFileBytes(std::string text, TFileCharset charset,
                                         TCharset ansiCharset) {
  std::string converted;
  const std::optional<std::string_view> encoded =
      EncodedText(text, charset, ansiCharset, converted);
  if (!encoded) return std::nullopt;
  const std::string_view mark = FileCharsetMarks[static_cast<std::size_t>(charset)];
  // Text that goes out as it is takes the mark in its own room.
  if (encoded->data() == text.data()) return std::move(text.insert(0, mark));
  converted.insert(0, mark);
  return converted;
}

bool WriteTextFileBytes(std::string_view fileName, std::string_view bytes, TFileCharset charset) {
  const std::string_view mark = FileCharsetMarks[static_cast<std::size_t>(charset)];
  if (SameFileContent(fileName, bytes.substr(std::min(mark.size(), bytes.size())))) return true;
  TFile file;
  file.SetCharset(charset);
  file.SetPlacementBatch(ThreadPlacementBatch());
  if (!file.Open(fileName, fmRewrite, kFileFlagSequentialScan | kFileFlagNoBom)) return false;
  const bool written = bytes.empty() || file.BlockWrite(bytes.data(), bytes.size());
  const bool closed = file.Close(true, !written);
  return written && closed;
}

bool SameFileContent(std::string_view fileName, std::string_view bytes) {
  const std::string path(fileName);
  const TFileStatus status = FileStatus(path);
  if (status.Kind != fkFile) return false;
  // Only a BOM (at most 4 bytes) may make a larger file hold the same content.
  if (status.Size < bytes.size() || status.Size > bytes.size() + 4) return false;
  TFile file;
  if (!file.Open(fileName, fmReadOnly, kFileFlagSequentialScan)) return false;
  bool same = static_cast<std::uint64_t>(file.FileSize()) == bytes.size();
  std::vector<char> block;
  std::size_t offset = 0;
  while (same && offset < bytes.size()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size() - offset, kFileBufferSize);
    block.resize(piece);
    same = file.BlockRead(block.data(), piece) &&
           std::memcmp(block.data(), bytes.data() + offset, piece) == 0;
    offset += piece;
  }
  file.Close(false, false);
  return same;
}

}  // namespace parlovex
