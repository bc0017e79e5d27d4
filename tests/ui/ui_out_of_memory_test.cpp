// Memory running out in any step of a command that allocates in proportion
// to the text: the command ends in a message, and the editor's text, the
// converted result and the earlier files stay; an edit of the editor that
// memory runs out in leaves the text and its undo steps as they were. Each step runs in a child
// process whose address space may grow only a little beyond what it uses,
// from very little room (where even small allocations fail) to enough.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "app/core/memory_room.h"
#include "app/core/test_seams.h"
#include "app/ui/frmain.h"
#include "app/ui/mod_parameter.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/line_pieces.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmain;

constexpr std::uint64_t kRoomsMiB[] = {1, 4, 16, 64, 256};

// Before any thread starts: one heap for every thread, and large blocks
// mapped and unmapped one by one, so that what a child allocates beyond
// small blocks needs new address space (a thread's heap of its own keeps
// address space in reserve, which a limit does not hold back).
const bool kOneHeap = [] {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  return true;
}();

// Sets the soft limit of the address space; the hard limit stays, so that it
// can be raised again.
void LimitAddressSpace(rlim_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_AS, &limit);
}

std::uint64_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Runs `step` in a child whose address space may grow by `room` bytes, then,
// with the limit lifted, what `report` says there; or how the child ended
// when it did not end normally.
std::string InChild(std::uint64_t room, const std::function<void()>& step,
                    const std::function<std::string()>& report) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    LimitAddressSpace(AddressSpaceInUse() + room);
    std::string said;
    try {
      step();
      LimitAddressSpace(RLIM_INFINITY);
      said = report();
    } catch (...) {
      said = "an exception left the command";
    }
    for (std::size_t at = 0; at < said.size();) {
      const ssize_t n = ::write(out[1], said.data() + at, said.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return said;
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
                      const std::string& done, const std::string& refused) {
    bool sawRefusal = false;
    for (const std::uint64_t room : kRoomsMiB) {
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
      ("文件未能保存：" + InFolder("saved.rtf") + "\n内存不足。|result kept, file kept").toStdString());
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
  // 400,000 characters in short lines: the editor makes sure of 25.6 MB.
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
                   "pasted", "内存不足，剪贴板中的文本未能粘贴。|editor kept");
  }
}

// The editor with no check of memory, so that every text goes in and memory
// runs out inside the edit; a drop is said to be of text dragged within it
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

// Ten characters typed at the end of the editor's first line (4,090 units),
// then three Ctrl+Z: the first line after each.
std::vector<QString> TypedAndUndone(QTextEdit& box, int* reported = nullptr) {
  QMetaObject::Connection counting;
  if (reported)
    counting = QObject::connect(box.document(), &QTextDocument::contentsChange, [reported] { ++*reported; });
  Select(box, 4090, 4090);
  for (int i = 0; i < 10; ++i) PressKey(&box, 0, Qt::NoModifier, QStringLiteral("k"));
  QObject::disconnect(counting);
  std::vector<QString> lines;
  for (int i = 0; i < 3; ++i) {
    PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
    lines.push_back(UsersText(box).section(u'\n', 0, 0));
  }
  return lines;
}

// A paste, a drop from another program proposed as a move, an input
// method's commit and a move within the editor, each of a text that memory
// may not hold, under every room: either done, or refused with the text,
// the undo steps and the selection as they were and a drop answered as
// refused, so that its source keeps the text. Either way the edits after it
// are mended and reported, and undone one step at a time.
TEST_F(OutOfMemory, AnEditThatMemoryRunsOutInLeavesTheEditorWhole) {
  QString lines;
  for (int i = 0; i < 2000; ++i) lines += QStringLiteral("\n我们是中国人");
  const QString start = QString(4090, u'x') + lines;
  // 1 Mi units in lines of 128: laid out, 68 MiB (RoomToLayOut).
  QString big;
  while (big.size() < (1 << 20)) big += QString(127, u'银') + u'\n';
  const QString bigLines = QString(big).replace(u'银', u'行');
  const int second = 4091;  // the second line's start
  const std::vector<QString> undone = [&] {
    Editor reference;
    reference.setPlainText(start);
    return TypedAndUndone(reference);
  }();
  struct Way {
    const char* name;
    QString text;  // the editor's text before
    std::function<void(Editor&)> select;
    std::function<void(Editor&, QDropEvent**, const QString& selected)> edit;
    qsizetype added;  // units of the user's text the edit adds when done
  };
  const auto drop = [](Editor& box, QDropEvent** answer, int position, const QString& text) {
    QTextCursor at(box.document());
    at.setPosition(position);
    const QPoint point = box.cursorRect(at).center();
    static QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(box.viewport(), &enter);
    *answer = new QDropEvent(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    (*answer)->setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(box.viewport(), *answer);
  };
  const Way ways[] = {
      {"a paste over a selection", start, [&](Editor& box) { Select(box, second + 2, second + 40); },
       [&](Editor& box, QDropEvent**, const QString&) { box.PasteText(big); }, big.size() - 38},
      {"a drop from another program proposed as a move", start, [&](Editor& box) { Select(box, second + 2, second + 2); },
       [&](Editor& box, QDropEvent** answer, const QString&) { drop(box, answer, second + 5, big); }, big.size()},
      {"an input method's commit over a selection", start, [&](Editor& box) { Select(box, second + 2, second + 40); },
       [&](Editor& box, QDropEvent**, const QString&) {
         QInputMethodEvent commit;
         commit.setCommitString(big);
         QCoreApplication::sendEvent(&box, &commit);
       },
       big.size() - 38},
      {"a move within the editor", start + u'\n' + bigLines,
       [&](Editor& box) { Select(box, second + 100, box.document()->characterCount() - 10); },
       [&](Editor& box, QDropEvent** answer, const QString& selected) {
         box.draggedFromHere = true;
         drop(box, answer, second + 5, selected);
       },
       0},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Editor box;
    box.setPlainText(way.text);
    // Laid out, for the drop points; hidden again, as a child cannot paint.
    box.resize(480, 360);
    box.show();
    Settle();
    box.hide();
    way.select(box);
    const QString selected = box.SelText();
    const QString before = UsersText(box);
    const int steps = box.document()->availableUndoSteps();
    const int anchor = box.textCursor().anchor();
    const int position = box.textCursor().position();
    QDropEvent* answer = nullptr;
    int refused = 0;
    QObject::connect(&box, &platform::RichTextBox::PasteRefused, [&] { ++refused; });
    const auto report = [&] {
      std::string said = refused ? "refused, " : "done, ";
      if (answer) {
        const bool refusedDrop = answer->dropAction() == Qt::IgnoreAction && !answer->isAccepted();
        said += refusedDrop ? "refused as a drop, " : "taken as a drop, ";
      }
      const QString now = UsersText(box);
      if (refused) {
        const bool kept = now == before && box.document()->availableUndoSteps() == steps &&
                          !box.document()->isRedoAvailable() && box.textCursor().anchor() == anchor &&
                          box.textCursor().position() == position;
        said += kept ? "kept, " : "changed, ";
      } else if (now.size() != before.size() + way.added) {
        said += "a text of " + std::to_string(now.size()) + " units, ";
      }
      int reported = 0;
      const std::vector<QString> lines = TypedAndUndone(box, &reported);
      bool mended = reported > 0;
      for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        mended = mended && b.length() - 1 <= platform::kLongestParagraph;
      said += mended ? "typing mended, " : "typing not mended, ";
      said += lines == undone ? "undone a step at a time" : "undone otherwise";
      return said;
    };
    const std::string answered = std::string(way.name).find("drop") != std::string::npos ||
                                         std::string(way.name).find("move") != std::string::npos
                                     ? "as a drop, "
                                     : "";
    const std::string tail = "typing mended, undone a step at a time";
    ExpectEndsWell([&] { way.edit(box, &answer, selected); }, report,
                   "done, " + (answered.empty() ? "" : "taken " + answered) + tail,
                   "refused, " + (answered.empty() ? "" : "refused " + answered) + "kept, " + tail);
  }
}

}  // namespace
}  // namespace quillet::testing
