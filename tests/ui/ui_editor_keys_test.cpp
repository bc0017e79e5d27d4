// The editor's keys: the caret keys move by the rows of a paragraph that
// wraps, as a plain text edit showing the same paragraphs does, and a typed
// character that makes a paragraph too long is one undo step with the cut.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/line_pieces.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

void CaretAt(QTextEdit& box, int position) {
  QTextCursor cursor = box.textCursor();
  cursor.setPosition(position);
  box.setTextCursor(cursor);
}

class EditorKeys : public UiTest {};

TEST_F(EditorKeys, CaretKeysMoveByRowsAsAPlainEditDoes) {
  // A paragraph of many rows, a short one, and a line long enough for
  // pieces; beside the editor a plain edit of the same size and font that
  // shows the editor's paragraphs (pieces included) as they are.
  std::u16string wrapped = u"第一段：";
  for (int i = 0; i < 300; ++i) wrapped += u"汉字拼音注音中文转换"[i % 10];
  const std::u16string text = wrapped + u"\n第二段。\n" + std::u16string(6000, u'行');
  platform::RichTextBox box;
  QTextEdit plain;
  for (QTextEdit* edit : {static_cast<QTextEdit*>(&box), &plain}) {
    edit->resize(400, 300);
    edit->show();
  }
  box.setPlainText(QString::fromStdU16String(text));
  plain.setFont(box.font());
  plain.setDocument(box.document()->clone(&plain));
  plain.document()->setDefaultFont(box.document()->defaultFont());
  Settle();
  ASSERT_GT(box.document()->blockCount(), 3);                    // the long line is in pieces
  ASSERT_GT(box.document()->begin().layout()->lineCount(), 4);  // the first paragraph wraps
  const QTextBlock firstPiece = box.document()->findBlockByNumber(2);
  const QTextLayout* pieceRows = firstPiece.layout();
  const QTextLine lastRow = pieceRows->lineAt(pieceRows->lineCount() - 1);
  const int inLastRow = firstPiece.position() + lastRow.textStart() + 2;
  const int inFourthRow = box.document()->begin().layout()->lineAt(3).textStart() + 2;

  struct Keys {
    const char* name;
    int from;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
  } cases[] = {
      {"Down row by row, then Up", 0, {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Up, {}}}},
      {"End and Home of a row", inFourthRow, {{Qt::Key_End, {}}, {Qt::Key_Home, {}}}},
      {"Shift+End and Shift+Home in a row", inFourthRow,
       {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Home, Qt::ShiftModifier}}},
      {"PageDown and PageUp", 0, {{Qt::Key_PageDown, {}}, {Qt::Key_PageUp, {}}}},
      {"Down from a piece's last row into the next piece", inLastRow,
       {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Up, {}}, {Qt::Key_End, {}}}},
  };
  for (const Keys& c : cases) {
    CaretAt(box, c.from);
    CaretAt(plain, c.from);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      PressKey(&box, c.keys[i].first, c.keys[i].second);
      PressKey(&plain, c.keys[i].first, c.keys[i].second);
      EXPECT_EQ(box.textCursor().position(), plain.textCursor().position()) << c.name << ", key " << i + 1;
      EXPECT_EQ(box.textCursor().anchor(), plain.textCursor().anchor()) << c.name << ", key " << i + 1;
    }
  }
}

// Where the caret stands in the user's text: pieces joined.
int UserPosition(const QTextEdit& box, int position) {
  return static_cast<int>(platform::JoinedText(box.document(), 0, position).size());
}

// A piece border is no character: Left and Right (with Shift too) move over
// one character of the user's text at every press, across a border as well.
TEST_F(EditorKeys, LeftAndRightStepOverAPieceBorderAsOverNoCharacter) {
  platform::RichTextBox box;
  box.resize(400, 300);
  box.show();
  box.setPlainText(QString(6000, u'行'));
  Settle();
  const int border = box.document()->findBlockByNumber(1).position();  // the second piece's start
  ASSERT_TRUE(platform::ContinuesLine(box.document()->findBlockByNumber(1)));
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    int caret, anchor;  // in the user's text, after the key
  } steps[] = {
      {Qt::Key_Right, {}, 2048, 2048}, {Qt::Key_Right, {}, 2049, 2049}, {Qt::Key_Left, {}, 2048, 2048},
      {Qt::Key_Left, {}, 2047, 2047},  {Qt::Key_Right, Qt::ShiftModifier, 2048, 2047},
      {Qt::Key_Right, Qt::ShiftModifier, 2049, 2047}, {Qt::Key_Left, Qt::ShiftModifier, 2048, 2047},
      {Qt::Key_Left, Qt::ShiftModifier, 2047, 2047},
  };
  CaretAt(box, border - 2);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    PressKey(&box, steps[i].key, steps[i].modifiers);
    EXPECT_EQ(UserPosition(box, box.textCursor().position()), steps[i].caret) << "key " << i + 1;
    EXPECT_EQ(UserPosition(box, box.textCursor().anchor()), steps[i].anchor) << "key " << i + 1;
  }
}

TEST_F(EditorKeys, ATypedCharacterThatMakesAParagraphTooLongIsOneUndoStep) {
  const int full = platform::kLongestParagraph;
  struct Typing {
    const char* name;
    std::u16string line;
    int caret;
    std::vector<std::u16string> typed;
    std::vector<std::u16string> undone;  // the text after each Ctrl+Z
  } cases[] = {
      {"a character at the end of a full line", std::u16string(full, u'中'), full, {u"x"},
       {std::u16string(full, u'中')}},
      {"a character at the start of a full line", std::u16string(full, u'中'), 0, {u"x"},
       {std::u16string(full, u'中')}},
      {"a surrogate pair into a line a unit short", std::u16string(full - 1, u'中'), 10, {u"\U00020000"},
       {std::u16string(full - 1, u'中')}},
      {"characters that fit run together, the one that cuts is a step of its own",
       std::u16string(full - 2, u'中'), full - 2, {u"a", u"b", u"c"},
       {std::u16string(full - 2, u'中') + u"ab", std::u16string(full - 2, u'中')}},
  };
  for (const Typing& c : cases) {
    platform::RichTextBox box;
    box.setPlainText(QString::fromStdU16String(c.line));
    CaretAt(box, c.caret);
    std::u16string typed = c.line;
    std::size_t at = static_cast<std::size_t>(c.caret);
    for (const std::u16string& text : c.typed) {
      PressKey(&box, 0, Qt::NoModifier, QString::fromStdU16String(text));
      typed.insert(at, text);
      at += text.size();
    }
    ASSERT_EQ(box.Text(), typed) << c.name;
    ASSERT_GT(box.document()->blockCount(), 1) << c.name << ": cut into pieces";
    for (std::size_t i = 0; i < c.undone.size(); ++i) {
      PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(box.Text(), c.undone[i]) << c.name << ", Ctrl+Z " << i + 1;
      for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        EXPECT_LE(b.length() - 1, full) << c.name << ", Ctrl+Z " << i + 1;
    }
    EXPECT_FALSE(box.document()->isUndoAvailable()) << c.name;
  }
}

}  // namespace
}  // namespace quillet::testing
