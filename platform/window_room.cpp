/*
 * Decides whether there is room to open a window or to start the program, and tells the user when
 * a window is refused.
 */
#include "platform/window_room.h"

#include <cstdio>
#include <optional>

#include "app/core/memory_room.h"
#include "platform/edit_room.h"
#include "platform/forms.h"

namespace platform {

bool HasRoomForWindow(std::size_t bytes) {
  const std::optional<std::uint64_t> room = quillet::MemoryRoom();
  // Where the room for memory is unknown, the address space alone decides; the share for painting
  // counts only there.
  return (!room || bytes <= *room) && AddressSpaceFree(bytes + RoomToPaint());
}

bool HasRoomToStart(std::size_t bytes) {
  const std::optional<std::uint64_t> room = quillet::MemoryRoom();
  return (!room || bytes <= *room) && AddressSpaceFree(bytes);
}

bool WindowMayOpen(std::size_t bytes) {
  if (HasRoomForWindow(bytes)) return true;
  MsgBox(QStringLiteral("内存不足，窗口未能打开。"), MsgIcon::Critical);
  return false;
}

void MessageWithoutRoom(const QString& text) {
  std::fprintf(stderr, "quillet: %s\n", text.toLocal8Bit().constData());
}

}  // namespace platform
