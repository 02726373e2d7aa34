// The cap on per-row run messages and the sums it reports.
#include "history/models/uRowMessageCap.h"

#include "framework/core/uOutputFormat.h"
#include "history/models/uRunMessage.h"
#include "history/models/uRunTexts.h"

namespace parlovex {

TRowMessageCap::TRowMessageCap(TRunReport& Report, std::uint32_t Shown)
    : FShown(Shown), FReport(Report) {}

TRowMessageCap::~TRowMessageCap() {
  try {
    Finish();
  } catch (...) {
    // A run message never fails towards the run.
  }
}

bool TRowMessageCap::Admit(std::string_view Kind, TMessageLevel Level) {
  TKind* kind = nullptr;
  for (TKind& known : FKinds)
    if (known.Name == Kind) {
      kind = &known;
      break;
    }
  if (!kind) kind = &FKinds.emplace_back(TKind{std::string(Kind)});
  if (++kind->Count <= FShown) return true;
  if (kind->WorstHidden == mlNone || Level > kind->WorstHidden) kind->WorstHidden = Level;
  return false;
}

void TRowMessageCap::Finish() {
  if (FFinished) return;
  FFinished = true;
  for (const TKind& kind : FKinds) {
    if (kind.Count <= FShown) continue;
    // Rows not converted among them make the sum an error.
    FReport.Add(
        kind.WorstHidden >= mlError ? TRunText::rtMoreRowsLikeItError : TRunText::rtMoreRowsLikeIt,
        {kind.Name, Int64ToText(static_cast<std::int64_t>(kind.Count - FShown), 0, nkLocale)});
  }
}

}  // namespace parlovex
