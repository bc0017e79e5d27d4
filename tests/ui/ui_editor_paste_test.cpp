// Text entering the editor: the paste keys and the middle button with nothing
// to paste leave the editor as it is, instead of ending the program; real
// pastes and the context menu's Paste still work, every way of pasting asks
// the same check of memory, and long lines shown in pieces are read back
// whole after every kind of edit. The offscreen platform has no primary
// selection; ctest runs this program on an X display as well.
#include <QClipboard>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <functional>
#include <gtest/gtest.h>

#include "app/core/memory_room.h"
#include "app/core/test_seams.h"
#include "app/ui/frmain.h"
#include "platform/edit_room.h"
#include "platform/forms.h"
#include "platform/line_pieces.h"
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
  // `text` is what the key types, as the window system gives it: X gives
  // Ctrl+V the text U+0016.
  static void Key(Frmain* w, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(w->RTB, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(w->RTB, &release);
  }
  static void CtrlVAsXSendsIt(Frmain* w) { Key(w, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16))); }
  static void Type(Frmain* w, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w->RTB, &press);
  }
  static void MiddleClick(Frmain* w) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->RTB->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->RTB->viewport(), &release);
  }
  static void Drop(Frmain* w, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->RTB->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->RTB->viewport(), &drop);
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
    QString text;
  } keys[] = {
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, {}},
      {"Ctrl+V as X sends it", Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16))},
      {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, {}},
      {"Ctrl+Shift+Insert", Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier, {}},
  };
  for (const bool formatless : {false, true}) {
    for (const Keys& k : keys) {
      Frmain* w = EditorWithSelection();
      EmptyClipboard(formatless);
      Key(w, k.key, k.modifiers, k.text);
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
  // Once, and the key's own text goes nowhere.
  CtrlVAsXSendsIt(w);
  EXPECT_EQ(S(w->RTB->Text()), "aXYXYdef");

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

TEST_F(EditorPaste, AReadOnlyBoxTakesNoLineBreakAndLosesNothing) {
  // The help window's box: Enter and Backspace, handled by the box itself
  // at piece borders, change nothing there either.
  platform::RichTextBox box;
  box.setPlainText(QString(10000, u'中'));
  box.setReadOnly(true);
  QTextCursor cursor = box.textCursor();
  cursor.setPosition(box.document()->findBlockByNumber(1).position());
  box.setTextCursor(cursor);
  for (const int key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &press);
  }
  EXPECT_EQ(box.Text(), std::u16string(10000, u'中'));
}

// What the machine's memory is said to be in the test below.
std::uint64_t saidAvailable = 0;

TEST_F(EditorPaste, EveryWayOfPastingAsksForMemoryAndSaysWhenThereIsTooLittle) {
  // A text the editor needs 32 bytes for, for each of its bytes: 6.4 MB here.
  const QString text(100000, u'中');
  const std::string refused = "内存不足，剪贴板中的文本未能粘贴。";
  // The editor holds "abcdef" with "bc" selected; a drop keeps the selection.
  struct Way {
    const char* name;
    std::function<void(Frmain*)> paste;
    std::size_t pastedLength;
  } ways[] = {
      {"Ctrl+V", [](Frmain* w) { Key(w, Qt::Key_V, Qt::ControlModifier); }, 100004},
      {"Ctrl+V as X sends it", [](Frmain* w) { CtrlVAsXSendsIt(w); }, 100004},
      {"Shift+Insert", [](Frmain* w) { Key(w, Qt::Key_Insert, Qt::ShiftModifier); }, 100004},
      {"middle button", [](Frmain* w) { MiddleClick(w); }, 100006},
      {"drop", [&](Frmain* w) { Drop(w, text); }, 100006},
      {"context menu", [](Frmain* w) { w->RTB_MouseUp(1, 0, 0, 0); w->MenuPaste_Click(); }, 100004},
  };
  test_seams::memoryRoom = []() -> std::optional<std::uint64_t> { return saidAvailable; };
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (const Way& way : ways) {
    if (std::string(way.name) == "middle button" && !clipboard->supportsSelection()) continue;
    for (const std::uint64_t available : {std::uint64_t{1} << 20, std::uint64_t{1} << 30}) {
      saidAvailable = available;
      Frmain* w = EditorWithSelection();
      platform::ClipboardSetText(text);
      if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
      dialogs = {};
      way.paste(w);
      const bool fits = available > (std::uint64_t{100} << 20);
      std::string said;
      for (const ShownMessage& m : dialogs.messages) said += m.text.toStdString();
      EXPECT_EQ(said, fits ? "" : refused) << way.name;
      EXPECT_EQ(w->RTB->Text().size(), fits ? way.pastedLength : 6u) << way.name;
      w->close();
    }
  }
  test_seams::memoryRoom = {};
}

TEST_F(EditorPaste, ADropThatDoesNotFitLeavesTheDraggedTextWhereItCameFrom) {
  // The program a drag comes from takes a moved text away on a move answer:
  // while the drag is over the editor the answer is a copy, and the drop is
  // refused with the message.
  platform::RichTextBox box;
  box.resize(300, 200);
  box.show();
  int refused = 0;
  QObject::connect(&box, &platform::RichTextBox::PasteRefused, [&] { ++refused; });
  const QPoint at(5, 5);
  // Shift makes a move what the drag proposes, as a drag that offers one does.
  const Qt::KeyboardModifiers proposingMove = Qt::ShiftModifier;
  for (const bool fits : {false, true}) {
    box.setPlainText(QStringLiteral("abc"));
    box.SetRoomCheck([fits](std::size_t bytes) { return fits && bytes == platform::RoomToTakeIn(QStringLiteral("moved")); });
    refused = 0;
    QMimeData data;
    data.setText(QStringLiteral("moved"));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, proposingMove);
    QCoreApplication::sendEvent(box.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, proposingMove);
    QCoreApplication::sendEvent(box.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, proposingMove);
    QCoreApplication::sendEvent(box.viewport(), &drop);
    const Qt::DropAction answer = fits ? Qt::MoveAction : Qt::CopyAction;
    EXPECT_TRUE(enter.isAccepted() && move.isAccepted()) << "fits " << fits;
    EXPECT_EQ(enter.dropAction(), answer) << "fits " << fits;
    EXPECT_EQ(move.dropAction(), answer) << "fits " << fits;
    EXPECT_EQ(drop.isAccepted(), fits);
    EXPECT_EQ(drop.dropAction(), fits ? Qt::MoveAction : Qt::IgnoreAction) << "fits " << fits;
    EXPECT_EQ(S(box.Text()), fits ? "movedabc" : "abc");
    EXPECT_EQ(refused, fits ? 0 : 1);
  }
  // A drag that can only move is not taken at all when its text does not fit.
  box.SetRoomCheck([](std::size_t) { return false; });
  QMimeData data;
  data.setText(QStringLiteral("moved"));
  QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, proposingMove);
  QCoreApplication::sendEvent(box.viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// The editor's text with LF line breaks, as the model below holds it.
std::u16string Plain(Frmain* w) {
  std::u16string text = w->RTB->Text();
  std::u16string plain;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) plain += text[i];
  return plain;
}

// Where two texts first differ, shortly; empty when they are the same.
std::string Difference(const std::u16string& got, const std::u16string& wanted) {
  if (got == wanted) return {};
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  const auto around = [at](const std::u16string& text) { return S(text.substr(at > 5 ? at - 5 : 0, 12)); };
  return "lengths " + std::to_string(got.size()) + " and " + std::to_string(wanted.size()) + ", from unit " +
         std::to_string(at) + ": \"" + around(got) + "\" against \"" + around(wanted) + "\"";
}

// Where a position of the editor's document stands in the user's text: the
// piece borders before it are no characters.
std::size_t UserOffset(Frmain* w, int position) {
  int borders = 0;
  for (QTextBlock b = w->RTB->document()->begin(); b.isValid() && b.position() <= position; b = b.next())
    borders += platform::ContinuesLine(b) ? 1 : 0;
  return static_cast<std::size_t>(position - borders);
}

TEST_F(EditorPaste, LongLinesAreShownInPiecesAndReadBackWholeAfterEveryEdit) {
  // A first line, a line of 10,000 units whose first cut would fall inside a
  // surrogate pair, and a last line.
  std::u16string longLine(2047, u'中');
  longLine += u"\U00020000";
  while (longLine.size() < 10000) longLine += u"银行abc ";
  const std::u16string user = u"首行\n" + longLine + u"\n末行";
  WriteBytes(InFolder("long.txt"), S(u"首行\r\n" + longLine + u"\r\n末行"));

  // Block numbers: 0 the first line, 1.. the pieces of the long line.
  const auto startOf = [](Frmain* w, int block) { return w->RTB->document()->findBlockByNumber(block).position(); };
  const auto endOf = [](Frmain* w, int block) {
    const QTextBlock b = w->RTB->document()->findBlockByNumber(block);
    return b.position() + b.length() - 1;
  };
  const auto caretAt = [](Frmain* w, int position) {
    QTextCursor cursor = w->RTB->textCursor();
    cursor.setPosition(position);
    w->RTB->setTextCursor(cursor);
  };
  const auto select = [](Frmain* w, int from, int to) {
    QTextCursor cursor = w->RTB->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    w->RTB->setTextCursor(cursor);
  };
  const std::u16string pasted = u"甲\n乙" + std::u16string(5000, u'丙');
  struct Edit {
    const char* name;
    std::function<void(Frmain*)> act;
    std::function<std::u16string(Frmain*)> expect;  // asked before the edit
  } edits[] = {
      {"typing at a piece's start", [&](Frmain* w) { caretAt(w, startOf(w, 2)); Type(w, "a"); },
       [&](Frmain* w) { return std::u16string(user).insert(UserOffset(w, startOf(w, 2)), u"a"); }},
      {"typing at a piece's end", [&](Frmain* w) { caretAt(w, endOf(w, 1)); Type(w, "a"); },
       [&](Frmain* w) { return std::u16string(user).insert(UserOffset(w, endOf(w, 1)), u"a"); }},
      {"Enter at a piece border", [&](Frmain* w) { caretAt(w, startOf(w, 2)); Key(w, Qt::Key_Return, Qt::NoModifier); },
       [&](Frmain* w) { return std::u16string(user).insert(UserOffset(w, startOf(w, 2)), u"\n"); }},
      {"Enter inside a piece", [&](Frmain* w) { caretAt(w, startOf(w, 2) + 10); Key(w, Qt::Key_Return, Qt::NoModifier); },
       [&](Frmain* w) { return std::u16string(user).insert(UserOffset(w, startOf(w, 2) + 10), u"\n"); }},
      {"Backspace at a piece's start", [&](Frmain* w) { caretAt(w, startOf(w, 2)); Key(w, Qt::Key_Backspace, Qt::NoModifier); },
       [&](Frmain* w) { return std::u16string(user).erase(UserOffset(w, startOf(w, 2)) - 1, 1); }},
      {"Delete at a piece's end", [&](Frmain* w) { caretAt(w, endOf(w, 1)); Key(w, Qt::Key_Delete, Qt::NoModifier); },
       [&](Frmain* w) { return std::u16string(user).erase(UserOffset(w, endOf(w, 1)), 2); }},  // the pair
      {"Backspace at a line's start", [&](Frmain* w) { caretAt(w, startOf(w, 1)); Key(w, Qt::Key_Backspace, Qt::NoModifier); },
       [&](Frmain* w) { return std::u16string(user).erase(UserOffset(w, startOf(w, 1)) - 1, 1); }},
      {"Delete of a line's start and part of its next piece",
       [&](Frmain* w) { select(w, startOf(w, 1), startOf(w, 2) + 5); Key(w, Qt::Key_Delete, Qt::NoModifier); },
       [&](Frmain* w) {
         const std::size_t from = UserOffset(w, startOf(w, 1));
         return std::u16string(user).erase(from, UserOffset(w, startOf(w, 2) + 5) - from);
       }},
      {"Ctrl+X over two borders",
       [&](Frmain* w) { select(w, startOf(w, 1) + 3, startOf(w, 3) + 3); Key(w, Qt::Key_X, Qt::ControlModifier); },
       [&](Frmain* w) {
         const std::size_t from = UserOffset(w, startOf(w, 1) + 3);
         return std::u16string(user).erase(from, UserOffset(w, startOf(w, 3) + 3) - from);
       }},
      {"an input method's text with a line break, composing on",
       [&](Frmain* w) {
         caretAt(w, startOf(w, 2) + 10);
         QInputMethodEvent event(QStringLiteral("p"), {});
         event.setCommitString(QStringLiteral("X\nY"));
         QCoreApplication::sendEvent(w->RTB, &event);
       },
       [&](Frmain* w) { return std::u16string(user).insert(UserOffset(w, startOf(w, 2) + 10), u"X\nY"); }},
      {"Ctrl+V of lines at a piece border",
       [&](Frmain* w) {
         caretAt(w, startOf(w, 2));
         platform::ClipboardSetText(QString::fromStdU16String(pasted));
         Key(w, Qt::Key_V, Qt::ControlModifier);
       },
       [&](Frmain* w) { return std::u16string(user).insert(UserOffset(w, startOf(w, 2)), pasted); }},
      {"Ctrl+V as X sends it, of lines at a piece's end",
       [&](Frmain* w) {
         caretAt(w, startOf(w, 2) - 1);
         platform::ClipboardSetText(QString::fromStdU16String(pasted));
         CtrlVAsXSendsIt(w);
       },
       [&](Frmain* w) { return std::u16string(user).insert(UserOffset(w, startOf(w, 2) - 1), pasted); }},
  };
  for (const Edit& edit : edits) {
    Frmain* w = OpenMainWindow();
    dialogs.openAnswers.push_back(InFolder("long.txt"));
    w->MenuOpen_Click();
    ASSERT_EQ(Difference(Plain(w), user), "");
    ASSERT_GT(w->RTB->document()->blockCount(), 6);  // shown in pieces
    const std::u16string expected = edit.expect(w);
    edit.act(w);
    EXPECT_EQ(Difference(Plain(w), expected), "") << edit.name;
    for (QTextBlock b = w->RTB->document()->begin(); b.isValid(); b = b.next()) {
      EXPECT_LE(b.length() - 1, platform::kLongestParagraph) << edit.name;
      EXPECT_FALSE(!b.text().isEmpty() && b.text().front().isLowSurrogate()) << edit.name;
    }
    // Select all and copy: the whole text, as written.
    w->RTB_MouseUp(1, 0, 0, 0);
    w->MenuSelAll_Click();
    Key(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Difference(QGuiApplication::clipboard()->text().toStdU16String(), expected), "") << edit.name;
    Key(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Difference(Plain(w), user), "") << edit.name << ", undone";
    w->close();
  }
}

}  // namespace
}  // namespace quillet::testing
