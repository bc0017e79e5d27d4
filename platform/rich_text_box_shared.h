// What the editor's own files share, and no other file uses.
#pragma once

#include <QClipboard>

namespace platform {

// Whether the clipboard, or the primary selection, holds text to paste. An X
// clipboard without an owner yields data that offers no format at all.
bool HasTextToPaste(QClipboard::Mode mode);

// Marks the box's own changes of its document while it lives, also when
// an exception (memory running out) ends them early.
class OwnEdit {
 public:
  explicit OwnEdit(bool& flag) : flag_(flag) { flag_ = true; }
  ~OwnEdit() { flag_ = false; }
  OwnEdit(const OwnEdit&) = delete;
  OwnEdit& operator=(const OwnEdit&) = delete;

 private:
  bool& flag_;
};

}  // namespace platform
