// Pasting into the editor: the paste keys and the middle button with nothing
// to paste leave the editor as it is, instead of ending the program; real
// pastes and the context menu's Paste still work. The offscreen platform has
// no primary selection; ctest runs this program on an X display as well.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "app/ui/frmain.h"
#include "platform/forms.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmain;

class EditorPaste : public UiTest {
 protected:
  // The clipboard and the selection as a user finds them with nothing
  // copied: either no data at all, or (an X clipboard without an owner)
  // data that offers no format.
  static void EmptyClipboard(bool formatlessData) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
      if (formatlessData) {
        clipboard->setMimeData(new QMimeData, mode);
      } else {
        clipboard->clear(mode);
      }
    }
  }
  static void Key(Frmain* w, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w->RTB, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(w->RTB, &release);
  }
  static void MiddleClick(Frmain* w) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->RTB->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->RTB->viewport(), &release);
  }
  // "abcdef" with "bc" selected.
  static Frmain* EditorWithSelection() {
    Frmain* w = OpenMainWindow();
    w->RTB->setPlainText(QStringLiteral("abcdef"));
    w->RTB->SetSelStart(1);
    w->RTB->SetSelLength(2);
    return w;
  }
};

TEST_F(EditorPaste, PasteOfNothingLeavesTheEditorAsItIs) {
  struct Keys {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
      {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
      {"Ctrl+Shift+Insert", Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier},
  };
  for (const bool formatless : {false, true}) {
    for (const Keys& k : keys) {
      Frmain* w = EditorWithSelection();
      EmptyClipboard(formatless);
      Key(w, k.key, k.modifiers);
      EXPECT_EQ(S(w->RTB->Text()), "abcdef") << k.name << " formatless " << formatless;
      EXPECT_EQ(w->RTB->SelText(), QStringLiteral("bc")) << k.name << " formatless " << formatless;
      w->close();
    }
    Frmain* w = EditorWithSelection();
    EmptyClipboard(formatless);
    MiddleClick(w);
    EXPECT_EQ(S(w->RTB->Text()), "abcdef") << "middle button, formatless " << formatless;
    EXPECT_EQ(w->ActiveBox, QStringLiteral("top"));  // the mouse-up still reaches the window
    w->close();
  }
}

TEST_F(EditorPaste, TextOnTheClipboardIsStillPasted) {
  Frmain* w = EditorWithSelection();
  platform::ClipboardSetText(QStringLiteral("XY"));
  Key(w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(S(w->RTB->Text()), "aXYdef");

  // The middle button pastes the primary selection where the platform has one.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection()) {
    w->RTB->setPlainText(QStringLiteral("abc"));
    clipboard->setText(QStringLiteral("Z"), QClipboard::Selection);
    MiddleClick(w);
    EXPECT_EQ(S(w->RTB->Text()), "Zabc");
  }
}

TEST_F(EditorPaste, ContextMenuPasteWorksWithAnEmptyClipboard) {
  Frmain* w = EditorWithSelection();
  w->RTB_MouseUp(1, 0, 0, 0);
  EmptyClipboard(true);
  w->MenuPaste_Click();  // no text: the selection goes, as the context menu's Paste does
  EXPECT_EQ(S(w->RTB->Text()), "adef");
  platform::ClipboardSetText(QStringLiteral("XY"));
  w->MenuPaste_Click();
  EXPECT_EQ(S(w->RTB->Text()), "aXYdef");
}

}  // namespace
}  // namespace quillet::testing
