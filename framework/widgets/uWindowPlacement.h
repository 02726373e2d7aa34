// Window placement in the settings file. Reading takes the window's current size as the
// default.
#pragma once

#include <string>
#include <string_view>

#include "framework/settings/uDIniFile.h"

class QWidget;

namespace parlovex {

// The identifiers of the window state as the settings file stores them.
inline constexpr std::string_view kWindowStateIdentifiers[] = {"wsNormal", "wsMinimized",
                                                               "wsMaximized"};

// Window placement in the section named after the window: "WindowState" (sizeable windows;
// minimised is stored as normal), "Width" and "Height" (sizeable windows), "Left" and "Top"
// (centred by default). A maximised window keeps the normal placement stored before. A
// placement read that lies off every screen is moved onto the primary screen.
void RWFormPos(TDIniFile& ini, QWidget* form, bool save);
// Moves a window whose top edge cannot be reached on any screen onto the primary screen
// (centred, no larger than the screen's available area).
void KeepOnScreen(QWidget* form);

}  // namespace parlovex
