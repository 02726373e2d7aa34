// Keeps the messages a run reports row by row short: the first few of each kind are shown, the
// rest are counted and summed up in one line per kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/uTypes.h"

namespace parlovex {

class TRunReport;

// Messages of one kind shown before the rest of that kind are only counted. A table padded with
// millions of empty rows would otherwise give one line per row, in the messages and in the log.
inline constexpr std::uint32_t kRowMessagesShown = 10;

// The per-row messages of one run on one thread; not shared between threads.
class TRowMessageCap {
 public:
  // The sums go to Report.
  explicit TRowMessageCap(TRunReport& Report, std::uint32_t Shown = kRowMessagesShown);
  // Reports the sums (Finish) when that was not done, also when an error leaves the run.
  ~TRowMessageCap();
  TRowMessageCap(const TRowMessageCap&) = delete;
  TRowMessageCap& operator=(const TRowMessageCap&) = delete;

  // Counts a message of the kind (its name as the sum shows it, "Bad Id"); true when the message
  // is to be reported, false when it is only counted: its arguments need not be built then.
  bool Admit(std::string_view Kind, TMessageLevel Level);
  // Reports, for every kind with messages that were not shown, in the order the kinds first
  // came, "%1: ... and %2 more rows like it." at the worst level among those messages; once.
  void Finish();

 private:
  struct TKind {
    std::string Name;
    std::uint64_t Count = 0;
    TMessageLevel WorstHidden = mlNone;
  };
  std::uint32_t FShown;
  std::vector<TKind> FKinds;  // a handful: looked through in order
  bool FFinished = false;
  TRunReport& FReport;
};

// True when a message of the kind is to be reported: always without a cap.
inline bool AdmitRowMessage(TRowMessageCap* Cap, std::string_view Kind, TMessageLevel Level) {
  return !Cap || Cap->Admit(Kind, Level);
}

}  // namespace parlovex
