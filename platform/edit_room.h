// The room the editor asks before a change of its text: the memory of what
// the change brings in or takes out, and the address space to paint it in.
#pragma once

#include <QString>
#include <cstddef>

namespace platform {

// The memory the shown editor needs to take in a text: its units and its
// lines in the document, their undo record and their layout, measured on
// this Qt (docs/editor.md says how), with a margin. The document does not stay
// whole where memory runs out inside it (Qt's text document crashes, it
// does not throw), so a change of the text starts only where this much
// room for the text it brings in (or, an undo or redo, back) is there, and
// the address space of RoomToPaint beside it. A
// shown editor took 5 bytes a unit and 500-840 a line (ASCII and Chinese
// alike); three and nearly two times that are asked.
inline constexpr std::size_t kEditBytesPerUnit = 16;
inline constexpr std::size_t kEditBytesPerLine = 1536;
inline constexpr std::size_t kEditMarginBytes = std::size_t{8} << 20;
// A text's lines are the paragraphs it becomes (BecomesParagraphBreak of
// paragraph_breaks.h).
std::size_t RoomToTakeIn(const QString& text);
// The same for `units` UTF-16 units in `lines` lines of the document (the
// line a text goes into counts as one of its lines).
std::size_t RoomToTakeIn(std::size_t units, std::size_t lines);
// What an edit that takes `lines` lines (paragraphs of the document) out
// needs beside it: the document keeps a record of each in its undo steps,
// whose list grows by the whole of it at a time. Deleting 200,000 lines
// after their paste crashed in Qt under 16 MiB of room (65,536: under 8);
// three times that is asked.
inline constexpr std::size_t kTakeOutBytesPerLine = 256;
std::size_t RoomToTakeOut(std::size_t lines);

// The address space that the threads Qt paints a large change with may
// still take as they start: none once StartPaintingThreads (painting_threads.h)
// has made them; else a stack each and a heap of its own each (64 MiB
// reserved), one a core. Qt's painting waits for ever on a thread that
// cannot start, and heaps made by the first threads left no stack for the
// later ones (the program hung at 374 MiB of room after a paste that
// needed 300).
std::size_t RoomToPaint();

// Whether `bytes` more of address space can be had now: taken, never
// touched, and given back at once, so that what follows can use it.
bool AddressSpaceFree(std::size_t bytes);

}  // namespace platform
