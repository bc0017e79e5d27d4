// The editor's keys: the caret keys move by the rows of a paragraph that
// wraps, as a plain text edit showing the same paragraphs does; the word
// keys and a double click act on the user's text as a plain edit holding it
// without pieces does; a typed character that makes a paragraph too long is
// one undo step with the cut; an emptied piece leaves no row; Ctrl+Y redoes.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "app/core/files/output_file.h"
#include "platform/rich_text_box.h"
#include "platform/line_pieces.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_plain_rows.h"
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
  // Inside the row: at the piece's end a plain edit holding the line whole
  // has the caret at the next row's start (the test below).
  const int inLastRow = firstPiece.position() + lastRow.textStart() + 1;
  ASSERT_GT(lastRow.textLength(), 1);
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

// A line of Chinese, words and spaces, and characters beyond the BMP, long
// enough for six pieces, between two short lines; in the editor, cuts leave
// the second piece one short row (the row a plain edit would go on from)
// and the fourth a few rows, the last short.
TEST_F(EditorKeys, RowKeysWalkTheRowsAsAPlainEditDoes) {
  std::mt19937 random(42);
  const std::u16string parts[] = {u"中", u"文", u"银", u"行", u"，", u"word ", u" ", u"\U00020000"};
  std::u16string line;
  while (line.size() < 12000) line += parts[random() % std::size(parts)];
  platform::RichTextBox box;
  box.resize(480, 360);
  box.show();
  box.setPlainText(QString::fromStdU16String(u"第一行\n" + line + u"\n末行"));
  for (const auto& [piece, kept] : {std::pair{2, 20}, std::pair{4, 90}}) {
    const QTextBlock block = box.document()->findBlockByNumber(piece);
    QTextCursor cut(box.document());
    cut.setPosition(block.position() + kept);
    cut.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    box.setTextCursor(cut);
    PressKey(&box, Qt::Key_X, Qt::ControlModifier);
  }
  ASSERT_EQ(box.document()->findBlockByNumber(2).length() - 1, 20);
  ASSERT_TRUE(platform::ContinuesLine(box.document()->findBlockByNumber(3)));
  // The rows' rules, first checked on a plain edit of the same width holding
  // the text whole.
  QTextEdit plain;
  plain.resize(480, 360);
  plain.show();
  plain.setFont(box.font());
  plain.setPlainText(QString::fromStdU16String(box.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // Down and Shift+End from the line's start to its end: each Shift+End
  // selects the rest of a row.
  std::vector<std::pair<int, bool>> downAndShiftEnd;
  for (int i = 0; i < 400; ++i) downAndShiftEnd.insert(downAndShiftEnd.end(), {{Qt::Key_Down, false}, {Qt::Key_End, true}});
  for (QTextEdit* edit : {static_cast<QTextEdit*>(&box), &plain}) {
    const char* name = edit == &box ? "the editor" : "a plain edit";
    CaretAt(*edit, 4);
    EXPECT_EQ(WalkRows(*edit, downAndShiftEnd), "") << name << ", Down and Shift+End";
    // Random walks from carets at and beside the piece borders (from either
    // side) and anywhere.
    std::vector<int> borders;
    for (QTextBlock b = edit->document()->begin().next(); b.isValid(); b = b.next())
      if (platform::ContinuesLine(b)) borders.push_back(b.position());
    const int end = edit->document()->characterCount() - 1;
    for (int walk = 0; walk < 300; ++walk) {
      int at = static_cast<int>(random() % static_cast<unsigned>(end + 1));
      if (!borders.empty() && random() % 2) at = borders[random() % borders.size()] - 2 + static_cast<int>(random() % 4);
      if (edit->document()->characterAt(at).isLowSurrogate()) --at;
      CaretAt(*edit, at);
      std::vector<std::pair<int, bool>> keys;
      for (int i = 0; i < 12; ++i) {
        const int key[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
        keys.emplace_back(key[random() % std::size(key)], random() % 2 == 0);
      }
      const std::string wrong = WalkRows(*edit, keys);
      EXPECT_EQ(wrong, "") << name << ", walk " << walk;
      if (!wrong.empty()) break;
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
      // Keys the control types that are no printable characters.
      {"a zero-width joiner at the end of a full line", std::u16string(full, u'中'), full, {u"\u200D"},
       {std::u16string(full, u'中')}},
      {"a soft hyphen at the end of a full line", std::u16string(full, u'中'), full, {u"\u00AD"},
       {std::u16string(full, u'中')}},
      {"a private-use character at the end of a full line", std::u16string(full, u'中'), full, {u"\uE000"},
       {std::u16string(full, u'中')}},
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

// A line of "abcdefgh " over and over after `first`, long enough for three
// pieces.
std::u16string WordLine(const std::u16string& first) {
  std::u16string line = first;
  for (int i = 0; i < 700; ++i) line += u"abcdefgh ";
  return line;
}

// The position of the user's `offset` in a box's document: before its
// character, in the piece that holds it (`earlier`: at a border, the end of
// the piece before it).
int DocumentPosition(const QTextEdit& box, int offset, bool earlier = false) {
  for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) {
    const int length = b.length() - 1;
    if (offset < length || (earlier && offset == length) || !b.next().isValid()) return b.position() + offset;
    offset -= platform::ContinuesLine(b.next()) ? length : length + 1;
  }
  return 0;
}

// The first piece border falls inside a word, at a word's start and at a
// word's end; each word key, pressed at the border (from either side), just
// before and just after it, gives the text, caret and selection a plain
// edit holding the line whole gives.
TEST_F(EditorKeys, WordKeysActOnTheUsersTextAsAPlainEditDoes) {
  const struct {
    const char* name;
    std::u16string text;
  } lines[] = {{"inside a word", WordLine(u"")}, {"at a word's start", WordLine(u"xxxx ")},
               {"at a word's end", WordLine(u"xxxxx ")}};
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier},
              {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
              {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
              {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
              {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
              {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier}};
  const int border = platform::kPieceUnits;
  const struct {
    const char* name;
    int offset;
    bool earlier;
  } carets[] = {{"just before", border - 1, false}, {"at the end of the piece before", border, true},
                {"at the start of the piece after", border, false}, {"just after", border + 1, false}};
  for (const auto& line : lines) {
    for (const auto& key : keys) {
      for (const auto& caret : carets) {
        const std::string name = std::string(line.name) + ", " + key.name + " " + caret.name;
        platform::RichTextBox box;
        QTextEdit plain;
        box.setPlainText(QString::fromStdU16String(line.text));
        plain.setPlainText(QString::fromStdU16String(line.text));
        ASSERT_EQ(box.document()->firstBlock().length() - 1, border) << name;
        CaretAt(box, DocumentPosition(box, caret.offset, caret.earlier));
        CaretAt(plain, caret.offset);
        PressKey(&box, key.key, key.modifiers);
        PressKey(&plain, key.key, key.modifiers);
        EXPECT_EQ(QString::fromStdU16String(box.Text()), plain.toPlainText()) << name;
        EXPECT_EQ(UserPosition(box, box.textCursor().position()), plain.textCursor().position()) << name;
        EXPECT_EQ(UserPosition(box, box.textCursor().anchor()), plain.textCursor().anchor()) << name;
        // Nothing removed, no undo step.
        EXPECT_EQ(box.document()->isUndoAvailable(), plain.document()->isUndoAvailable()) << name;
      }
    }
  }
}

// A double click just before, on and just after the border selects the word
// a plain edit selects there.
TEST_F(EditorKeys, ADoubleClickSelectsTheWordAcrossAPieceBorder) {
  const auto pointOf = [](QTextEdit& edit, int position) {
    CaretAt(edit, position);  // scrolled into view
    return edit.cursorRect().center();
  };
  for (const std::u16string& text : {WordLine(u""), WordLine(u"xxxx "), WordLine(u"xxxxx ")}) {
    for (const int offset : {platform::kPieceUnits - 2, platform::kPieceUnits - 1, platform::kPieceUnits,
                             platform::kPieceUnits + 1}) {
      // New edits for each click: a click soon after a double click would
      // be a triple click.
      platform::RichTextBox box;
      QTextEdit plain;
      for (QTextEdit* edit : {static_cast<QTextEdit*>(&box), &plain}) {
        edit->resize(400, 300);
        edit->show();
        edit->setPlainText(QString::fromStdU16String(text));
      }
      plain.setFont(box.font());
      const int position = DocumentPosition(box, offset);
      const QPoint boxPoint = pointOf(box, position);
      ASSERT_EQ(box.cursorForPosition(boxPoint).position(), position);
      DoubleClick(box.viewport(), boxPoint);
      DoubleClick(plain.viewport(), pointOf(plain, offset));
      const std::string name = S(text.substr(0, 6)) + " at " + std::to_string(offset);
      EXPECT_TRUE(plain.textCursor().hasSelection()) << name;
      EXPECT_EQ(UserPosition(box, box.textCursor().anchor()), plain.textCursor().anchor()) << name;
      EXPECT_EQ(UserPosition(box, box.textCursor().position()), plain.textCursor().position()) << name;
    }
  }
}

// Ctrl+Y and Ctrl+Shift+Z are the same redo: each brings back the step
// undone last, a cut into pieces with it.
TEST_F(EditorKeys, CtrlYRedoesAsCtrlShiftZDoes) {
  const std::u16string start(4000, u'中');
  for (const QKeyCombination redo : {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
                                     QKeyCombination(Qt::ControlModifier, Qt::Key_Y)}) {
    const std::string name = QKeySequence(redo).toString().toStdString();
    platform::RichTextBox box;
    box.setPlainText(QString::fromStdU16String(start));
    CaretAt(box, 10);
    box.PasteText(QString(200, u'a'));
    box.PasteText(QStringLiteral("b"));
    const std::u16string one = start.substr(0, 10) + std::u16string(200, u'a') + start.substr(10);
    const std::u16string two = one.substr(0, 210) + u"b" + one.substr(210);
    ASSERT_EQ(box.Text(), two) << name;
    PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
    PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(box.Text(), start) << name;
    const std::u16string redone[] = {one, two, two};
    for (const std::u16string& text : redone) {
      PressKey(&box, redo.key(), redo.keyboardModifiers());
      EXPECT_TRUE(box.Text() == text) << name << ": " << box.Text().size() << " units";
    }
    EXPECT_GT(box.document()->blockCount(), 1) << name << ": cut into pieces again";
  }
}

// Whether a paragraph is a piece with nothing in it: a border alone on a row.
bool EmptyPiece(const QTextBlock& b) {
  return b.length() == 1 && (platform::ContinuesLine(b) || (b.next().isValid() && platform::ContinuesLine(b.next())));
}

// A piece emptied by Delete or Backspace goes: the rows shown are the text's
// own, Right moves by one character at every press and Down by one row;
// undo brings the piece back.
TEST_F(EditorKeys, AnEmptiedPieceLeavesNoRowBehind) {
  std::u16string letters;
  for (int i = 0; i < 7000; ++i) letters += static_cast<char16_t>(u'a' + i % 26);
  const std::u16string text = u"begin\n" + letters + u"\nend";
  const int lineStart = 6;
  const struct {
    const char* name;
    int caret;
    int key;
    int presses;
    std::u16string expected;
  } cases[] = {
      {"Delete held at the line's start", lineStart, Qt::Key_Delete, 2100, u"begin\n" + letters.substr(2100) + u"\nend"},
      {"Backspace through the second piece", lineStart + 4096 + 1, Qt::Key_Backspace, 2048,
       u"begin\n" + letters.substr(0, 2048) + letters.substr(4096) + u"\nend"},
      {"Backspace through the last piece", lineStart + 7000 + 3, Qt::Key_Backspace, 7000 - 6144,
       u"begin\n" + letters.substr(0, 6144) + u"\nend"},
      {"Delete through the second piece", lineStart + 2048 + 1, Qt::Key_Delete, 2048,
       u"begin\n" + letters.substr(0, 2048) + letters.substr(4096) + u"\nend"},
  };
  for (const auto& c : cases) {
    platform::RichTextBox box;
    box.resize(400, 300);
    box.show();
    box.setPlainText(QString::fromStdU16String(text));
    const int blocks = box.document()->blockCount();
    ASSERT_EQ(blocks, 6);  // begin, four pieces, end
    CaretAt(box, c.caret);
    for (int i = 0; i < c.presses; ++i) PressKey(&box, c.key);
    EXPECT_EQ(box.Text(), WithCrLfLineBreaks(c.expected)) << c.name;
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
      EXPECT_FALSE(EmptyPiece(b)) << c.name << ": an empty piece at " << b.position();
    // Right over each piece border, a character at every press.
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) {
      if (!platform::ContinuesLine(b)) continue;
      const int from = UserPosition(box, b.position()) - 3;
      CaretAt(box, DocumentPosition(box, from));
      for (int i = 1; i <= 6; ++i) {
        PressKey(&box, Qt::Key_Right);
        EXPECT_EQ(UserPosition(box, box.textCursor().position()), from + i) << c.name << ", Right from " << from;
      }
    }
    // Down from the line's first row to "end", never onto an empty row.
    CaretAt(box, lineStart);
    for (int i = 0; i < 1000 && box.textCursor().block() != box.document()->lastBlock(); ++i) {
      PressKey(&box, Qt::Key_Down);
      EXPECT_GT(box.textCursor().block().length(), 1) << c.name << ": Down x" << i + 1;
    }
    EXPECT_EQ(box.textCursor().block(), box.document()->lastBlock()) << c.name;
    while (box.document()->isUndoAvailable()) PressKey(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.Text(), WithCrLfLineBreaks(text)) << c.name << ", undone";
    EXPECT_EQ(box.document()->blockCount(), blocks) << c.name << ", undone";
  }
}

// A line separator (Shift+Enter, or one in an opened file) at a piece's end
// or start is a line break of the user's text like any other: the editor
// shows the rows a plain edit holding the text shows, none more, and every
// row key takes the caret where the plain edit's takes it. Both lay out a
// fixed number of characters a row, one that the piece borders left in the
// second line fall at, so that their rows are the same row for row.
TEST_F(EditorKeys, RowKeysPassALineSeparatorAtAPieceBorder) {
  const std::u16string han(6000, u'行');
  const auto joined = [](int first, int second) {
    return std::u16string(static_cast<std::size_t>(first), u'行') + u"\n" +
           std::u16string(static_cast<std::size_t>(second), u'行');
  };
  const auto shiftEnter = [](platform::RichTextBox& box) { PressKey(&box, Qt::Key_Return, Qt::ShiftModifier); };
  const struct {
    const char* name;
    std::u16string opened;  // the file's text
    std::function<void(platform::RichTextBox&)> edit;
    std::u16string text;  // the user's text then, with LF line breaks
    int caret;            // in the user's text
    int columns;          // a row's characters
  } cases[] = {
      {"Backspace then Shift+Enter at the first piece's end", han,
       [&](platform::RichTextBox& box) {
         CaretAt(box, 2048);
         PressKey(&box, Qt::Key_Backspace);
         shiftEnter(box);
       },
       joined(2047, 3952), 2048, 16},
      {"a click right of the first piece's last row, then Shift+Enter", han,
       [&](platform::RichTextBox& box) {
         CaretAt(box, 2047);  // scrolled into view
         const QPoint right(box.viewport()->width() - 4, box.cursorRect().center().y());
         Click(box.viewport(), right);
         ASSERT_EQ(box.textCursor().position(), 2048);
         shiftEnter(box);
       },
       joined(2048, 3952), 2049, 16},
      {"Shift+Enter at the second piece's start", han,
       [&](platform::RichTextBox& box) {
         CaretAt(box, 2049);
         shiftEnter(box);
       },
       joined(2048, 3952), 2049, 16},
      {"Shift+Enter over the whole first piece", han,
       [&](platform::RichTextBox& box) {
         QTextCursor piece = box.textCursor();
         piece.setPosition(0);
         piece.setPosition(2048, QTextCursor::KeepAnchor);
         box.setTextCursor(piece);
         shiftEnter(box);
       },
       joined(0, 3952), 1, 16},
      {"a file whose line has U+2028 after 2,047 characters",
       std::u16string(2047, u'行') + u"\u2028" + std::u16string(3952, u'行'), nullptr, joined(2047, 3952), 0, 16},
      // The second line's border is 2,047 characters into it.
      {"a file whose line has U+2028 after 2,048 characters",
       std::u16string(2048, u'行') + u"\u2028" + std::u16string(3951, u'行'), nullptr, joined(2048, 3951), 0, 23},
  };
  using Keys = std::vector<std::pair<int, Qt::KeyboardModifiers>>;
  const auto times = [](int n, int key, Qt::KeyboardModifiers modifiers = {}) { return Keys(n, {key, modifiers}); };
  const auto then = [](Keys keys, const Keys& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  for (const auto& c : cases) {
    platform::RichTextBox box;
    QTextEdit plain;
    for (QTextEdit* edit : {static_cast<QTextEdit*>(&box), &plain}) {
      edit->resize(400, 300);
      edit->show();
    }
    const QString file = InFolder(QStringLiteral("line.txt"));
    WriteBytes(file, S(c.opened));
    ASSERT_EQ(box.LoadFile(file), QString()) << c.name;
    if (c.edit) c.edit(box);
    ASSERT_EQ(QString::fromStdU16String(box.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              QString::fromStdU16String(c.text))
        << c.name;
    EXPECT_EQ(UserPosition(box, box.textCursor().position()), c.caret) << c.name;
    plain.setFont(box.font());
    plain.setPlainText(QString::fromStdU16String(c.text));
    for (QTextEdit* edit : {static_cast<QTextEdit*>(&box), &plain}) {
      edit->setLineWrapMode(QTextEdit::FixedColumnWidth);
      edit->setLineWrapColumnOrWidth(c.columns);
    }
    Settle();
    const PlainRows shown(box.document());
    const PlainRows plainRows(plain.document());
    const int secondLine = plainRows.RowOf(static_cast<int>(c.text.find(u'\n')) + 1);
    ASSERT_EQ(plainRows.RowEnd(secondLine) - plainRows.RowStart(secondLine), c.columns) << c.name;
    EXPECT_EQ(shown.RowCount(), plainRows.RowCount()) << c.name;
    for (int row = 0; row < std::min(shown.RowCount(), plainRows.RowCount()); ++row) {
      if (shown.RowStart(row) == plainRows.RowStart(row) && shown.RowEnd(row) == plainRows.RowEnd(row)) continue;
      ADD_FAILURE() << c.name << ": row " << row << " holds " << shown.RowStart(row) << ".." << shown.RowEnd(row)
                    << ", a plain edit's " << plainRows.RowStart(row) << ".." << plainRows.RowEnd(row);
      break;
    }
    // Past every row, a page at least a row at a time.
    const int n = plainRows.RowCount() + 2;
    const struct {
      const char* name;
      int from;  // in the user's text
      Keys keys;
    } walks[] = {
        {"Down from the line's start", 0, times(n, Qt::Key_Down)},
        {"Shift+Down from the line's start", 0, times(n, Qt::Key_Down, Qt::ShiftModifier)},
        {"Down from a row's last character", 31, times(n, Qt::Key_Down)},
        {"Up and Shift+Up from the end", 6000,
         then(times(n / 2, Qt::Key_Up), times(n / 2, Qt::Key_Up, Qt::ShiftModifier))},
        {"PageDown, then PageUp", 0, then(times(n / 8, Qt::Key_PageDown), times(n / 8, Qt::Key_PageUp))},
        {"Shift+PageDown, then Shift+PageUp", 5,
         then(times(n / 8, Qt::Key_PageDown, Qt::ShiftModifier), times(n / 8, Qt::Key_PageUp, Qt::ShiftModifier))},
        {"Home, End and Down about the break", 1990,
         {{Qt::Key_Down, {}},
          {Qt::Key_End, {}},
          {Qt::Key_Down, {}},
          {Qt::Key_Home, {}},
          {Qt::Key_End, Qt::ShiftModifier},
          {Qt::Key_Up, {}},
          {Qt::Key_Down, Qt::ShiftModifier},
          {Qt::Key_Down, Qt::ShiftModifier},
          {Qt::Key_End, {}},
          {Qt::Key_Home, Qt::ShiftModifier},
          {Qt::Key_Up, Qt::ShiftModifier}}},
    };
    for (const auto& walk : walks) {
      CaretAt(box, DocumentPosition(box, walk.from));
      CaretAt(plain, walk.from);
      for (std::size_t i = 0; i < walk.keys.size(); ++i) {
        PressKey(&box, walk.keys[i].first, walk.keys[i].second);
        PressKey(&plain, walk.keys[i].first, walk.keys[i].second);
        const QTextCursor got = box.textCursor();
        const QTextCursor wanted = plain.textCursor();
        const int anchor = UserPosition(box, got.anchor());
        const int position = UserPosition(box, got.position());
        if (anchor == wanted.anchor() && position == wanted.position()) continue;
        ADD_FAILURE() << c.name << ", " << walk.name << ", key " << i + 1 << ": " << anchor << ".." << position
                      << " where a plain edit has " << wanted.anchor() << ".." << wanted.position();
        break;
      }
    }
  }
}

}  // namespace
}  // namespace quillet::testing
