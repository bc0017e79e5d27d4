// Windows opened and edits painted at little room, each in a child that
// paints with threads of its own (ui_painted_child.h): a window is refused
// with a message or opens, painted, never a signal or a hang; the editor's
// estimate is what Qt's painting of an edit needs, not far above it.
#include <sys/wait.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "app/core/memory_room.h"
#include "app/ui/frmain.h"
#include "platform/rich_text_box.h"
#include "platform/edit_room.h"
#include "platform/forms.h"
#include "platform/line_pieces.h"
#include "platform/painting_threads.h"
#include "platform/test_seams.h"
#include "platform/window_room.h"
#include "tests/ui/ui_painted_child.h"
#include "tests/ui/ui_room_limits.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmain;

// Before any thread starts.
const bool kOneHeap = (UseOneHeap(), true);

constexpr std::uint64_t kMiB = 1 << 20;

// What the editor shows, or takes in: long lines, or many short lines.
enum class Shape { LongLines, ShortLines };

const char* NameOf(Shape shape) { return shape == Shape::LongLines ? "LongLines" : "ShortLines"; }

QString TextOf(Shape shape) {
  if (shape == Shape::LongLines) return (QString(65535, u'银') + u'\n').repeated(2);
  return QStringLiteral("我们是中国人\n").repeated(8192);
}

// A main window showing a text, laid out and painted, whose dialogs are
// the window system's own.
Frmain* MainWindowShowing(const QString& text) {
  auto* w = new Frmain;
  w->Load();
  w->show();
  w->RTB->setPlainText(text);
  Settled(*w->RTB);
  platform::test_seams::dialogs = nullptr;
  return w;
}

struct WindowCase {
  const char* name;
  std::function<void(Frmain&)> open;
  const char* noted;  // as WindowsClosed notes it
  bool checked;       // refused where the room is not there
};

const WindowCase kWindows[] = {
    {"Open", [](Frmain& w) { w.MenuOpen_Click(); }, "QFileDialog", true},
    {"SaveAs", [](Frmain& w) { w.MenuSave_Click(); }, "QFileDialog", true},
    {"Font", [](Frmain& w) { w.MuFont_Click(); }, "QFontDialog", true},
    {"Help", [](Frmain& w) { w.Menuhlp_Click(); }, "QWidget 使用帮助", true},
    {"About", [](Frmain& w) { w.MenuAbout_Click(); }, "QDialog 关于...", true},
    {"Message", [](Frmain&) { platform::MsgBox(QStringLiteral("替换结束。"), platform::MsgIcon::Information); },
     "QMessageBox 系统提示 替换结束。", true},
    // Qt's own popup: no check of the program's, painted with the threads
    // made at the start.
    {"ContextMenu", [](Frmain& w) { w.RTB_MouseUp(2, 0, 0, 0); }, "QMenu", false},
};

struct WindowShape {
  const WindowCase* window;
  Shape shape;
};

class WindowAtLittleRoom : public UiTest, public ::testing::WithParamInterface<WindowShape> {};

// Every MiB from 1 to 4 MiB past the room a window asks: the window opens,
// paints and closes, or it is refused with the message alone (under X, the
// file dialog crashed at 31 and 32 MiB of room where it asked 16). Without the painting threads made at the start, a window hung
// waiting for a thread that could not start.
TEST_P(WindowAtLittleRoom, OpensOrIsRefusedWithAMessage) {
  const WindowCase& window = *GetParam().window;
  const QString text = TextOf(GetParam().shape);
  const QString refusal = QStringLiteral("QMessageBox 系统提示 内存不足，窗口未能打开。");
  const std::string name = window.name;
  const std::uint64_t asked = name == "Message"                    ? platform::kMessageRoom
                              : name == "Open" || name == "SaveAs" ? platform::kFileDialogRoom
                                                                   : platform::kWindowRoom;
  std::uint64_t lastRefused = 0, firstDone = 0;
  for (std::uint64_t room = 1; room <= asked / kMiB + 4; ++room) {
    Frmain* w = nullptr;
    std::unique_ptr<WindowsClosed> closer;
    const Ending ending = EndingInChild(
        room * kMiB,
        [&] {
          w = MainWindowShowing(text);
          closer = std::make_unique<WindowsClosed>(w);
        },
        [&] {
          window.open(*w);
          closer->Wait();
        },
        [&] {
          const QString seen = closer->seen.join(u'|');
          // Qt's titles are English where its translations are not loaded.
          if (seen.startsWith(QString::fromUtf8(window.noted)) && !seen.contains(u'|')) return kDone;
          if (seen == refusal && window.checked) return kRefused;
          std::fprintf(stderr, "seen: %s\n", seen.toStdString().c_str());
          return kNeither;
        });
    EXPECT_NE(ending, kNeither) << "at " << room << " MiB of room";
    if (ending == kRefused) lastRefused = room;
    if (ending == kDone && firstDone == 0) firstDone = room;
  }
  EXPECT_GE(firstDone, lastRefused);
  EXPECT_NE(firstDone, 0u);
  // Where the room is there, the window opens.
  EXPECT_LE(firstDone, std::max<std::uint64_t>(asked / kMiB, 1) + 1);
}

std::vector<WindowShape> EveryWindowInEachShape() {
  std::vector<WindowShape> all;
  for (const WindowCase& window : kWindows)
    for (const Shape shape : {Shape::LongLines, Shape::ShortLines}) all.push_back({&window, shape});
  return all;
}

INSTANTIATE_TEST_SUITE_P(PaintingRoom, WindowAtLittleRoom, ::testing::ValuesIn(EveryWindowInEachShape()),
                         [](const ::testing::TestParamInfo<WindowShape>& info) {
                           return std::string(info.param.window->name) + "Over" + NameOf(info.param.shape);
                         });

// An edit of the editor's own without its check of room, in a shown box,
// then its painting: `text` in place of the selection, as a paste does.
void EditAndPaint(platform::RichTextBox& box, const QString& text) {
  QTextCursor cursor = box.textCursor();
  cursor.beginEditBlock();
  platform::ReplaceSelection(cursor, text);
  cursor.endEditBlock();
  box.setTextCursor(cursor);
  box.ensureCursorVisible();
  Settled(box);
  box.repaint();
}

// A shown box with a few lines, its caret at the end.
void ShowBox(platform::RichTextBox& box) {
  box.resize(800, 600);
  box.setPlainText(QStringLiteral("我们是中国人\n").repeated(100));
  box.show();
  box.moveCursor(QTextCursor::End);
  Settled(box);
}

class EditRoom : public UiTest, public ::testing::WithParamInterface<Shape> {};

// The edit and its painting, with no check, end well under the room the
// estimate asks, and not under a sixteenth of it: the figures are what Qt
// needs, not what a formula says.
TEST_P(EditRoom, TheEstimateIsWhatPaintingTheEditNeeds) {
  const QString text = GetParam() == Shape::LongLines ? (QString(100000, u'x') + u'\n').repeated(10)
                                                      : QStringLiteral("x\n").repeated(65536);
  platform::RichTextBox box;
  const auto ended = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kDone; };
  const auto act = [&] { EditAndPaint(box, text); };
  const auto judge = [&] { return box.document()->characterCount() > text.size() ? kDone : kNeither; };
  const auto prepare = [&] { ShowBox(box); };
  // Asked in the child, where the painting threads are made.
  const auto estimate = [&] { return platform::RoomToTakeIn(text) + platform::RoomToPaint(); };
  const std::uint64_t room = platform::RoomToTakeIn(text);
  StatusOfChild(room, prepare, [&] {
    if (estimate() != room) std::_Exit(kNeither);
    act();
  }, judge, ended);
  StatusOfChild(room / 16, prepare, act, judge, [&](int status) { return !ended(status); });
}

// The main window shown with `text` pasted into its editor and painted; its
// refused keys counted in `refused`.
Frmain* PastedAndPainted(const QString& text, int& refused) {
  Frmain* w = MainWindowShowing(QString());
  QObject::connect(w->RTB, &platform::RichTextBox::KeyRefused, [&refused] { ++refused; });
  w->RTB->PasteText(text);
  Settled(*w->RTB);
  w->RTB->repaint();
  return w;
}

// After a large edit has painted, a typed key goes in with a few MiB beyond
// what the estimate asks for its own text: nothing of the painting is asked
// again where it is mapped already.
TEST_P(EditRoom, AKeyGoesInAfterALargePaintedEdit) {
  const QString text = TextOf(GetParam()).repeated(8);
  Frmain* w = nullptr;
  int refused = 0;
  const Ending ending = EndingInChild(
      platform::RoomToTakeIn(QStringLiteral("k")) + 3 * kMiB,
      [&] { w = PastedAndPainted(text, refused); },
      [&] { PressKey(w->RTB, Qt::Key_K, Qt::NoModifier, QStringLiteral("k")); },
      [&] {
        const bool typed = w->RTB->Text().ends_with(u'k');
        return refused == 0 && typed ? kDone : refused == 1 && !typed ? kRefused : kNeither;
      });
  EXPECT_EQ(ending, kDone);
}

INSTANTIATE_TEST_SUITE_P(PaintingRoom, EditRoom, ::testing::Values(Shape::LongLines, Shape::ShortLines),
                         [](const ::testing::TestParamInfo<Shape>& info) { return NameOf(info.param); });

using KeyAfterAPaste = UiTest;

// A key typed after 200,000 short lines were pasted into the main window
// and painted goes in at every room from where it goes in on: at 48, 64
// and 96 MiB, twice each (it was said to go in at 48 and 96 and to be
// refused at 64 now and then). A refusal says the room the check read just
// before the key.
TEST_F(KeyAfterAPaste, GoesInWithMoreRoomWhereItGoesInWithLess) {
  const QString text = QStringLiteral("x\n").repeated(200000);
  for (const std::uint64_t room : {48, 64, 96}) {
    for (int run = 0; run < 2; ++run) {
      Frmain* w = nullptr;
      int refused = 0;
      std::uint64_t seen = 0;
      StatusOfChild(
          room * kMiB,
          [&] { w = PastedAndPainted(text, refused); },
          [&] {
            seen = MemoryRoom().value_or(0);
            PressKey(w->RTB, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
          },
          [&] {
            if (refused == 0 && w->RTB->Text().ends_with(u'k')) return kDone;
            std::fprintf(stderr, "refused %d times, %llu KiB of room before the key\n", refused,
                         static_cast<unsigned long long>(seen >> 10));
            return kRefused;
          },
          [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kDone; });
    }
  }
}

}  // namespace
}  // namespace quillet::testing
