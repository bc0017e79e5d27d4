/*
 * Works out in bytes what an edit and its painting may need; the estimates are plain arithmetic,
 * and AddressSpaceFree alone tries the system for room.
 */
#include "platform/edit_room.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>

#include <QThread>

#include "platform/painting_threads.h"
#include "platform/paragraph_breaks.h"

namespace platform {

std::size_t RoomToPaint() {
  // Made when the program started, their stacks and heaps are mapped already.
  if (PaintingThreads() > 0) return 0;
  // Worked out once, at the first call that gets here. With 8 cores and 8 MiB stacks it is 8 * (8
  // + 64) = 576 MiB; the 8 MiB also stands in when the default stack size cannot be read.
  static const std::size_t room = [] {
    std::size_t stack = std::size_t{8} << 20;
    pthread_attr_t defaults;
    if (::pthread_getattr_default_np(&defaults) == 0) {
      std::size_t size = 0;
      if (::pthread_attr_getstacksize(&defaults, &size) == 0 && size > 0) stack = size;
      ::pthread_attr_destroy(&defaults);
    }
    constexpr std::size_t kThreadHeap = std::size_t{64} << 20;
    return static_cast<std::size_t>(std::max(QThread::idealThreadCount(), 1)) * (stack + kThreadHeap);
  }();
  return room;
}

std::size_t RoomToTakeIn(std::size_t units, std::size_t lines) {
  return units * kEditBytesPerUnit + lines * kEditBytesPerLine + kEditMarginBytes;
}

std::size_t RoomToTakeOut(std::size_t lines) { return lines * kTakeOutBytesPerLine; }

std::size_t RoomToTakeIn(const QString& text) {
  // A text without breaks is still one line; two breaks make three.
  std::size_t lines = 1;
  for (const QChar c : text)
    if (BecomesParagraphBreak(c.unicode())) ++lines;
  return RoomToTakeIn(static_cast<std::size_t>(text.size()), lines);
}

bool AddressSpaceFree(std::size_t bytes) {
  if (bytes == 0) return true;
  // Without access rights or reserved swap, the mapping claims addresses only, not memory.
  void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  ::munmap(room, bytes);
  return true;
}

}  // namespace platform
