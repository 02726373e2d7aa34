// Where a run may write: only inside the real folder of the target it was given, so that a
// symbolic link in the target (a history file, a contact folder) never leads a write out of it.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace parlovex {

class TRunReport;

// The bounds of the calling thread's run while the object lives: installed by its constructor,
// the previous bounds come back when it is destroyed (on the same thread).
class TTargetBounds {
 public:
  // Target: the folder as the run was given it, ending with "/".
  // Report: where a path leading out is reported.
  TTargetBounds(std::string Target, TRunReport& Report);
  ~TTargetBounds();
  TTargetBounds(const TTargetBounds&) = delete;
  TTargetBounds& operator=(const TTargetBounds&) = delete;

  // True when a write to Path (links followed as the file layer follows them, missing folders
  // made) lands inside the target.
  bool Holds(const std::string& Path);
  // Holds(Path); otherwise Path is reported (Warning), once however often it is asked for.
  bool Admit(const std::string& Path);

 private:
  std::string FTarget;
  std::string FRealTarget;  // absolute, without links, ending with "/"
  std::unordered_set<std::string> FReported;
  // The folders asked for so far, as written, and where they lead ("/"-ended): a run writes many
  // files into few folders, and resolving every level of each path again costs more than the
  // write itself.
  std::unordered_map<std::string, std::string> FRealFolders;
  TTargetBounds* FPrevious;
  TRunReport& FReport;
};

// Whether the calling thread may write Path: TTargetBounds::Admit of its run's bounds, true when
// no bounds are installed. A caller that gets false leaves Path alone (neither reads it as a
// target nor writes it) and counts it as not written.
bool WriteStaysInTarget(const std::string& Path);

}  // namespace parlovex
