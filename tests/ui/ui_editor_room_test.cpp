// Every change of the editor's text asks its check for the room it needs
// before it is made: the keys Qt's text control types, undo and redo (the
// room of the text they bring back, not more), the context menu's cut, the
// open of a file (the room of the text it shows) and a drag that would move
// text out; without the room each is refused with its message and the text
// as it was. What they ask is what Qt needs to lay out and paint what they
// bring, tried in children that paint (ui_painted_child.h).
#include <sys/wait.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/test_seams.h"
#include "app/ui/frmain.h"
#include "platform/rich_text_box.h"
#include "platform/edit_room.h"
#include "platform/line_pieces.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_painted_child.h"
#include "tests/ui/ui_room_limits.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmain;

// Before any thread starts.
const bool kOneHeap = (UseOneHeap(), true);

class EditorRoom : public UiTest {};

void Select(QTextEdit& box, int anchor, int position) {
  QTextCursor cursor = box.textCursor();
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  box.setTextCursor(cursor);
}

QString UsersText(const QTextEdit& box) {
  return platform::JoinedText(box.document(), 0, box.document()->characterCount() - 1);
}

QString ShortLines() { return QStringLiteral("我们是中国人\n").repeated(8192); }
QString LongLine() { return QString(100000, u'银'); }

// Every key text of the basic plane, a surrogate pair and a lone first half,
// with the keys held that Qt's rule of what types looks at: the box asks
// for room on exactly the keys the plain text control types, so that none
// goes in unasked and none is asked for that types nothing.
TEST_F(EditorRoom, EveryKeyThatTheControlTypesAsksForRoom) {
  QTextEdit plain;
  platform::RichTextBox box;
  bool asked = false;
  box.SetRoomCheck([&](std::size_t) {
    asked = true;
    return false;
  });
  std::vector<QString> texts;
  for (char16_t c = 1; c != 0; ++c)
    if (!QChar::isSurrogate(c)) texts.emplace_back(QChar(c));
  texts.push_back(QString::fromUcs4(U"\U00020000"));
  texts.emplace_back(QChar(0xD840));
  int wrong = 0;
  for (const Qt::KeyboardModifiers held :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
        Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::AltModifier, Qt::KeyboardModifiers(Qt::AltModifier)}) {
    for (const QString& text : texts) {
      const int before = plain.document()->characterCount();
      QKeyEvent typed(QEvent::KeyPress, 0, held, text);
      QCoreApplication::sendEvent(&plain, &typed);
      const bool types = plain.document()->characterCount() != before;
      if (types) plain.clear();
      asked = false;
      QKeyEvent refused(QEvent::KeyPress, 0, held, text);
      QCoreApplication::sendEvent(&box, &refused);
      if (asked != types && ++wrong <= 10)
        ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(text.front().unicode()) << " with keys " << held.toInt() << ": "
                      << (types ? "typed by the control, not asked for" : "asked for, typed by no control");
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(UsersText(box).isEmpty());
}

// The state an undo or redo that is refused leaves as it was.
struct State {
  QString text;
  int undo, redo, anchor, position;
  bool operator==(const State&) const = default;
};
State Now(const QTextEdit& box) {
  return {UsersText(box), box.document()->availableUndoSteps(), box.document()->availableRedoSteps(),
          box.textCursor().anchor(), box.textCursor().position()};
}

// After an edit, Ctrl+Z, Ctrl+Shift+Z and (after another Ctrl+Z) Ctrl+Y:
// each asks for the room of the text it brings back, which the estimate of
// a paste of that text is the least of (its pieces of a long line are
// counted as lines, and the borders around a change can count with it),
// also where a large edit came before; without it each is refused once,
// with the text, the steps and the selection as they were, and with it
// each is done.
TEST_F(EditorRoom, UndoAndRedoAskForTheRoomOfTheTextTheyBringBack) {
  const QString lines = ShortLines();
  const QString line = LongLine();
  struct Case {
    const char* name;
    QString start;
    std::function<void(platform::RichTextBox&)> edit;
    QString undoBrings, redoBrings;
    std::function<void(platform::RichTextBox&)> before;  // an edit of its own
  } cases[] = {
      {"a paste of short lines over a selection", QStringLiteral("abcdef"),
       [&](platform::RichTextBox& box) {
         Select(box, 1, 3);
         box.PasteText(lines);
       },
       QStringLiteral("bc"), lines},
      {"a paste of a long line over a selection", QStringLiteral("abcdef"),
       [&](platform::RichTextBox& box) {
         Select(box, 1, 3);
         box.PasteText(line);
       },
       QStringLiteral("bc"), line},
      {"short lines deleted by Backspace", lines,
       [&](platform::RichTextBox& box) {
         Select(box, 0, box.document()->characterCount() - 1);
         PressKey(&box, Qt::Key_Backspace);
       },
       lines, QString()},
      {"a long line cut by the context menu", line,
       [&](platform::RichTextBox& box) {
         Select(box, 0, box.document()->characterCount() - 1);
         box.CutSelection();
       },
       line, QString()},
      {"characters typed after a large paste", QStringLiteral("abc"),
       [&](platform::RichTextBox& box) {
         Select(box, 0, 0);
         for (const char* typed : {"x", "y", "z"}) PressKey(&box, 0, Qt::NoModifier, QString::fromLatin1(typed));
       },
       QString(), QStringLiteral("xyz"), [&](platform::RichTextBox& box) { box.PasteText(lines); }},
  };
  // Beyond the estimate: a long line's pieces and whole paragraphs around
  // the change.
  constexpr std::size_t kSlack = std::size_t{256} << 10;
  for (const Case& c : cases) {
    platform::RichTextBox box;
    box.setPlainText(c.start);
    bool allow = true;
    std::size_t asked = 0;
    box.SetRoomCheck([&](std::size_t bytes) {
      asked = std::max(asked, bytes);
      return allow;
    });
    int refused = 0;
    QObject::connect(&box, &platform::RichTextBox::KeyRefused, [&] { ++refused; });
    if (c.before) c.before(box);
    const QString startText = UsersText(box);
    c.edit(box);
    const QString editedText = UsersText(box);
    ASSERT_NE(editedText, startText) << c.name;
    struct Key {
      const char* name;
      Qt::KeyboardModifiers modifiers;
      int key;
      bool redoes;
    } keys[] = {{"Ctrl+Z", Qt::ControlModifier, Qt::Key_Z, false},
                {"Ctrl+Shift+Z", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, true},
                {"Ctrl+Z again", Qt::ControlModifier, Qt::Key_Z, false},
                {"Ctrl+Y", Qt::ControlModifier, Qt::Key_Y, true}};
    for (const Key& key : keys) {
      const QString& brings = key.redoes ? c.redoBrings : c.undoBrings;
      const std::size_t least = platform::RoomToTakeIn(brings);
      const State before = Now(box);
      allow = false;
      asked = 0;
      refused = 0;
      PressKey(&box, key.key, key.modifiers);
      EXPECT_EQ(refused, 1) << c.name << ", " << key.name;
      EXPECT_TRUE(Now(box) == before) << c.name << ", " << key.name << ": changed though refused";
      EXPECT_GE(asked, least) << c.name << ", " << key.name;
      EXPECT_LE(asked, least + kSlack) << c.name << ", " << key.name;
      allow = true;
      PressKey(&box, key.key, key.modifiers);
      EXPECT_EQ(refused, 1) << c.name << ", " << key.name;
      EXPECT_TRUE(UsersText(box) == (key.redoes ? editedText : startText)) << c.name << ", " << key.name;
    }
  }
}

// A drag of the selection out of the box takes it out when another window
// takes it as a move: it starts only where the room for that is there, and
// without it the message is given once, and the text and its selection
// stay. (The offscreen platform ends every drag at once, taken by no one.)
TEST_F(EditorRoom, ADragOutOfTheBoxStartsOnlyWithTheRoomToTakeTheTextOut) {
  for (const bool room : {false, true}) {
    platform::RichTextBox box;
    box.resize(300, 200);
    box.show();
    box.setPlainText(QStringLiteral("abcdef abcdef abcdef"));
    Select(box, 0, 6);
    int asked = 0, refused = 0;
    box.SetRoomCheck([&](std::size_t) {
      ++asked;
      return room;
    });
    QObject::connect(&box, &platform::RichTextBox::KeyRefused, [&] { ++refused; });
    QTextCursor inside(box.document());
    inside.setPosition(2);
    const QPoint from = box.cursorRect(inside).center() + QPoint(2, 0);
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, at, box.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QCoreApplication::sendEvent(box.viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step) mouse(QEvent::MouseMove, from + QPoint(0, 12 * step), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from + QPoint(0, 60), Qt::NoButton);
    EXPECT_EQ(asked, 1) << "room " << room;
    EXPECT_EQ(refused, room ? 0 : 1) << "room " << room;
    EXPECT_EQ(S(box.Text()), "abcdef abcdef abcdef") << "room " << room;
    if (!room) {
      EXPECT_EQ(box.textCursor().anchor(), 0);
      EXPECT_EQ(box.textCursor().position(), 6);
    }
  }
}

// The main window with "abcdef", "bc" selected, and the room the check
// says there is.
class EditsWithoutRoom : public UiTest {
 protected:
  void TearDown() override {
    test_seams::memoryRoom = {};
    UiTest::TearDown();
  }
  static void Key(Frmain* w, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(w->RTB, &press);
  }
  static Frmain* EditorWithSelection() {
    Frmain* w = OpenMainWindow();
    w->RTB->setPlainText(QStringLiteral("abcdef"));
    w->RTB->SetSelStart(1);
    w->RTB->SetSelLength(2);
    w->RTB_MouseUp(1, 0, 0, 0);
    return w;
  }
  static std::string Said(const ScriptedDialogs& dialogs) {
    std::string said;
    for (const ShownMessage& m : dialogs.messages) said += m.text.toStdString();
    return said;
  }
};

// Each way with 1 MiB of room: refused with its message, the text as it
// was; with 1 GiB: done without one.
TEST_F(EditsWithoutRoom, AreRefusedWithAMessageThatSaysWhat) {
  const std::string key = "内存不足。";
  const QString file = InFolder(QStringLiteral("lines.txt"));
  WriteBytes(file, QStringLiteral("x\n").repeated(200000).toStdString());
  const auto deleted = [](Frmain* w) { Key(w, Qt::Key_Backspace, Qt::NoModifier); };
  const auto undone = [](Frmain* w) {
    Key(w, Qt::Key_Backspace, Qt::NoModifier);
    Key(w, Qt::Key_Z, Qt::ControlModifier);
  };
  struct Way {
    const char* name;
    std::function<void(Frmain*)> before, change;
    std::string refused;
  } ways[] = {
      {"the context menu's cut", {}, [](Frmain* w) { w->MenuCut_Click(); }, key},
      {"Ctrl+X", {}, [](Frmain* w) { Key(w, Qt::Key_X, Qt::ControlModifier); }, key},
      {"Ctrl+Z", deleted, [](Frmain* w) { Key(w, Qt::Key_Z, Qt::ControlModifier); }, key},
      {"Ctrl+Shift+Z", undone, [](Frmain* w) { Key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }, key},
      {"Ctrl+Y", undone, [](Frmain* w) { Key(w, Qt::Key_Y, Qt::ControlModifier); }, key},
      {"U+200D typed", {}, [](Frmain* w) { Key(w, 0, Qt::NoModifier, QString(QChar(0x200D))); }, key},
      {"U+00AD typed", {}, [](Frmain* w) { Key(w, 0, Qt::NoModifier, QString(QChar(0x00AD))); }, key},
      {"U+E000 typed", {}, [](Frmain* w) { Key(w, 0, Qt::NoModifier, QString(QChar(0xE000))); }, key},
      {"an input method's commit", {},
       [](Frmain* w) {
         QInputMethodEvent commit;
         commit.setCommitString(QStringLiteral("我们"));
         QCoreApplication::sendEvent(w->RTB, &commit);
       },
       "内存不足，输入法输入的文字未能插入。"},
      {"the open of 200,000 lines of x", {},
       [&](Frmain* w) {
         dialogs.openAnswers.push_back(file);
         w->MenuOpen_Click();
       },
       ("文件未能打开：" + file + "\n内存不足。").toStdString()},
  };
  for (const Way& way : ways) {
    for (const std::uint64_t room : {std::uint64_t{1} << 20, std::uint64_t{1} << 30}) {
      test_seams::memoryRoom = {};
      Frmain* w = EditorWithSelection();
      if (way.before) way.before(w);
      const std::u16string before = w->RTB->Text();
      test_seams::memoryRoom = [room]() -> std::optional<std::uint64_t> { return room; };
      dialogs = {};
      way.change(w);
      const bool fits = room > (std::uint64_t{512} << 20);
      EXPECT_EQ(Said(dialogs), fits ? "" : way.refused) << way.name;
      EXPECT_EQ(w->RTB->Text() == before, !fits) << way.name;
      w->close();
    }
  }
}

// A font chosen for the text lays all of it out again: without the room of
// the whole text it is refused with its message, the font as it was, and
// the dialog offers that font next time; cancelled then, nothing is laid
// out again and nothing is said; with the room it is shown.
TEST_F(EditsWithoutRoom, AFontWithoutTheRoomOfTheTextIsRefusedAndTheFontStays) {
  Frmain* w = EditorWithSelection();
  const QString name = w->RTB->FontName();
  const float size = w->RTB->FontSize();
  test_seams::memoryRoom = []() -> std::optional<std::uint64_t> { return std::uint64_t{1} << 20; };
  dialogs.fontAnswers.push_back({true, QStringLiteral("Monospace"), 20});
  w->MuFont_Click();
  EXPECT_EQ(Said(dialogs), "内存不足，字体未能更改。");
  EXPECT_EQ(w->RTB->FontName(), name);
  EXPECT_EQ(w->RTB->FontSize(), size);
  EXPECT_EQ(w->CDlg.FontName, name);
  dialogs = {};
  w->MuFont_Click();  // cancelled
  EXPECT_EQ(Said(dialogs), "");
  EXPECT_EQ(w->RTB->FontName(), name);
  test_seams::memoryRoom = []() -> std::optional<std::uint64_t> { return std::uint64_t{1} << 30; };
  dialogs.fontAnswers.push_back({true, QStringLiteral("Monospace"), 20});
  w->MuFont_Click();
  EXPECT_EQ(Said(dialogs), "");
  EXPECT_EQ(w->RTB->FontName(), QStringLiteral("Monospace"));
  EXPECT_EQ(w->RTB->FontSize(), 20);
}

// The open asks for the room of the text it shows, as a paste of it does:
// refused a byte short of it, opened with it. Files of short lines are
// small for the room their lines need.
TEST_F(EditsWithoutRoom, OpeningAFileAsksForTheRoomOfItsText) {
  struct File {
    const char* name;
    std::string bytes;
    QString text;
  } files[] = {
      {"200,000 lines of x", QString("x\n").repeated(200000).toStdString(), QString("x\n").repeated(200000)},
      {"a line of 100,000 Chinese characters in code page 936", Cp936(QString(100000, u'我').toStdString()),
       QString(100000, u'我')},
  };
  for (const File& f : files) {
    const QString path = InFolder(QStringLiteral("opened.txt"));
    WriteBytes(path, f.bytes);
    const std::size_t needed = platform::RoomToTakeIn(f.text);
    for (const std::size_t room : {needed - 1, needed}) {
      Frmain* w = EditorWithSelection();
      test_seams::memoryRoom = [room]() -> std::optional<std::uint64_t> { return room; };
      dialogs = {};
      dialogs.openAnswers.push_back(path);
      w->MenuOpen_Click();
      test_seams::memoryRoom = {};
      const bool fits = room == needed;
      EXPECT_EQ(Said(dialogs), fits ? "" : ("文件未能打开：" + path + "\n内存不足。").toStdString()) << f.name;
      EXPECT_EQ(w->RTB->Text().size(), fits ? static_cast<std::size_t>(f.text.size()) + f.text.count(u'\n') : 6u)
          << f.name;
      w->close();
    }
  }
}

// A change that brings text back, takes many lines out or lays all of it
// out again, made in a shown box that paints, with no check, under the
// room the box asks for it: it ends well; and where Qt needs more than a
// sixteenth of that room (the undo of a deletion, a cut, the open of a
// file), under a sixteenth it does not. So the room asked is not below what
// Qt needs, whatever the estimate's figures say. 65,536 lines of "x": at
// 1-28 MiB of room an undo of them crashed in the layout, a font chosen for
// them at 1-2 MiB; 200,000 lines cut after their paste crashed in the undo
// record at 9 and 10 MiB, where the room of an empty text was asked.
TEST_F(EditorRoom, TheRoomAskedIsWhatLayingOutAndPaintingTheChangeNeeds) {
  const QString lines = QStringLiteral("x\n").repeated(65536);
  const QString file = InFolder(QStringLiteral("lines.txt"));
  WriteBytes(file, lines.toStdString());
  QFont chosen;
  chosen.setFamilies({QStringLiteral("Monospace")});
  chosen.setPointSize(20);
  struct Case {
    const char* name;
    std::function<void(platform::RichTextBox&)> before, checked, unchecked;
    std::function<bool(const platform::RichTextBox&)> done;
    bool sixteenthFails;
  } cases[] = {
      {"the undo of a deletion",
       [&](platform::RichTextBox& box) {
         box.setPlainText(lines);
         box.selectAll();
         PressKey(&box, Qt::Key_Backspace);
       },
       [](platform::RichTextBox& box) { PressKey(&box, Qt::Key_Z, Qt::ControlModifier); },
       [](platform::RichTextBox& box) { box.document()->undo(); },
       [&](const platform::RichTextBox& box) { return UsersText(box) == lines; }, true},
      {"the redo of a paste",
       [&](platform::RichTextBox& box) {
         box.PasteText(lines);
         PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
       },
       [](platform::RichTextBox& box) { PressKey(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
       [](platform::RichTextBox& box) { box.document()->redo(); },
       [&](const platform::RichTextBox& box) { return UsersText(box) == lines; }, false},
      {"the cut of 200,000 lines after their paste",
       [&](platform::RichTextBox& box) {
         box.PasteText(QStringLiteral("x\n").repeated(200000));
         box.selectAll();
       },
       [](platform::RichTextBox& box) { box.CutSelection(); },
       [](platform::RichTextBox& box) { box.cut(); },
       [](const platform::RichTextBox& box) { return box.document()->characterCount() == 1; }, true},
      {"the open of a file", {}, [&](platform::RichTextBox& box) { box.LoadFile(file); },
       [&](platform::RichTextBox& box) { box.setPlainText(lines); },
       [&](const platform::RichTextBox& box) { return UsersText(box) == lines; }, true},
      {"a font chosen", [&](platform::RichTextBox& box) { box.setPlainText(lines); },
       [](platform::RichTextBox& box) { box.ShowInFont(QStringLiteral("Monospace"), 20); },
       [&](platform::RichTextBox& box) {
         box.setFont(chosen);
         box.document()->setDefaultFont(chosen);
       },
       [](const platform::RichTextBox& box) { return box.font().pointSize() == 20; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t asked = 0;
    {
      platform::RichTextBox box;
      if (c.before) c.before(box);
      box.SetRoomCheck([&](std::size_t bytes) {
        asked = std::max(asked, bytes);
        return true;
      });
      c.checked(box);
      ASSERT_TRUE(c.done(box)) << c.name;
    }
    const auto ended = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kDone; };
    for (const std::size_t room : {asked, asked / 16}) {
      if (room < asked && !c.sixteenthFails) continue;
      platform::RichTextBox box;
      StatusOfChild(
          room,
          [&] {
            box.resize(800, 600);
            box.show();
            if (c.before) c.before(box);
            Settled(box);
            box.repaint();
          },
          [&] {
            c.unchecked(box);
            Settled(box);
            box.repaint();
          },
          [&] { return c.done(box) ? kDone : kNeither; },
          [&](int status) { return ended(status) == (room == asked); });
    }
  }
}

}  // namespace
}  // namespace quillet::testing
