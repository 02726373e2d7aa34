// How the file layer asks and reports: a small interface the program installs once (the message
// functions implement it, see MessageFileReport in uMsg). Until one is installed every question
// is answered Ignore and nothing is reported, so the file layer depends on nothing above it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace parlovex {

class TFileReport {
 public:
  virtual ~TFileReport() = default;

  // A failed operation on fileName (errno code) that may be repeated: true = Retry.
  virtual bool AskIORetry(std::string_view fileName, int code);
  // The same with a ready text.
  virtual bool AskRetry(std::string_view text);
  // A failure that ends the operation, by errno code or ready text.
  virtual void ReportIOError(std::string_view fileName, int code);
  virtual void ReportFileError(std::string_view fileName, std::string_view text);
  // A warning whose "%1", ... are filled with params.
  virtual void Warning(std::string_view text, std::span<const std::string> params);
  // Debug lines: DebugEnabled() says whether building one is worth it.
  virtual bool DebugEnabled();
  virtual void Debug(std::string_view line);
};

// Installs the program's report (nullptr: the quiet default) and returns the previous one. The
// object must outlive every file operation.
TFileReport* SetFileReport(TFileReport* report);
// The installed report, or the quiet default.
TFileReport& FileReport();

// "Error Code " + code + " - " + the system's message (trimmed, at most 260 characters).
std::string SystemErrorText(int code);

}  // namespace parlovex
