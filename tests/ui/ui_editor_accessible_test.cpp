// What assistive technology reaches of the editor through Qt's accessibility
// interface (as AT-SPI hands on a screen reader's or an on-screen keyboard's
// calls): its edits pass the box's one gate, as one undo step or not at all,
// a read-only box takes none, and what it reads is the user's text, at the
// offsets of the user's text, a long line's pieces joined.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/ui/frmain.h"
#include "app/ui/frmhelp.h"
#include "platform/line_pieces.h"
#include "platform/rich_text_box.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

QAccessibleInterface* Accessible(platform::RichTextBox& box) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
  EXPECT_NE(accessible, nullptr);
  EXPECT_NE(accessible->textInterface(), nullptr);
  EXPECT_NE(accessible->editableTextInterface(), nullptr);
  return accessible;
}

QString UsersText(const platform::RichTextBox& box) {
  return QString::fromStdU16String(box.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Each edit assistive technology can make, on "abcdef" after a typed "g".
struct Edit {
  const char* name;
  std::function<void(QAccessibleInterface*)> make;
  const char* made;
};
const Edit kEdits[] = {
    {"insertText", [](QAccessibleInterface* a) { a->editableTextInterface()->insertText(2, QStringLiteral("中\n文")); },
     "ab中\n文cdefg"},
    {"deleteText", [](QAccessibleInterface* a) { a->editableTextInterface()->deleteText(1, 3); }, "adefg"},
    {"replaceText",
     [](QAccessibleInterface* a) { a->editableTextInterface()->replaceText(1, 3, QStringLiteral("XYZ")); },
     "aXYZdefg"},
    {"setText of the value", [](QAccessibleInterface* a) { a->setText(QAccessible::Value, QStringLiteral("新的")); },
     "新的"},
};

class EditorAccessible : public UiTest {};

// With room each edit is made as one undo step, which takes it back, the
// steps before it kept; without, it is refused once with KeyRefused, the
// text, its undo and redo steps and the selection as they were.
TEST_F(EditorAccessible, EditsAreMadeAsOneStepOrRefusedForWantOfRoom) {
  for (const Edit& edit : kEdits) {
    for (const bool room : {true, false}) {
      SCOPED_TRACE(std::string(edit.name) + (room ? " with room" : " without"));
      platform::RichTextBox box;
      box.setPlainText(QStringLiteral("abcdef"));
      box.SetSelStart(6);
      PressKey(&box, 0, Qt::NoModifier, QStringLiteral("g"));
      box.SetSelStart(4);
      box.SetSelLength(1);
      int refused = 0, asked = 0;
      QObject::connect(&box, &platform::RichTextBox::KeyRefused, [&] { ++refused; });
      QObject::connect(&box, &platform::RichTextBox::PasteRefused, [&] { refused += 100; });
      box.SetRoomCheck([&](std::size_t) {
        ++asked;
        return room;
      });
      const int undo = box.document()->availableUndoSteps();
      edit.make(Accessible(box));
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(refused, room ? 0 : 1);
      EXPECT_EQ(UsersText(box), room ? QString::fromUtf8(edit.made) : QStringLiteral("abcdefg"));
      EXPECT_EQ(box.document()->availableRedoSteps(), 0);
      if (!room) {
        EXPECT_EQ(box.document()->availableUndoSteps(), undo);
        EXPECT_EQ(box.SelStart(), 4);
        EXPECT_EQ(box.SelLength(), 1);
        continue;
      }
      box.undo();
      EXPECT_EQ(UsersText(box), QStringLiteral("abcdefg"));
      box.undo();
      EXPECT_EQ(UsersText(box), QStringLiteral("abcdef"));
    }
  }
}

// The help window's read-only box, and a box made read-only, take none of
// them: nothing asked, nothing said, the text and its steps as they were.
TEST_F(EditorAccessible, AReadOnlyBoxTakesNoEdit) {
  ui::Frmain* w = OpenMainWindow();
  w->Menuhlp_Click();
  ASSERT_NE(ui::HelpWindow(), nullptr);
  platform::RichTextBox made;
  made.setPlainText(QStringLiteral("abcdef"));
  made.setReadOnly(true);
  for (platform::RichTextBox* box : {ui::HelpWindow()->RTB1, &made}) {
    EXPECT_TRUE(Accessible(*box)->state().readOnly);
    EXPECT_FALSE(Accessible(*box)->state().editable);
    int said = 0, asked = 0;
    QObject::connect(box, &platform::RichTextBox::KeyRefused, [&] { ++said; });
    QObject::connect(box, &platform::RichTextBox::PasteRefused, [&] { ++said; });
    box->SetRoomCheck([&](std::size_t) { return ++asked, true; });
    const std::u16string text = box->Text();
    const int undo = box->document()->availableUndoSteps();
    for (const Edit& edit : kEdits) {
      edit.make(Accessible(*box));
      EXPECT_TRUE(box->Text() == text) << edit.name;  // the help's text is long to show
      EXPECT_EQ(box->document()->availableUndoSteps(), undo) << edit.name;
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(said, 0);
  }
  w->close();
}

// A line of 10,000 units, shown in pieces, and short ones after it: the
// count, the text, the caret, the selection, the places of characters and
// the text around an offset (as Qt reads that off the whole text) are taken
// at the offsets of the user's text, across piece borders too; an edit
// inside the line is one step, its pieces mended.
TEST_F(EditorAccessible, OffsetsAreThoseOfTheUsersTextAcrossPieces) {
  const QString text = QStringLiteral("中文。Ab cd. ").repeated(1000) + QStringLiteral("\n\n尾 x.\u2028y\n我");
  platform::RichTextBox box;
  box.resize(400, 300);
  box.show();
  box.PasteText(text);
  ASSERT_GT(box.document()->blockCount(), 3);  // in pieces
  QAccessibleInterface* accessible = Accessible(box);
  QAccessibleTextInterface* read = accessible->textInterface();
  const QString users = QString(text).replace(QChar::LineSeparator, u'\n');  // as the box reads it
  EXPECT_EQ(read->characterCount(), text.size());
  EXPECT_EQ(read->text(0, read->characterCount()), users);
  EXPECT_EQ(accessible->text(QAccessible::Value), users);
  for (const int start : {0, 2040, 4090, 8190, 9988}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(read->text(start, start + 12), text.mid(start, 12));
    read->setCursorPosition(start + 3);
    EXPECT_EQ(read->cursorPosition(), start + 3);
    read->setSelection(0, start, start + 12);
    EXPECT_EQ(box.SelText(), text.mid(start, 12));
    int from = 0, to = 0;
    read->selection(0, &from, &to);
    EXPECT_EQ(from, start);
    EXPECT_EQ(to, start + 12);
    box.ensureCursorVisible();
    const QRect place = read->characterRect(start + 5);
    EXPECT_FALSE(place.isEmpty());
    EXPECT_EQ(read->offsetAtPoint(place.center()), start + 5);
  }
  read->removeSelection(0);
  EXPECT_EQ(read->selectionCount(), 0);
  // The text around an offset: lines as Qt reads them off the whole text;
  // characters, words and sentences as the stretches between two boundaries
  // of their kind in the whole text (Qt's own reading of a word at the start
  // or end of a Chinese text never ends).
  const auto segment = [&](QTextBoundaryFinder::BoundaryType type, int which, int offset) {
    std::vector<int> borders{0};
    QTextBoundaryFinder finder(type, users);
    for (int at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) borders.push_back(at);
    int i = 0;
    while (i + 1 < int(borders.size()) && borders[i + 1] <= offset) ++i;
    const int j = i + which;
    if (offset < 0 || offset > users.size() || j < 0 || j + 1 >= int(borders.size()))
      return std::tuple(QString(), -1, -1);
    return std::tuple(users.mid(borders[j], borders[j + 1] - borders[j]), borders[j], borders[j + 1]);
  };
  const struct {
    QAccessible::TextBoundaryType type;
    std::optional<QTextBoundaryFinder::BoundaryType> segments;
  } kinds[] = {{QAccessible::CharBoundary, QTextBoundaryFinder::Grapheme},
               {QAccessible::WordBoundary, QTextBoundaryFinder::Word},
               {QAccessible::SentenceBoundary, QTextBoundaryFinder::Sentence},
               {QAccessible::LineBoundary, {}},
               {QAccessible::ParagraphBoundary, {}},
               {QAccessible::NoBoundary, {}}};
  for (const int offset : {-2, -1, 0, 1, 2, 3, 4095, 4096, 4097, 8192, 9999, 10000, 10001, 10002, 10005, 10007,
                           10008, 10009, 10010, 10011}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", boundary " + std::to_string(kind.type));
      for (const int which : {-1, 0, 1}) {
        int start = 0, end = 0;
        const QString got = which < 0   ? read->textBeforeOffset(offset, kind.type, &start, &end)
                            : which > 0 ? read->textAfterOffset(offset, kind.type, &start, &end)
                                        : read->textAtOffset(offset, kind.type, &start, &end);
        std::tuple<QString, int, int> wanted;
        if (kind.segments) {
          wanted = segment(*kind.segments, which, offset == -1 ? int(users.size()) : offset);
        } else {
          auto& [text, from, to] = wanted;
          const QAccessibleTextInterface& qt = *read;
          text = which < 0   ? qt.QAccessibleTextInterface::textBeforeOffset(offset, kind.type, &from, &to)
                 : which > 0 ? qt.QAccessibleTextInterface::textAfterOffset(offset, kind.type, &from, &to)
                             : qt.QAccessibleTextInterface::textAtOffset(offset, kind.type, &from, &to);
        }
        EXPECT_EQ(std::tuple(got, start, end), wanted) << which;
      }
    }
  }
  // A Chinese character is a word of its own.
  int start = 0, end = 0;
  EXPECT_EQ(read->textAtOffset(0, QAccessible::WordBoundary, &start, &end), QStringLiteral("中"));
  EXPECT_EQ(read->textAtOffset(read->characterCount() - 1, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("我"));

  accessible->editableTextInterface()->replaceText(4090, 4100, QString(3000, u'中'));
  const QString made = users.left(4090) + QString(3000, u'中') + users.mid(4100);
  EXPECT_EQ(UsersText(box), made);
  EXPECT_EQ(read->text(0, read->characterCount()), made);
  for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
    EXPECT_LE(block.length() - 1, platform::kLongestParagraph);
  box.undo();
  EXPECT_EQ(UsersText(box), users);
}

}  // namespace
}  // namespace quillet::testing
