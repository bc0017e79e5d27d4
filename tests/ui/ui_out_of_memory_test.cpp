// Memory running out in any step of a command that allocates in proportion
// to the text: the command ends in a message, and the editor's text, the
// converted result and the earlier files stay; an edit of the editor
// without the room for it is refused with the text, its undo and redo steps
// as they were, or done whole. Each step runs in a child process whose
// address space may grow only a little beyond what it uses, from very
// little room (where even small allocations fail) to enough; the edits at
// every MiB up to past where they are taken.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <string>

#include "app/core/memory_room.h"
#include "app/core/test_seams.h"
#include "app/ui/frmain.h"
#include "app/ui/mod_parameter.h"
#include "platform/rich_text_box.h"
#include "platform/edit_room.h"
#include "platform/forms.h"
#include "platform/line_pieces.h"
#include "tests/support/other_users.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_painted_child.h"
#include "tests/ui/ui_room_limits.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmain;

constexpr std::uint64_t kRoomsMiB[] = {1, 4, 16, 64, 256};

// Before any thread starts.
const bool kOneHeap = (UseOneHeap(), true);

// Runs `step` in a child whose address space may grow by `room` bytes, then,
// with the limit lifted, what `report` says there; or how the child ended
// when it did not end normally.
std::string InChild(std::uint64_t room, const std::function<void()>& step,
                    const std::function<std::string()>& report) {
  return testing::InChild([&]() -> std::string {
    ::alarm(kChildSeconds);
    LeaveRoom(room);
    try {
      step();
      LimitAddressSpace(RLIM_INFINITY);
      return report();
    } catch (...) {
      return "an exception left the command";
    }
  });
}

class OutOfMemory : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    w = OpenMainWindow();
    Open("begin我们end", "small.txt");
    w->MenuVell_Click();
    earlierFile = ReadBytes(InFolder("pyoutput.rtf"));
    earlierResult = w->OutText.Text();
    dialogs = {};
    // Painting uses threads of Qt's own, which a child does not have.
    w->hide();
  }
  void Open(const std::string& utf8, const char* name) {
    WriteBytes(InFolder(name), Cp936(utf8));
    dialogs.openAnswers.push_back(InFolder(name));
    w->MenuOpen_Click();
  }
  // Three million characters in short lines.
  static std::string LongText() {
    std::string text = "begin";
    for (int i = 0; i < 215000; ++i) text += "我们是中国人，银行在前面。\n";
    return text + "end";
  }
  std::string Messages() const {
    std::string all;
    for (const ShownMessage& m : dialogs.messages) all += m.text.toStdString() + "|";
    return all;
  }
  // Runs the step at every room and checks that each ends one of the two
  // ways, and that memory did run out at the smallest.
  void ExpectEndsWell(const std::function<void()>& step, const std::function<std::string()>& report,
                      const std::string& done, const std::string& refused,
                      std::span<const std::uint64_t> rooms = kRoomsMiB) {
    bool sawRefusal = false;
    for (const std::uint64_t room : rooms) {
      const std::string said = InChild(room << 20, step, report);
      EXPECT_TRUE(said == done || said == refused) << room << " MiB of room: " << said;
      sawRefusal = sawRefusal || said == refused;
    }
    EXPECT_TRUE(sawRefusal);
  }

  Frmain* w = nullptr;
  std::string earlierFile;
  std::u16string earlierResult;
};

TEST_F(OutOfMemory, OpeningAFile) {
  const std::string text = LongText();
  WriteBytes(InFolder("long.txt"), Cp936(text));
  ExpectEndsWell(
      [&] {
        dialogs.openAnswers.push_back(InFolder("long.txt"));
        w->MenuOpen_Click();
      },
      [&] {
        const std::string editor = S(w->RTB->Text());
        return Messages() + (editor == "begin我们end" ? "kept" : editor.size() > 1000000 ? "opened" : "changed");
      },
      "opened", ("文件未能打开：" + InFolder("long.txt") + "\n内存不足。|kept").toStdString());
}

TEST_F(OutOfMemory, ConvertingTheEditorsText) {
  Open(LongText(), "long.txt");
  const std::u16string editor = w->RTB->Text();
  const QString path = QDir::toNativeSeparators(InFolder("pyoutput.rtf"));
  ExpectEndsWell([&] { w->MenuVell_Click(); },
                 [&] {
                   const bool kept = w->OutText.Text() == earlierResult &&
                                     ReadBytes(InFolder("pyoutput.rtf")) == earlierFile;
                   const bool converted = w->OutText.size() > 1000000 &&
                                          ReadBytes(InFolder("pyoutput.rtf")).size() == w->OutText.size() + 2;
                   return Messages() + (w->RTB->Text() == editor ? "editor kept, " : "editor changed, ") +
                          (kept ? "result kept" : converted ? "converted" : "result lost") +
                          (QDir(Folder()).entryList(QStringList{"*.tmp"}, QDir::Hidden | QDir::Files).isEmpty()
                               ? ""
                               : ", temporary file left");
                 },
                 ("替换结束。文件保存在" + path + "|editor kept, converted").toStdString(),
                 ("内存不足，转换未能完成。\n" + path + " 保持原样。|editor kept, result kept").toStdString());
}

// pyoutput.rtf cannot be written: the document is built again in memory
// only while the room for it counts the address space left, so under every
// limit it is refused with the message that says what to do, never taken
// until memory runs out.
TEST_F(OutOfMemory, KeepingTheResultInMemory) {
  ui::OutputDir = (Folder() + "/no such folder").toStdU16String();
  Open(LongText(), "long.txt");
  const QString path = QDir::toNativeSeparators(Folder() + "/no such folder/pyoutput.rtf");
  const std::string refused = ("内存不足，转换未能完成。\n" + path + " 保持原样。|result kept").toStdString();
  bool sawNotKept = false;
  for (const std::uint64_t room : kRoomsMiB) {
    const std::string said = InChild(room << 20, [&] { w->MenuVell_Click(); }, [&] {
      return Messages() + (w->OutText.Text() == earlierResult ? "result kept" : "result changed");
    });
    const bool notKept = said.starts_with(("输出文件未能写入：" + path).toStdString()) &&
                         said.find("本机内存放不下，所以没有保留。") != std::string::npos &&
                         said.ends_with("|result kept");
    EXPECT_TRUE(notKept || said == refused) << room << " MiB of room: " << said;
    sawNotKept = sawNotKept || notKept;
  }
  EXPECT_TRUE(sawNotKept);
}

// Saving writes through a buffer of 1 MiB: 1 MiB of room refused it in all
// runs of the suite but one, so no room at all, where the buffer cannot be
// had, is tried too.
constexpr std::uint64_t kSaveRooms[] = {0, 1, 4, 16, 64, 256};

TEST_F(OutOfMemory, SavingTheResult) {
  Open(LongText(), "long.txt");
  w->MenuVell_Click();
  const std::uint64_t result = w->OutText.size();
  WriteBytes(InFolder("saved.rtf"), "earlier");
  dialogs = {};
  ExpectEndsWell(
      [&] {
        dialogs.saveAnswers.push_back(InFolder("saved.rtf"));
        w->MenuSave_Click();
      },
      [&] {
        const std::string saved = ReadBytes(InFolder("saved.rtf"));
        return Messages() + (w->OutText.size() == result ? "result kept, " : "result changed, ") +
               (saved == "earlier" ? "file kept" : saved.size() > result ? "saved" : "file changed");
      },
      "result kept, saved",
      ("文件未能保存：" + InFolder("saved.rtf") + "\n内存不足。|result kept, file kept").toStdString(), kSaveRooms);
}

// The copy's check counts the address space left, so under each limit here
// the copy is refused beforehand, pointing to save-as. Where the room cannot
// be told, the copy is tried, and memory running out ends in a message.
TEST_F(OutOfMemory, CopyingTheResult) {
  Open(LongText(), "long.txt");
  w->MenuVell_Click();
  const std::uint64_t result = w->OutText.size();
  dialogs = {};
  const auto report = [&] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const auto copied = static_cast<std::uint64_t>(data ? data->data("text/plain").size() : 0);
    std::string said = Messages();
    if (said.starts_with("转换结果有 ") && said.ends_with("“另存为...”可以把同一份文档写入文件。|"))
      said = "points to save-as|";
    return said + (w->OutText.size() == result ? "result kept, " : "result changed, ") +
           (copied == result ? "copied" : copied == 0 ? "clipboard empty" : "part copied");
  };
  for (const std::uint64_t room : kRoomsMiB)
    EXPECT_EQ(InChild(room << 20, [&] { w->CmdCopy_Click(); }, report), "points to save-as|result kept, clipboard empty")
        << room << " MiB of room";

  test_seams::memoryRoom = [] { return std::optional<std::uint64_t>(); };
  ExpectEndsWell([&] { w->CmdCopy_Click(); }, report, "result kept, copied",
                 "内存不足，转换结果未能复制到剪贴板。|result kept, clipboard empty");
}

TEST_F(OutOfMemory, CopyingAndPastingInTheEditor) {
  Open(LongText(), "long.txt");
  const std::u16string editor = w->RTB->Text();
  w->ActiveBox = QStringLiteral("top");
  w->MenuSelAll_Click();
  const auto clipboardHolds = [] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const qsizetype size = data ? data->text().size() : 0;
    return size > 1000000 ? "copied" : size == 0 ? "clipboard empty" : "part copied";
  };
  ExpectEndsWell([&] { w->MenuCopy_Click(); },
                 [&] { return Messages() + (w->RTB->Text() == editor ? "editor kept, " : "editor changed, ") + clipboardHolds(); },
                 "editor kept, copied", "内存不足，选中的文本未能复制到剪贴板。|editor kept, clipboard empty");

  w->MenuCopy_Click();
  w->RTB->setPlainText(QStringLiteral("short"));
  ExpectEndsWell([&] { w->MenuPaste_Click(); },
                 [&] {
                   const std::u16string now = w->RTB->Text();
                   return Messages() + (now == u"short" ? "editor kept" : now.size() > 1000000 ? "pasted" : "changed");
                 },
                 "pasted", "内存不足，剪贴板中的文本未能粘贴。|editor kept");
}

TEST_F(OutOfMemory, EveryWayOfPastingIntoTheEditor) {
  // 400,000 characters in short lines: the editor asks for 73 MiB of room,
  // and 576 more of address space on 8 cores, which 1 GiB holds.
  constexpr std::uint64_t kRooms[] = {1, 4, 16, 64, 256, 1024};
  std::string utf8;
  for (int i = 0; i < 40000; ++i) utf8 += "我们是中国人银行\n";
  const QString text = QString::fromStdString(utf8);
  const auto key = [this](int code, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(w->RTB, &press);
  };
  struct Way {
    const char* name;
    std::function<void()> paste;
  } ways[] = {
      {"Ctrl+V", [&] { key(Qt::Key_V, Qt::ControlModifier); }},
      {"Shift+Insert", [&] { key(Qt::Key_Insert, Qt::ShiftModifier); }},
      {"drop",
       [&] {
         QMimeData data;
         data.setText(text);
         QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(w->RTB->viewport(), &enter);
         QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(w->RTB->viewport(), &drop);
       }},
      {"context menu", [&] { w->MenuPaste_Click(); }},
  };
  w->ActiveBox = QStringLiteral("top");
  for (const Way& way : ways) {
    platform::ClipboardSetText(text);
    w->RTB->setPlainText(QStringLiteral("short"));
    SCOPED_TRACE(way.name);
    ExpectEndsWell(way.paste,
                   [&] {
                     const std::u16string now = w->RTB->Text();
                     return Messages() + (now == u"short" ? "editor kept" : now.size() > 400000 ? "pasted" : "changed");
                   },
                   "pasted", "内存不足，剪贴板中的文本未能粘贴。|editor kept", kRooms);
  }
}

// The editor with no check of memory, so that only the address space it
// can take refuses a text; a drop is said to be of text dragged within it
// when the test says so.
class Editor : public platform::RichTextBox {
 public:
  bool draggedFromHere = false;

 protected:
  bool DraggedFromHere(const QDropEvent&) const override { return draggedFromHere; }
};

// The user's text, pieces joined, with LF line breaks.
QString UsersText(const QTextEdit& box) {
  return platform::JoinedText(box.document(), 0, box.document()->characterCount() - 1);
}

void Select(QTextEdit& box, int anchor, int position) {
  QTextCursor cursor = box.textCursor();
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  box.setTextCursor(cursor);
}

// Ten characters typed at the end of the editor's first line (4,096 units
// when the edit left it so), then three Ctrl+Z: the first line after each.
std::vector<QString> TypedAndUndone(QTextEdit& box, int* reported = nullptr) {
  QMetaObject::Connection counting;
  if (reported)
    counting = QObject::connect(box.document(), &QTextDocument::contentsChange, [reported] { ++*reported; });
  const int end = UsersText(box).indexOf(u'\n');
  Select(box, end, end);
  for (int i = 0; i < 10; ++i) PressKey(&box, 0, Qt::NoModifier, QStringLiteral("k"));
  QObject::disconnect(counting);
  std::vector<QString> lines;
  for (int i = 0; i < 3; ++i) {
    PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
    lines.push_back(UsersText(box).section(u'\n', 0, 0));
  }
  return lines;
}

// What an edit brings in: long lines, or many short lines. Qt needs more
// for either than the estimate's margin to lay it out and paint it (12 and
// 28 MiB), so that the estimate's figures for units and lines are what
// refuses it where that is not there.
enum class Shape { LongLines, ShortLines };

QString TextOf(Shape shape) {
  if (shape == Shape::LongLines) return (QString(65535, u'银') + u'\n').repeated(48);
  return QStringLiteral("我们是中国人\n").repeated(32768);
}

// The changes that bring text into the editor, or back into it (the undo
// of a deletion, the redo of a paste), or take it out (the context menu's
// cut), and the font chosen for all of it; and a text put in by assistive
// technology (a screen reader, an on-screen keyboard) through Qt's
// accessibility interface.
enum class Way { Paste, XCtrlV, Drop, Move, InputMethod, TypedKey, FormatKey, Undo, Redo, Cut, Open, Font, Accessible };

struct EditCase {
  Way way;
  Shape shape;
};

std::string NameOf(const ::testing::TestParamInfo<EditCase>& info) {
  static const char* const ways[] = {"Paste",
                                     "XsCtrlV",
                                     "DropFromAnotherProgram",
                                     "MoveWithinTheEditor",
                                     "InputMethodsCommit",
                                     "KeyTypedAtAFullPiece",
                                     "FormatCharacterTypedAtAFullPiece",
                                     "UndoOfADeletion",
                                     "RedoOfAPaste",
                                     "ContextMenusCut",
                                     "OpenOfAFile",
                                     "FontChosenForAText",
                                     "ReplacedByAssistiveTechnology"};
  return std::string(ways[static_cast<int>(info.param.way)]) +
         (info.param.shape == Shape::LongLines ? "OfLongLines" : "OfShortLines");
}

// The first line full (4,096 units: a typed character cuts it), then short
// lines; a move, a deletion and a cut find the text of the case in lines of
// its own after them.
const QString kStart = QString(platform::kLongestParagraph, u'x') + QStringLiteral("\n我们是中国人").repeated(2000);
constexpr int kSecond = platform::kLongestParagraph + 1;  // the second line's start

// An editor showing the start text of an edit, with a step to redo (which a
// refused edit keeps; an undo has the deletion it undoes, a redo the paste
// it redoes instead) and the selection the edit needs, and the edit itself.
// A file opened holds the text of the case.
class EditUnderTest {
 public:
  EditUnderTest(const EditCase& edit, const QString& text, const QString& file = {})
      : edit_(edit), text_(text), file_(file) {
    const bool typed = edit.way == Way::TypedKey || edit.way == Way::FormatKey;
    const bool after = edit.way == Way::Move || edit.way == Way::Undo || edit.way == Way::Cut || edit.way == Way::Font;
    start_ = after                                        ? kStart + u'\n' + text
             : typed && edit.shape == Shape::LongLines ? kStart.left(kSecond) + QString(200000, u'银')
                                                          : kStart;
    box.setPlainText(start_);
    // Laid out, for the drop points; hidden until a child that paints shows it.
    box.resize(480, 360);
    box.show();
    QCoreApplication::processEvents();
    box.hide();
    Select(box, kSecond, kSecond);
    PressKey(&box, 0, Qt::NoModifier, QStringLiteral("q"));
    PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
    switch (edit.way) {
      case Way::Paste:
      case Way::InputMethod:
      case Way::Open:
      case Way::Accessible: Select(box, kSecond + 2, kSecond + 40); break;
      case Way::Drop: Select(box, kSecond + 2, kSecond + 2); break;
      case Way::Move:
      case Way::Cut: Select(box, kStart.size() + 1, box.document()->characterCount() - 1); break;
      case Way::XCtrlV:
      case Way::TypedKey:
      case Way::FormatKey: Select(box, kSecond - 1, kSecond - 1); break;
      case Way::Undo:
        Select(box, kStart.size() + 1, box.document()->characterCount() - 1);
        PressKey(&box, Qt::Key_Backspace);
        break;
      case Way::Redo:
        Select(box, kSecond + 2, kSecond + 40);
        box.PasteText(text);
        PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
        break;
      case Way::Font: break;
    }
    moved_ = box.SelText();
    QObject::connect(&box, &platform::RichTextBox::PasteRefused, [this] { ++refusals; });
    QObject::connect(&box, &platform::RichTextBox::KeyRefused, [this] { ++refusals; });
    QObject::connect(&box, &platform::RichTextBox::CommitRefused, [this] { ++refusals; });
  }

  void Act() {
    platform::ClipboardSetText(text_);
    switch (edit_.way) {
      case Way::Paste: box.PasteText(text_); break;
      case Way::XCtrlV: PressKey(&box, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16))); break;
      case Way::Drop: Drop(kSecond + 5, text_, false); break;
      case Way::Move: Drop(kSecond + 5, moved_, true); break;
      case Way::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text_);
        QCoreApplication::sendEvent(&box, &commit);
        break;
      }
      case Way::TypedKey:
      case Way::FormatKey: PressKey(&box, 0, Qt::NoModifier, text_); break;
      case Way::Undo: PressKey(&box, Qt::Key_Z, Qt::ControlModifier); break;
      case Way::Redo: PressKey(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); break;
      case Way::Cut: box.CutSelection(); break;
      case Way::Open:
        // As the open command takes it: memory running out as the file is
        // read refuses it too.
        try {
          if (!box.LoadFile(file_).isEmpty()) ++refusals;
        } catch (const std::bad_alloc&) {
          ++refusals;
        }
        break;
      case Way::Font:
        if (!box.ShowInFont(QStringLiteral("Monospace"), 20)) ++refusals;
        break;
      case Way::Accessible:
        // No piece borders before the selection: its positions are the
        // offsets of the user's text.
        QAccessible::queryAccessibleInterface(&box)->editableTextInterface()->replaceText(kSecond + 2, kSecond + 40,
                                                                                          text_);
        break;
    }
  }

  // The text, the steps to undo and redo, the selection and the font.
  struct State {
    QString text;
    int undo, redo, anchor, position;
    QString font;
    bool operator==(const State&) const = default;
  };
  State Now() const {
    const QTextDocument* document = box.document();
    return {UsersText(box),           document->availableUndoSteps(), document->availableRedoSteps(),
            box.textCursor().anchor(), box.textCursor().position(),    box.font().toString()};
  }

  Editor box;
  std::unique_ptr<QDropEvent> answer;  // to a drop
  int refusals = 0;

 private:
  void Drop(int at, const QString& what, bool fromHere) {
    QTextCursor cursor(box.document());
    cursor.setPosition(at);
    const QPoint point = box.cursorRect(cursor).center();
    dragged_.setText(what);
    box.draggedFromHere = fromHere;
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(box.viewport(), &enter);
    answer = std::make_unique<QDropEvent>(point, Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton,
                                          Qt::NoModifier);
    answer->setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(box.viewport(), answer.get());
  }

  EditCase edit_;
  QString text_, file_, start_, moved_;
  QMimeData dragged_;
};

class EditWithoutRoom : public UiTest, public ::testing::WithParamInterface<EditCase> {};

// A paste, X's Ctrl+V (the key's text U+0016) at the end of a full piece, a
// drop from another program proposed as a move, a move within the editor,
// an input method's commit, a character typed at the end of a full piece (a
// letter, a format character, a private-use one), Ctrl+Z after a deletion,
// Ctrl+Shift+Z after a paste undone, the context menu's cut, the open of a
// file, a font chosen for all the text and the selection replaced by
// assistive technology, each under every MiB of room
// around where the editor's estimate refuses it and where no check, or an
// earlier one, let it crash, in a shown editor that lays the text out and
// paints it under that room with painting threads of its own
// (ui_painted_child.h), as the program does: either done whole, as with all
// the room it wants, or refused (once, and a drop answered as refused, so
// that its source keeps the text) with the text, the undo and redo steps,
// the selection and the font as they were. Either way the keys typed after
// it are mended and reported one by one, and undone a step at a time as
// after the same edit with all the room; no child ends by a signal or
// hangs.
TEST_P(EditWithoutRoom, IsRefusedWholeOrDoneWhole) {
  const EditCase edit = GetParam();
  const bool longLines = edit.shape == Shape::LongLines;
  const QString text = edit.way == Way::TypedKey    ? QStringLiteral("k")
                       : edit.way == Way::FormatKey ? QString(QChar(longLines ? 0x200D : 0xE000))
                                                    : TextOf(edit.shape);
  const QString file = InFolder(QStringLiteral("opened.txt"));
  WriteBytes(file, text.toStdString());
  // The same edit with all the room it wants, and none done; the room the
  // editor asks for it, where the painting threads are made (a child's):
  // none beside it for painting.
  EditUnderTest done(edit, text, file), kept(edit, text, file);
  std::size_t asked = 0;
  done.box.SetRoomCheck([&](std::size_t bytes) {
    asked = std::max(asked, bytes);
    return true;
  });
  const EditUnderTest::State before = kept.Now();
  done.Act();
  ASSERT_EQ(done.refusals, 0);
  const std::uint64_t needed = asked >> 20;
  const EditUnderTest::State after = done.Now();
  ASSERT_NE(after, before);
  const std::vector<QString> keptTyping = TypedAndUndone(kept.box);
  const std::vector<QString> doneTyping = TypedAndUndone(done.box);

  EditUnderTest tried(edit, text, file);
  const auto report = [&] {
    std::string said = tried.refusals == 0 ? "done, " : tried.refusals == 1 ? "refused, " : "refused more than once, ";
    if (tried.answer) {
      const bool refusedDrop = tried.answer->dropAction() == Qt::IgnoreAction && !tried.answer->isAccepted();
      said += refusedDrop ? "refused as a drop, " : "taken as a drop, ";
    }
    const EditUnderTest::State now = tried.Now();
    if (now != (tried.refusals ? before : after)) said += "not as it should be, ";
    int reported = 0;
    const std::vector<QString> lines = TypedAndUndone(tried.box, &reported);
    bool mended = reported == 10;
    for (QTextBlock b = tried.box.document()->begin(); b.isValid(); b = b.next())
      mended = mended && b.length() - 1 <= platform::kLongestParagraph;
    said += mended ? "typing mended, " : "typing not mended (" + std::to_string(reported) + " changes), ";
    said += lines == (tried.refusals ? keptTyping : doneTyping) ? "undone a step at a time" : "undone otherwise";
    return said;
  };
  const bool dropped = edit.way == Way::Drop || edit.way == Way::Move;
  const std::string tail = "typing mended, undone a step at a time";
  const std::string doneWhole = "done, " + std::string(dropped ? "taken as a drop, " : "") + tail;
  const std::string refused = "refused, " + std::string(dropped ? "refused as a drop, " : "") + tail;
  const auto judge = [&] {
    const std::string said = report();
    if (said == doneWhole) return kDone;
    if (said == refused) return kRefused;
    std::fprintf(stderr, "%s\n", said.c_str());
    return kNeither;
  };
  // Every MiB from little room (where an edit that took its room while Qt
  // inserted crashed) to 16 MiB, and from 8 MiB below the editor's estimate
  // to 4 MiB past the first room it is done at (what the event of a drop
  // and a file read before the check hold comes beside the estimate).
  std::uint64_t lastRefused = 0, firstDone = 0;
  for (std::uint64_t room = 1; room <= (firstDone ? firstDone : needed + 32) + 4; ++room) {
    if (room > 16 && room + 8 < needed) continue;
    const Ending ending = EndingInChild(
        room << 20,
        [&] {
          if (platform::RoomToPaint() != 0) std::_Exit(kNeither);
          tried.box.show();
          Settled(tried.box);
          tried.box.repaint();
        },
        [&] {
          tried.Act();
          tried.box.ensureCursorVisible();
          Settled(tried.box);
          tried.box.repaint();
        },
        judge);
    if (ending == kRefused) lastRefused = room;
    if (ending == kDone && firstDone == 0) firstDone = room;
  }
  // Refused with little room, done with enough.
  EXPECT_GT(lastRefused, 0u);
  EXPECT_GT(firstDone, lastRefused);
}

INSTANTIATE_TEST_SUITE_P(
    OutOfMemory, EditWithoutRoom,
    ::testing::Values(EditCase{Way::Paste, Shape::LongLines}, EditCase{Way::Paste, Shape::ShortLines},
                      EditCase{Way::XCtrlV, Shape::LongLines}, EditCase{Way::XCtrlV, Shape::ShortLines},
                      EditCase{Way::Drop, Shape::LongLines}, EditCase{Way::Drop, Shape::ShortLines},
                      EditCase{Way::Move, Shape::LongLines}, EditCase{Way::Move, Shape::ShortLines},
                      EditCase{Way::InputMethod, Shape::LongLines}, EditCase{Way::InputMethod, Shape::ShortLines},
                      EditCase{Way::TypedKey, Shape::LongLines}, EditCase{Way::TypedKey, Shape::ShortLines},
                      EditCase{Way::FormatKey, Shape::LongLines}, EditCase{Way::FormatKey, Shape::ShortLines},
                      EditCase{Way::Undo, Shape::LongLines}, EditCase{Way::Undo, Shape::ShortLines},
                      EditCase{Way::Redo, Shape::LongLines}, EditCase{Way::Redo, Shape::ShortLines},
                      EditCase{Way::Cut, Shape::LongLines}, EditCase{Way::Cut, Shape::ShortLines},
                      EditCase{Way::Open, Shape::LongLines}, EditCase{Way::Open, Shape::ShortLines},
                      EditCase{Way::Font, Shape::LongLines}, EditCase{Way::Font, Shape::ShortLines},
                      EditCase{Way::Accessible, Shape::LongLines}, EditCase{Way::Accessible, Shape::ShortLines}),
    NameOf);

}  // namespace
}  // namespace quillet::testing
