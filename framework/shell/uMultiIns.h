// The single-instance rule: the first start of the program for a user and program file owns a
// local socket; a later start hands its command line to it and ends.
//
// Threading: call everything on the window thread (the thread of the QApplication). A command
// line handed over is read on that thread from its event loop.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <string>
#include <string_view>

#include "framework/settings/uHandOver.h"

class QWidget;

namespace parlovex {

// True when this process is the first instance (it now listens for later starts), also when the
// socket could not be set up (reported as an error; start-up goes on). False when another
// instance runs: the command line was handed over to it (or the connection to it broke while
// handing over) and this process should end with exit code 1.
bool InitInstance(const std::string& commandLine);
// The window brought forward when a later start hands over its command line.
void SetInstanceWindow(QWidget* mainWindow);
// Closes the server and removes its socket; a later start becomes the first instance again.
void FinalizeInstance();

// The instance name: PARLOVEX_INSTANCE (or SetInstanceName) when given, else built from the
// program's real path and the login name (InstanceNameFor).
std::string InstanceName();
// Overrides the instance name in this process (tests); empty restores the default.
void SetInstanceName(std::string_view name);
// The folder of the socket and its lock: XDG_RUNTIME_DIR when it is a folder (private to the user),
// else the program's private temporary folder. Ends with "/".
std::string InstanceFolder();
// The full path of the socket: InstanceFolder() + InstanceName().
std::string InstanceSocketPath();

// "Parlovex-" + user + "-" + the path with every "/" removed; when socket folder and name would
// not fit in a socket address, "Parlovex-" + a hash of user and path instead.
std::string InstanceNameFor(std::string_view exePath, std::string_view user,
                            std::size_t folderLength);
// The message sent over the socket (HandOverBytes).
QByteArray HandOverMessage(std::string_view line);

}  // namespace parlovex
