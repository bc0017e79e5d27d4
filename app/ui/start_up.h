// Starting the program: the splash, then the main window; or, where memory
// is short, the message that the program could not start.
#pragma once

class QWidget;

namespace quillet::ui {

// The exit status of a start that memory was short for.
inline constexpr int kCouldNotStart = 1;

// What main() runs: the check of the room to start (window_room.h), the
// application, the painting threads and the splash, then the events.
// Memory running out anywhere on the way ends the program as CouldNotStart
// does; a thread that could not start would have aborted it, or left it
// waiting with no window.
int RunProgram(int argc, char** argv);

// How CouldNotStart says it.
enum class Said { InABoxToo, OnTheErrorStream };

// Writes "内存不足，程序未能启动。" to the error stream and, asked to, where the
// room for one is there, shows it in a message box; then ends the program
// with kCouldNotStart.
[[noreturn]] void CouldNotStart(Said said = Said::InABoxToo);

// The window start-up shows last (the main window): start-up has ended once
// it has painted.
void StartUpShows(const QWidget* window);

// Whether start-up has ended. Until then, memory running out in the handling
// of any event ends the program as CouldNotStart does.
bool StartedUp();

}  // namespace quillet::ui
