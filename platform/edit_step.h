// One edit of the editor's own as one undo step, whole or not at all.
#pragma once

#include <QString>
#include <QTextCursor>
#include <cstddef>
#include <memory>

class QTextEdit;

namespace platform {

// The room the document takes to lay out a text it takes in, beyond the
// text itself, when the edit's block closes: 64 bytes a unit, as on a long
// line, and 512 a line (a shown editor took 418 bytes a unit for 131,072
// units in lines of one character, 497 in empty lines).
inline constexpr std::size_t kLayoutBytesPerUnit = 64;
inline constexpr std::size_t kLayoutBytesPerLine = 512;
std::size_t RoomToLayOut(const QString& text);

// Opens an edit block on the box's document; Close() ends it. The room to
// lay out what the edit brings (`reserve` bytes) is taken first and held
// while the document changes, then given back just before the block
// closes and the document lays the text out: the document does not stay
// whole when memory runs out while it lays out, but it can undo a change.
// Without that room the edit throws std::bad_alloc before it starts.
// Left any way but Close() (an exception: memory running out inside the
// edit), it closes the block and every block the text control left open,
// undoes what of the edit was done and drops that from the redo steps, and
// puts the box's selection back: the text and its undo steps are as they
// were before. `own` is the box's mark of its own changes, set meanwhile.
class EditStep {
 public:
  EditStep(QTextEdit* box, bool& own, std::size_t reserve = 0);
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;
  void Close();

 private:
  void RollBack() noexcept;

  QTextEdit* box_;
  bool& own_;
  QTextCursor block_;
  int anchor_, position_;  // the box's selection, as it was
  int undoSteps_;
  std::unique_ptr<char[]> reserve_;
  bool open_ = true;
};

}  // namespace platform
