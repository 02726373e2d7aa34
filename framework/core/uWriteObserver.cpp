// The per-thread observer slot of the file layer.
#include "framework/core/uWriteObserver.h"

namespace parlovex {

namespace {

thread_local TWriteObserver* tObserver = nullptr;

}  // namespace

TWriteObserver* ThreadWriteObserver() {
  return tObserver;
}

TWriteObserverScope::TWriteObserverScope(TWriteObserver* observer) : FPrevious(tObserver) {
  tObserver = observer;
}

TWriteObserverScope::~TWriteObserverScope() {
  tObserver = FPrevious;
}

}  // namespace parlovex
