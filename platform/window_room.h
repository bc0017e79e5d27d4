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
// A message box asks less: one opened and painted at every room from 1 MiB
// on, so that a window refused for room still says why.
inline constexpr std::size_t kMessageRoom = std::size_t{512} << 10;

// Whether `bytes` of room are there for a window: the room for memory
// (memory_room.h) and the address space, with RoomToPaint's beside it.
bool HasRoomForWindow(std::size_t bytes);

// Whether a dialog or window may open now. Where the room is not there, the
// window is refused with a message that says so.
bool WindowMayOpen();

// What a message box says where it cannot have its room: it goes to the
// standard error stream instead.
void MessageWithoutRoom(const QString& text);

}  // namespace platform
