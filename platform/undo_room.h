// What each undo step of the editor's document took out of the text and
// brought into it, so that its undo and its redo ask the room of the text
// they bring back (RoomToTakeIn of edit_room.h), as an edit that brings in
// the same text does: Qt's document keeps a step's text but tells nothing
// of it, and an undo that runs out of memory crashes it as a paste would.
#pragma once

#include <cstddef>
#include <map>
#include <optional>

class QTextDocument;

namespace platform {

class UndoRoom {
 public:
  // Starts over on `document`, which may hold text but no steps.
  void Watch(const QTextDocument* document);
  // A change of the document, as its contentsChange tells it: Measure()
  // before anything that answers the signal changes the document further
  // (the box's mending of piece borders), Keep() after everything; Counted()
  // with each blockCountChanged.
  void Measure(int position, int removed, int added);
  void Keep();
  void Counted(int blocks) { blocks_ = blocks; }

  // The room the next undo or redo needs. A step no change was seen for
  // asks the room of all the text the document ever held.
  std::size_t ToUndo() const;
  std::size_t ToRedo() const;

  // The changes between Replay() and Replayed() undo (or redo) the step
  // before (after) the document's undo state as it was at Replay().
  void Replay(bool redo);
  void Replayed();

  struct Text {
    std::size_t units = 0, lines = 0;
  };
  // What a step took out (its undo brings it back) and brought in (its
  // redo does).
  struct Step {
    Text out, in;
  };
  // What an edit may change of the records, taken before it: an edit that
  // memory ran out in is undone, and what was kept of it goes too.
  struct Mark {
    int state = 0;
    std::optional<Step> step;
  };
  Mark Before() const;
  void Undone(const Mark& mark);

 private:
  std::size_t RoomOf(const Text& text) const;

  const QTextDocument* document_ = nullptr;
  int blocks_ = 0;  // before the change being measured
  Step measured_;
  // Keyed by the document's undo state after the step (its count of undo
  // records): Qt's undo and redo go from one step's state to the next's.
  std::map<int, Step> steps_;
  int state_ = 0;  // after the last change kept
  Text ever_;      // all the text the document held and took in
  enum class Replaying { kNo, kUndo, kRedo } replaying_ = Replaying::kNo;
  int replayedFrom_ = 0;
  Step replayed_;
};

}  // namespace platform
