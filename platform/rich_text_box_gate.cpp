// The one gate every change of the editor's text and font goes through:
// the room it needs is asked before it starts, and a step that memory runs
// out in is undone whole.
#include "platform/rich_text_box.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>
#include <new>
#include <optional>

#include "platform/edit_room.h"
#include "platform/edit_step.h"
#include "platform/rich_text_box_shared.h"

namespace platform {

void RichTextBox::SetRoomCheck(std::function<bool(std::size_t)> fits) { roomFits_ = std::move(fits); }

bool RichTextBox::HasRoomFor(std::size_t bytes) const {
  return (!roomFits_ || roomFits_(bytes)) && AddressSpaceFree(bytes + RoomToPaint());
}

bool RichTextBox::ChangeText(std::size_t room, Change change, const std::function<void()>& make,
                             const QTextCursor* taken) {
  const bool edit = change == Change::kOwnStep || change == Change::kControlStep || change == Change::kTyping;
  try {
    // An edit takes the selection out, or moves it.
    if (edit) {
      const QTextCursor selection = taken ? *taken : textCursor();
      room += RoomToTakeOut(static_cast<std::size_t>(
          document()->findBlock(selection.selectionEnd()).blockNumber() -
          document()->findBlock(selection.selectionStart()).blockNumber() + (selection.hasSelection() ? 1 : 0)));
    }
    if (!HasRoomFor(room)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const UndoRoom::Mark before = undoRoom_.Before();
  bool done = false;
  try {
    switch (change) {
      case Change::kNewDocument:
      case Change::kTyping:
      case Change::kLayout:
        make();
        done = true;
        break;
      case Change::kUndo:
      case Change::kRedo: {
        // The document's undo brings back the piece borders it stored.
        const OwnEdit own(ownEdit_);
        undoRoom_.Replay(change == Change::kRedo);
        try {
          make();
        } catch (const std::bad_alloc&) {
          // Qt's undo has no way back from midway: its block is closed and
          // its steps taken up again, and the rest stays as it went.
          CloseLeftOpen(document());
          document()->setUndoRedoEnabled(true);
          undoRoom_.Replayed();
          throw;
        }
        undoRoom_.Replayed();
        done = true;
        break;
      }
      case Change::kOwnStep:
      case Change::kControlStep: {
        std::optional<OwnEdit> own;
        if (change == Change::kOwnStep) own.emplace(ownEdit_);
        EditStep step(this, ownEdit_);
        make();
        done = step.Close();
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    // Undone by its step where it had one.
  }
  if (!done && edit) undoRoom_.Undone(before);
  return done;
}

bool RichTextBox::Replay(bool redo) {
  if (!(redo ? document()->isRedoAvailable() : document()->isUndoAvailable())) return true;
  const std::size_t room = redo ? undoRoom_.ToRedo() : undoRoom_.ToUndo();
  return ChangeText(room, redo ? Change::kRedo : Change::kUndo, [&] {
    if (redo) QTextEdit::redo();
    else QTextEdit::undo();
  });
}

// The program a drag comes from removes a moved text by the last answer it
// had while the drag was over the box, not by what the drop did: the room
// its text needs is worked out when the drag comes in and asked for at
// every move, as the drop asks for it; a text without room is answered as
// a copy, so that nothing goes there, and the drop then says why it is
// refused.
void RichTextBox::dragEnterEvent(QDragEnterEvent* event) {
  dragRoom_ = 0;
  if (!isReadOnly() && !DraggedFromHere(*event) && canInsertFromMimeData(event->mimeData())) {
    try {
      dragRoom_ = RoomToTakeIn(event->mimeData()->text());
    } catch (const std::bad_alloc&) {
      dragRoom_ = std::numeric_limits<std::size_t>::max();
    }
  }
  QTextEdit::dragEnterEvent(event);
  AnswerDrag(event);
}

void RichTextBox::dragMoveEvent(QDragMoveEvent* event) {
  QTextEdit::dragMoveEvent(event);
  AnswerDrag(event);
}

void RichTextBox::AnswerDrag(QDragMoveEvent* event) const {
  if (dragRoom_ == 0 || !event->isAccepted() || event->dropAction() != Qt::MoveAction) return;
  if (dragRoom_ != std::numeric_limits<std::size_t>::max() && HasRoomFor(dragRoom_)) return;
  if (event->possibleActions() & Qt::CopyAction) {
    event->setDropAction(Qt::CopyAction);
  } else {
    event->ignore();
  }
}

}  // namespace platform
