// Files that others may tamper with, and starting the program that opens a
// web page.
#pragma once

#include <QString>
#include <functional>
#include <string_view>

namespace platform {

// Writes a new file in place of whatever stands at the path, a planted
// symbolic link included, which is removed and never followed. Returns an
// empty string or what failed.
QString WriteFileNoFollow(const QString& path, std::string_view bytes);

// The program that opens a web-shortcut file in the default browser; it lies
// beside the program (or is a test's, test_seams.h).
QString WebOpenerProgram();

// The opener's exit status when it could not start the desktop's opener
// (xdg-open); 0 means that one has started.
inline constexpr int kBrowserNotStarted = 3;

// Starts the opener with the shortcut file as its one argument (an argument
// vector: no shell sees the path) and returns at once. `done` runs on the
// window thread when the opener has ended, with its exit status, or with -1
// when it could not be started or did not end by itself.
void StartWebOpener(const QString& shortcutPath, std::function<void(int exitStatus)> done);

}  // namespace platform
