// One edit of the editor's own as one undo step, whole or not at all.
#pragma once

#include <QString>
#include <QTextCursor>
#include <cstddef>

class QTextDocument;
class QTextEdit;

namespace platform {

// The memory the shown editor needs to take in a text: its units and its
// lines in the document, their undo record and their layout, measured on
// this Qt (the README says how), with a margin. The document does not stay
// whole where memory runs out inside it (Qt's text document crashes, it
// does not throw), so a change of the text starts only where this much
// room for the text it brings in (or, an undo or redo, back) is there, and
// the address space of RoomToPaint beside it. A
// shown editor took 5 bytes a unit and 500-840 a line (ASCII and Chinese
// alike); three and nearly two times that are asked.
inline constexpr std::size_t kEditBytesPerUnit = 16;
inline constexpr std::size_t kEditBytesPerLine = 1536;
inline constexpr std::size_t kEditMarginBytes = std::size_t{8} << 20;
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

// Ends every edit block left open on the document: memory running out
// inside an edit, or inside the document's own undo, leaves them so, and
// the document then tells no change again.
void CloseLeftOpen(QTextDocument* document);

// Opens an edit block on the box's document; Close() ends it. Left any way
// but Close() (an exception: memory running out inside the edit), it closes
// the block and every block the text control left open, undoes what of the
// edit was done and drops that from the redo steps, and puts the box's
// selection back: the text and its undo steps are as they were before.
// A step opened while another of the same document is open is part of it:
// it opens no block of its own, and when it is left by an exception the
// outermost step rolls the whole edit back as it closes. `own` is the box's
// mark of its own changes, set meanwhile.
class EditStep {
 public:
  EditStep(QTextEdit* box, bool& own);
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;
  // Ends the edit. False when a step inside this one was left by memory
  // running out (whoever caught that has said so): the whole edit is then
  // undone. Memory running out while the block closes undoes the edit too,
  // and the exception goes on.
  [[nodiscard]] bool Close();

 private:
  void RollBack() noexcept;

  QTextEdit* box_;
  bool& own_;
  EditStep* enclosing_;  // the step open before this one, of any document
  EditStep* outer_;      // the outermost open step of this document, if not this
  QTextCursor block_;
  int anchor_, position_;  // the box's selection, as it was
  int undoSteps_;
  bool blockOpen_ = false;
  bool innerFailed_ = false;
  bool open_ = true;
};

}  // namespace platform
