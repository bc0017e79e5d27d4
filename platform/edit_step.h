// One edit of the editor's own as one undo step, whole or not at all.
#pragma once

#include <QString>
#include <QTextCursor>
#include <cstddef>

class QTextDocument;
class QTextEdit;

namespace platform {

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
