// The update check: fetches the version text from the program's web page, compares it with the
// running version and offers to open the download.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "framework/core/uTypes.h"

namespace parlovex {

// How long a check waits for the whole answer before it gives up.
inline constexpr std::chrono::milliseconds kUpdateTimeout{5000};
// How many redirects are followed (never from https to http).
inline constexpr int kUpdateMaxRedirects = 5;

// Starts the check and returns at once; call it on the window thread. The version text
// (UpdateAddress()) is fetched over http(s) and held in memory only: nothing downloaded is
// stored or run. A body larger than kMaxVersionTextSize is cut off at once. When the answer
// arrives, or after kUpdateTimeout, the outcome is shown on the window thread:
// - remote newer: the confirmation "New version R is available. Your version is L. Do you want
//   to download it?" (Yes/No); Yes opens piWeb + piInternalName + ".zip" in the browser;
// - local newer: the warning "You are using newer version L that version R on the web!";
// - equal, and only when explicitCheck: "You are using the latest version L.";
// - no answer, an HTTP error or a text that is not a version: the warning
//   "%1, can not receive project version from %2!" when explicitCheck, else that text in the
//   log only;
// - no address (a build that names none): "This build of the program names no address to
//   check for updates." when explicitCheck, else nothing.
// Then finished is called (when given). Needs a running event loop.
void CheckForUpdate(bool explicitCheck, std::function<void()> finished = {});

// The address checked: the override when set, else the address the build names
// (PARLOVEX_UPDATE_ADDRESS), which is empty unless the build sets it.
std::string UpdateAddress();
// Whether the check may start on its own: the global option says so, its period has passed
// since "LastUpdate" and there is an address to check.
bool AutomaticUpdateCheckDue(TDateTime now);
// Test hooks: replace the address (empty: the program's own) and the timeout.
void SetUpdateAddress(std::string address);
void SetUpdateTimeout(std::chrono::milliseconds timeout);

}  // namespace parlovex
