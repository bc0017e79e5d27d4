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
// beside the program. Tests put another one in its place.
QString WebOpenerProgram();
void SetWebOpenerProgram(const QString& program);  // empty: the one beside the program

// Starts the opener with the shortcut file as its one argument (an argument
// vector: no shell sees the path) and returns at once. `done` runs on the
// window thread when the opener has ended or could not be started; `started`
// is false in the latter case.
void StartWebOpener(const QString& shortcutPath, std::function<void(bool started)> done);

}  // namespace platform
