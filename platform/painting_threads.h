// The threads Qt paints with, made once when the program starts and kept.
#pragma once

#include <cstddef>

namespace platform {

// Qt's raster painting hands large fills, lines and image conversions to
// the threads of the global thread pool and waits for them. A pool thread
// that cannot be started (no room for its stack or its heap) is counted as
// busy for good, and painting then waits for ever: a window opened at little
// room hung the program. So the pool's threads are made here, before any
// window shows, and never expire; there are a few of them, whatever the
// machine, with small stacks, each with the heap it takes as it starts.
inline constexpr int kMostPaintingThreads = 4;
inline constexpr std::size_t kPaintingThreadStack = std::size_t{1} << 20;

// Heaps of their own that the program's threads may make, the main one
// aside: a thread's heap reserves 64 MiB of address space (128 while it is
// made). More threads share them.
inline constexpr int kThreadHeaps = 3;

// Bounds the heaps; called before any thread starts. Under an address-space
// limit every thread takes from the main heap: the heaps of their own that
// the X event thread and the painting threads made as the program started
// took 200 MiB of the limit untouched (mapped 350 MiB, 150 with one heap),
// and the windows that came next then found no room (started under 230 to
// 330 MiB, the program ended by a signal or hung now and then).
void BoundThreadHeaps();

// Makes the painting threads; false when not one of them could be made (no
// window can then be painted). Called once, with the application made.
bool StartPaintingThreads();

// The painting threads that StartPaintingThreads made (0 before it ran).
int PaintingThreads();

}  // namespace platform
