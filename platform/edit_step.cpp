#include "platform/edit_step.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>

#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include "platform/painting_threads.h"

namespace platform {

void CloseLeftOpen(QTextDocument* document) {
  // The document counts its revision up when its first block opens and not
  // when another opens inside it: a block opened here that does not count
  // it up shows one left open.
  QTextCursor probe(document);
  for (;;) {
    const int revision = document->revision();
    probe.beginEditBlock();
    const bool leftOpen = document->revision() == revision;
    probe.endEditBlock();
    if (!leftOpen) return;
    probe.endEditBlock();
  }
}

namespace {

// The steps open now, innermost first; they are opened and left in order.
EditStep* innermost = nullptr;

}  // namespace

std::size_t RoomToPaint() {
  // Made when the program started, their stacks and heaps are mapped already.
  if (PaintingThreads() > 0) return 0;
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
  std::size_t lines = 1;
  for (const QChar c : text)
    if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) ++lines;
  return RoomToTakeIn(static_cast<std::size_t>(text.size()), lines);
}

bool AddressSpaceFree(std::size_t bytes) {
  if (bytes == 0) return true;
  void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  ::munmap(room, bytes);
  return true;
}

EditStep::EditStep(QTextEdit* box, bool& own)
    : box_(box),
      own_(own),
      enclosing_(innermost),
      outer_(nullptr),
      block_(box->document()),
      anchor_(box->textCursor().anchor()),
      position_(box->textCursor().position()),
      undoSteps_(box->document()->availableUndoSteps()) {
  for (EditStep* step = enclosing_; step; step = step->enclosing_)
    if (step->box_->document() == box->document()) outer_ = step;
  if (!outer_) {
    block_.beginEditBlock();
    blockOpen_ = true;
  }
  innermost = this;
}

EditStep::~EditStep() {
  if (open_) {
    if (outer_) outer_->innerFailed_ = true;
    else RollBack();
  }
  innermost = enclosing_;
}

bool EditStep::Close() {
  if (outer_) {
    open_ = false;
    return true;
  }
  if (innerFailed_) {
    RollBack();
    open_ = false;
    return false;
  }
  // The block counts as closed from here: memory running out inside the
  // close leaves it closed, and the destructor undoes the edit.
  blockOpen_ = false;
  block_.endEditBlock();
  open_ = false;
  return true;
}

void EditStep::RollBack() noexcept {
  QTextDocument* document = box_->document();
  const bool wasOwn = own_;
  own_ = true;
  try {
    if (blockOpen_) {
      blockOpen_ = false;
      block_.endEditBlock();
    }
    CloseLeftOpen(document);
    // A block's first change is never merged into the step before it: more
    // steps than before means the edit changed something. Undoing it takes
    // no new room for text (the document keeps what it removed).
    bool undone = false;
    for (int steps = document->availableUndoSteps(); steps > undoSteps_;) {
      document->undo();
      undone = true;
      const int now = document->availableUndoSteps();
      if (now >= steps) break;
      steps = now;
    }
    if (undone) document->clearUndoRedoStacks(QTextDocument::RedoStack);
    QTextCursor selection(document);
    selection.setPosition(anchor_);
    selection.setPosition(position_, QTextCursor::KeepAnchor);
    box_->setTextCursor(selection);
  } catch (...) {
    // Nothing more can be done without memory; the exception that ended the
    // edit goes on.
  }
  own_ = wasOwn;
}

}  // namespace platform
