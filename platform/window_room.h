// The one check of room every window of the program passes as it opens.
#pragma once

#include <QString>
#include <cstddef>

namespace platform {

// A dialog or window asks this much room: a file dialog starts a thread
// (its stack: 8 MiB) and maps an image of itself to paint in (under X a
// shared segment of up to 1.3 MiB); measured, every window opened and
// painted without a failed allocation from 12 MiB of room on, the painting
// threads made (painting_threads.h).
inline constexpr std::size_t kWindowRoom = std::size_t{16} << 20;
// A file dialog (打开, 另存为) asks more: under X its first open maps 33 MiB
// (its thread, its folder model, its icons) before it paints, and a later
// open up to 49; with the room of other windows it crashed where the room
// that was left could not hold the image it paints in (at 31 and 32 MiB).
inline constexpr std::size_t kFileDialogRoom = std::size_t{64} << 20;
// A message box asks less: one opened and painted at every room from 1 MiB
// on, so that a window refused for room still says why.
inline constexpr std::size_t kMessageRoom = std::size_t{512} << 10;

// The room the program asks as it starts, beside what it maps before its
// application is made: the application, its threads (the X event thread's
// stack and the accessibility bus thread's, 8 MiB each), the splash and the
// main window, shown and painted. Measured with one heap (painting_threads.h):
// 67 MiB under Xvfb, 45 offscreen. A thread that cannot start there aborts
// the program or leaves it waiting for good, which nothing can catch: the
// start is refused before, with "内存不足，程序未能启动。".
inline constexpr std::size_t kRoomToStart = std::size_t{96} << 20;
// Where the program cannot start, it says so in a message box with this much
// room: the application, the painting threads and the box, the first window
// (29 MiB measured); with less, on the error stream alone.
inline constexpr std::size_t kRoomToSayWhy = std::size_t{48} << 20;

// Whether `bytes` of room are there as the program starts, before the
// painting threads are made: the room for memory and the address space.
bool HasRoomToStart(std::size_t bytes);

// Whether `bytes` of room are there for a window: the room for memory
// (memory_room.h) and the address space, with RoomToPaint's beside it.
bool HasRoomForWindow(std::size_t bytes);

// Whether a dialog or window that asks `bytes` may open now. Where the room
// is not there, the window is refused with a message that says so.
bool WindowMayOpen(std::size_t bytes = kWindowRoom);

// What a message box says where it cannot have its room: it goes to the
// standard error stream instead.
void MessageWithoutRoom(const QString& text);

}  // namespace platform
