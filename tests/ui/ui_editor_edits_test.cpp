// Edits at the borders of the pieces a long line is shown in: the pieces must
// never change what the editor reads back, copies or undoes to. Known cases
// first, then random edit sessions checked step by step against a model of
// the user's text. A session's failure names its seed and step;
// QUILLET_EDITOR_SEED=n replays that session alone, QUILLET_EDITOR_SESSIONS=n
// runs n sessions. The sessions walk the rows with the caret keys as well,
// checked against where a plain edit's keys go (ui_plain_rows.h).
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/rich_text_box.h"
#include "platform/edit_room.h"
#include "platform/edit_step.h"
#include "platform/forms.h"
#include "platform/line_pieces.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_plain_rows.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

// The editor, with the drops it is sent said to be of text dragged within it
// when the session says so, as Qt's drag manager says of a drag the box
// started itself.
class Box : public platform::RichTextBox {
 public:
  bool draggedFromHere = false;

 protected:
  bool DraggedFromHere(const QDropEvent&) const override { return draggedFromHere; }
};

// The room the box's check of memory leaves: that of 4,000 units on one
// line. A text that needs more is refused, pasted, dropped or moved.
const std::size_t kRoom = platform::RoomToTakeIn(QString(4000, u'x'));
bool Fits(const std::u16string& text) { return platform::RoomToTakeIn(QString::fromStdU16String(text)) <= kRoom; }

// The first key of a standard key sequence (SelectAll, Copy, Undo, Redo).
void PressStandardKey(QWidget* box, QKeySequence::StandardKey key) {
  const QKeyCombination combination = QKeySequence::keyBindings(key).first()[0];
  PressKey(box, combination.key(), combination.keyboardModifiers());
}

// The user's text with LF line breaks, as the model holds it: a line
// separator (Shift+Enter) reads as one too.
std::u16string Lf(const std::u16string& text) {
  std::u16string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    lf += text[i] == u'\r' || text[i] == u'\u2028' ? u'\n' : text[i];
  }
  return lf;
}

// Where two texts first differ, shortly; empty when they are the same.
std::string Difference(const std::u16string& got, const std::u16string& wanted) {
  if (got == wanted) return {};
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  const auto around = [at](const std::u16string& text) {
    std::u16string shown;
    for (const char16_t c : text.substr(at > 5 ? at - 5 : 0, 12)) shown += c == u'\n' ? u"\\n" : std::u16string(1, c);
    return S(shown);
  };
  return "lengths " + std::to_string(got.size()) + " and " + std::to_string(wanted.size()) + ", from unit " +
         std::to_string(at) + ": \"" + around(got) + "\" against \"" + around(wanted) + "\"";
}

// Where a position of the editor's document stands in the user's text: the
// piece borders before it are no characters.
std::size_t UserAt(const QTextDocument* document, int position) {
  int borders = 0;
  for (QTextBlock b = document->begin(); b.isValid() && b.position() <= position; b = b.next())
    borders += platform::ContinuesLine(b) ? 1 : 0;
  return static_cast<std::size_t>(position - borders);
}

bool IsPair(const std::u16string& text, std::size_t at) {
  return at + 1 < text.size() && QChar::isHighSurrogate(text[at]) && QChar::isLowSurrogate(text[at + 1]);
}

// What the editor holds against the model: its text, select-all and copy, no
// paragraph too long, no empty piece and no line separator beside a piece
// border (a row that is no line of the text), no surrogate pair cut by a
// piece border. Empty when all is well. The caret and selection are kept.
std::string Check(platform::RichTextBox& box, const std::u16string& model) {
  std::string wrong = Difference(Lf(box.Text()), model);
  if (!wrong.empty()) return "Text(): " + wrong;
  for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) {
    if (b.length() - 1 > platform::kLongestParagraph)
      return "a paragraph of " + std::to_string(b.length() - 1) + " units at " + std::to_string(b.position());
    const bool borderAfter = b.next().isValid() && platform::ContinuesLine(b.next());
    if (b.length() == 1 && (platform::ContinuesLine(b) || borderAfter))
      return "an empty piece at " + std::to_string(b.position());
    const QString text = b.text();
    if ((platform::ContinuesLine(b) && text.startsWith(QChar::LineSeparator)) ||
        (borderAfter && text.endsWith(QChar::LineSeparator)))
      return "a line separator beside a piece border in the paragraph at " + std::to_string(b.position());
    const QString before = b.previous().isValid() ? b.previous().text() : QString();
    if (!text.isEmpty() && text.front().isLowSurrogate() && !before.isEmpty() && before.back().isHighSurrogate())
      return "a surrogate pair cut at " + std::to_string(b.position());
  }
  const QTextCursor kept = box.textCursor();
  PressStandardKey(&box, QKeySequence::SelectAll);
  wrong = Difference(box.SelText().toStdU16String(), model);
  if (!wrong.empty()) {
    wrong = "SelText(): " + wrong;
  } else {
    QGuiApplication::clipboard()->clear();
    PressStandardKey(&box, QKeySequence::Copy);
    wrong = Difference(QGuiApplication::clipboard()->text().toStdU16String(), model);
    if (!wrong.empty()) wrong = "copy: " + wrong;
  }
  box.setTextCursor(kept);
  return wrong;
}

// The text after a move of [from, to) to `target`, in the user's terms: a
// drop onto the moved text itself moves nothing.
std::u16string Moved(std::u16string text, std::size_t from, std::size_t to, std::size_t target) {
  const std::u16string moved = text.substr(from, to - from);
  if (target < from) {
    text.erase(from, to - from);
    text.insert(target, moved);
  } else if (target > to) {
    text.insert(target, moved);
    text.erase(from, to - from);
  }
  return text;
}

// The viewport point of a position of the box's document, and the position
// the box finds there.
std::pair<QPoint, int> PointOf(platform::RichTextBox& box, int position) {
  QTextCursor at(box.document());
  at.setPosition(position);
  const QPoint point = box.cursorRect(at).center();
  return {point, box.cursorForPosition(point).position()};
}

// A drag of `text` over the box, dropped at a point.
void Drop(platform::RichTextBox& box, const QPoint& point, const QString& text, Qt::DropAction action) {
  QMimeData data;
  data.setText(text);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setDropAction(action);
  QCoreApplication::sendEvent(box.viewport(), &enter);
  QDragMoveEvent move(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(action);
  QCoreApplication::sendEvent(box.viewport(), &move);
  QDropEvent drop(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(action);
  QCoreApplication::sendEvent(box.viewport(), &drop);
}

void Select(QTextEdit& box, int anchor, int position) {
  QTextCursor cursor = box.textCursor();
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  box.setTextCursor(cursor);
}

class EditorEdits : public UiTest {};

TEST_F(EditorEdits, AtPieceBordersKeepTheLineBreaksAsTheyAre) {
  // Two lines that joined are too long, cut again where the selection that
  // joined them starts; and a line of pieces whose first piece is dragged
  // away from the line's start.
  const std::u16string twoLines = std::u16string(2100, u'x') + u"\n" + std::u16string(2100, u'y');
  std::u16string lineOfPieces = u"first line\n";
  for (int i = 0; i < 6000; ++i) lineOfPieces += u"甲乙丙丁戊己庚辛壬癸"[i % 10];
  const auto paste = [](Box& box, const QString& text) {
    platform::ClipboardSetText(text);
    PressKey(&box, Qt::Key_V, Qt::ControlModifier);
  };
  // The line of pieces: its second line starts at 11, its second piece at
  // 2060 (2048 units after it and a border).
  const auto moveTo = [](Box& box, int position) {
    Select(box, 11, 2070);  // 2058 units and the border
    const auto [point, at] = PointOf(box, position);
    ASSERT_EQ(at, position);
    box.draggedFromHere = true;
    Drop(box, point, box.SelText(), Qt::MoveAction);
  };
  struct Case {
    const char* name;
    std::u16string text;
    std::function<void(Box&)> act;
    std::u16string expected;
    int undoSteps = 1;  // to undo it all
  } cases[] = {
      {"Ctrl+V over the border", twoLines, [&](Box& box) { Select(box, 2048, 2103); paste(box, QStringLiteral("Q")); },
       std::u16string(2048, u'x') + u"Q" + std::u16string(2098, u'y')},
      {"Enter over the border", twoLines, [&](Box& box) { Select(box, 2048, 2103); PressKey(&box, Qt::Key_Return); },
       std::u16string(2048, u'x') + u"\n" + std::u16string(2098, u'y')},
      {"the context menu's cut over the border", twoLines,
       [&](Box& box) { Select(box, 2048, 2103); box.SetSelText(QString()); },
       std::u16string(2048, u'x') + std::u16string(2098, u'y')},
      {"an input method's lines over the border", twoLines,
       [&](Box& box) {
         Select(box, 2048, 2103);
         QInputMethodEvent event;
         event.setCommitString(QStringLiteral("Q\nR"));
         QCoreApplication::sendEvent(&box, &event);
       },
       std::u16string(2048, u'x') + u"Q\nR" + std::u16string(2098, u'y')},
      {"a paste over a piece border of a line that a paste made longer", std::u16string(10000, u'a'),
       [&](Box& box) {
         Select(box, 2069, 2069);
         paste(box, QString(1000, u'b'));
         Select(box, 2048, 2059);
         paste(box, QStringLiteral("X"));
       },
       std::u16string(2048, u'a') + u"X" + std::u16string(10, u'a') + std::u16string(1000, u'b') +
           std::u16string(7932, u'a'),
       2},
      {"Ctrl+V as X sends it (the key's text U+0016) at the end of a full paragraph",
       std::u16string(platform::kLongestParagraph, u'x') + u"\nend",
       [&](Box& box) {
         Select(box, platform::kLongestParagraph, platform::kLongestParagraph);
         platform::ClipboardSetText(QStringLiteral("PQ"));
         PressKey(&box, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
       },
       std::u16string(platform::kLongestParagraph, u'x') + u"PQ\nend"},
      {"a move from a line's start to before it", lineOfPieces, [&](Box& box) { moveTo(box, 5); },
       Moved(lineOfPieces, 11, 2069, 5)},
      {"a move from a line's start to its third piece", lineOfPieces, [&](Box& box) { moveTo(box, 4200); },
       Moved(lineOfPieces, 11, 2069, 4198)},
  };
  for (const Case& c : cases) {
    Box box;
    box.resize(480, 360);
    box.show();
    box.setPlainText(QString::fromStdU16String(c.text));
    c.act(box);
    EXPECT_EQ(Check(box, c.expected), "") << c.name;
    for (int i = 0; i < c.undoSteps; ++i) PressStandardKey(&box, QKeySequence::Undo);
    EXPECT_EQ(Check(box, c.text), "") << c.name << ", undone";
  }
}

// The box holding `text` with two pastes at `at` and the second undone,
// so that there is a step to undo and one to redo.
void StartWithARedoStep(platform::RichTextBox& box, const QString& text, int at) {
  box.setPlainText(text);
  Select(box, at, at);
  box.PasteText(QStringLiteral("one"));
  box.PasteText(QStringLiteral("two"));
  PressStandardKey(&box, QKeySequence::Undo);
}

// An edit that an exception (memory running out) leaves midway, after a
// removal, inside a block the text control left open, or before it changed
// anything: the text, the selection and the undo steps are as before, every
// block is closed (the next edit is mended and reported), and a redo step
// stays when nothing was changed.
TEST_F(EditorEdits, AnEditLeftMidwayIsUndoneWhole) {
  const QString start = QString(4000, u'x') + QStringLiteral("\nsecond line");
  struct Case {
    const char* name;
    std::function<void(QTextCursor&)> done;  // before the exception
    bool redoKept;
  } cases[] = {
      {"after a removal", [](QTextCursor& c) { c.removeSelectedText(); }, false},
      {"inside a block left open",
       [](QTextCursor& c) {
         c.removeSelectedText();
         c.beginEditBlock();
         c.insertText(QStringLiteral("a\nb\n") + QString(5000, u'c'));
       },
       false},
      {"before any change", [](QTextCursor&) {}, true},
  };
  for (const Case& c : cases) {
    platform::RichTextBox box;
    StartWithARedoStep(box, start, 4002);
    Select(box, 3990, 4005);
    const std::u16string before = box.Text();
    const int steps = box.document()->availableUndoSteps();
    bool own = false;
    try {
      platform::EditStep step(&box, own);
      QTextCursor cursor = box.textCursor();
      c.done(cursor);
      throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(box.Text(), before) << c.name;
    EXPECT_EQ(box.document()->availableUndoSteps(), steps) << c.name;
    EXPECT_EQ(box.document()->isRedoAvailable(), c.redoKept) << c.name;
    EXPECT_EQ(box.textCursor().anchor(), 3990) << c.name;
    EXPECT_EQ(box.textCursor().position(), 4005) << c.name;
    int reported = 0;
    QObject::connect(box.document(), &QTextDocument::contentsChange, [&] { ++reported; });
    Select(box, 3000, 3000);
    PressKey(&box, 0, Qt::NoModifier, QString(200, u'k'));  // the first line too long: cut
    EXPECT_GT(reported, 0) << c.name;
    EXPECT_GT(box.document()->blockCount(), 2) << c.name;
    PressStandardKey(&box, QKeySequence::Undo);
    EXPECT_EQ(box.Text(), before) << c.name << ", the typing undone";
  }
}

// Whether an edit block is left open on the document: the document counts
// its revision up when its first block opens, not when another opens inside.
bool BlockLeftOpen(QTextDocument* document) {
  const int revision = document->revision();
  QTextCursor probe(document);
  probe.beginEditBlock();
  const bool open = document->revision() == revision;
  probe.endEditBlock();
  return open;
}

// A step opened inside another (a paste inside a typed key's step) that
// memory runs out in, caught between the two, and memory running out as a
// step's block closes (in what the document tells as it closes): the whole
// edit is undone by the outer step (whose Close says so, or throws), no
// block is left open, and the text, the selection and the undo steps are as
// before; keys typed next are reported one by one and undone in one step.
TEST_F(EditorEdits, AStepThatMemoryRunsOutInLeavesNoBlockOpen) {
  const QString start = QString(platform::kLongestParagraph, u'x') + QStringLiteral("\nsecond line");
  const QString pasted = QStringLiteral("a\nb\n") + QString(5000, u'c');
  struct Case {
    const char* name;
    std::function<bool(platform::RichTextBox&, bool& own)> edit;  // false: refused
  } cases[] = {
      {"inside a step within another",
       [&](platform::RichTextBox& box, bool& own) {
         platform::EditStep outer(&box, own);
         try {
           platform::EditStep inner(&box, own);
           QTextCursor cursor = box.textCursor();
           platform::ReplaceSelection(cursor, pasted);
           cursor.beginEditBlock();
           cursor.insertText(pasted);
           throw std::bad_alloc();
         } catch (const std::bad_alloc&) {
         }
         return outer.Close();
       }},
      {"as the block closes",
       [&](platform::RichTextBox& box, bool& own) {
         bool thrown = false;
         const auto failing = QObject::connect(box.document(), &QTextDocument::contentsChanged, [&] {
           if (!thrown) thrown = true, throw std::bad_alloc();
         });
         bool done = true;
         try {
           platform::EditStep step(&box, own);
           QTextCursor cursor = box.textCursor();
           platform::ReplaceSelection(cursor, pasted);
           done = step.Close();
         } catch (const std::bad_alloc&) {
           done = false;
         }
         QObject::disconnect(failing);
         return done;
       }},
  };
  for (const Case& c : cases) {
    platform::RichTextBox box;
    StartWithARedoStep(box, start, 4098);
    Select(box, 4090, 4096);
    const std::u16string before = box.Text();
    const int steps = box.document()->availableUndoSteps();
    bool own = false;
    EXPECT_FALSE(c.edit(box, own)) << c.name;
    EXPECT_FALSE(BlockLeftOpen(box.document())) << c.name;
    EXPECT_TRUE(box.Text() == before) << c.name;
    EXPECT_EQ(box.document()->availableUndoSteps(), steps) << c.name;
    EXPECT_EQ(box.textCursor().anchor(), 4090) << c.name;
    EXPECT_EQ(box.textCursor().position(), 4096) << c.name;
    int reported = 0;
    QObject::connect(box.document(), &QTextDocument::contentsChange, [&] { ++reported; });
    Select(box, 3000, 3000);
    for (int i = 0; i < 10; ++i) PressKey(&box, 0, Qt::NoModifier, QStringLiteral("k"));
    EXPECT_EQ(reported, 10) << c.name;
    PressStandardKey(&box, QKeySequence::Undo);
    PressStandardKey(&box, QKeySequence::Undo);
    EXPECT_TRUE(box.Text() == before) << c.name << ", the typing undone";
  }
}

class Session {
 public:
  // The edits that bring text in are refused beyond the room; the loading,
  // and undo and redo, whose room the model does not follow, are not.
  Session(Box& box, unsigned seed) : box_(box), random_(seed) {
    box_.SetRoomCheck([this](std::size_t bytes) { return !bringing_ || bytes <= kRoom; });
  }

  // The text a session starts from: lines long enough for several pieces
  // (some with a surrogate pair where their first cut falls, some with a
  // line separator there, just before it or just after), lines that two
  // joined would be too long, full paragraphs (as long as a paragraph can be
  // without pieces) and short lines.
  std::u16string FirstText() {
    std::u16string text;
    const int lines = 2 + Below(4);
    for (int line = 0; line < lines; ++line) {
      if (line > 0) text += u'\n';
      const int kind = line == 1 ? 0 : Below(4);
      if (kind == 0) {
        std::u16string longLine;
        const int atCut = Below(4);
        if (atCut == 1) longLine = RandomText(2047) + u"\U00020000";
        if (atCut >= 2) {
          longLine = RandomText(platform::kPieceUnits - 8);
          longLine.resize(platform::kPieceUnits - 2 + static_cast<std::size_t>(Below(3)), u'a');
          longLine += u'\u2028';
        }
        longLine += RandomText(4097 + Below(8000) - static_cast<int>(longLine.size()));
        text += longLine;
      } else if (kind == 3) {
        std::u16string full = RandomText(platform::kLongestParagraph - 1);
        full.resize(platform::kLongestParagraph, u'a');
        text += full;
      } else {
        text += RandomText(kind == 1 ? 2000 + Below(2000) : Below(30));
      }
    }
    return text;
  }

  void Start(const std::u16string& text) {
    model_ = Lf(text);
    loaded_ = model_;
    had_ = {Hash(model_)};
  }

  // One random step; returns what it did, for the failure message.
  std::string Step() {
    wrong_.clear();
    held_ = false;
    const std::u16string before = model_;
    const int choice = Below(100);
    if (choice < 4) return MoveCaret();
    if (choice < 8) return WalkRows();
    if (choice < 18) return Undo(choice >= 14);
    std::string done = RandomEdit(choice);
    had_.insert(Hash(model_));
    // An edit is one undo step, redone whole. Typed characters are left
    // out: the document runs them together.
    // A key held is a step at each press.
    if (wrong_.empty() && done.rfind("typing", 0) != 0 && !held_ && model_ != before && Chance(25)) {
      done += ", then Ctrl+Z";
      if (!Gives(QKeySequence::Undo, before)) return done;
      if (Chance(50)) {
        done += " and redo";
        Gives(QKeySequence::Redo, model_);
      } else {
        model_ = before;
      }
    }
    return done;
  }

  // Redo all, undo all and redo all again: the last text, the loaded text,
  // the last text.
  std::string UndoAndRedoAll() {
    const auto all = [&](QKeySequence::StandardKey key) {
      const QTextDocument* document = box_.document();
      for (int i = 0; i < 100000; ++i) {
        if (!(key == QKeySequence::Undo ? document->isUndoAvailable() : document->isRedoAvailable())) break;
        PressStandardKey(&box_, key);
      }
      return Lf(box_.Text());
    };
    const std::u16string last = all(QKeySequence::Redo);
    if (!had_.count(Hash(last))) return "redo all: a text the session never had";
    std::string wrong = Difference(all(QKeySequence::Undo), loaded_);
    if (!wrong.empty()) return "undo all: " + wrong;
    wrong = Difference(all(QKeySequence::Redo), last);
    if (!wrong.empty()) return "redo all again: " + wrong;
    model_ = last;
    return Check(box_, model_);
  }

  const std::u16string& Model() const { return model_; }
  // What went wrong within the last step (the clipboard after a cut, the
  // text after an undo), or nothing.
  const std::string& Wrong() const { return wrong_; }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  // Chinese, Latin, spaces and characters beyond the BMP (surrogate pairs).
  std::u16string RandomText(int units) {
    static const std::u16string pieces[] = {u"中", u"文", u"银", u"行", u"，", u"a", u"b", u" ",
                                            u"\U00020000", u"\U0002A6A5", u"\U0001D11E"};
    std::u16string text;
    while (static_cast<int>(text.size()) < units) text += pieces[Below(static_cast<int>(std::size(pieces)))];
    return text;
  }

  // A line break somewhere in a text, not inside a surrogate pair.
  void InsertBreak(std::u16string& text, const std::u16string& lineBreak) {
    std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(text.size()) + 1));
    if (at > 0 && IsPair(text, at - 1)) --at;
    text.insert(at, lineBreak);
  }

  // A position of the document, mostly on either side of a border between
  // pieces (or paragraphs) or just beside it, never inside a surrogate pair.
  int Position() {
    const QTextDocument* document = box_.document();
    const int end = document->characterCount() - 1;
    int at = Below(end + 1);
    if (Chance(75)) {
      std::vector<QTextBlock> borders;
      for (QTextBlock b = document->begin().next(); b.isValid(); b = b.next())
        if (platform::ContinuesLine(b) || Chance(20)) borders.push_back(b);
      if (!borders.empty()) {
        const int border = borders[Below(static_cast<int>(borders.size()))].position();
        at = Chance(50) ? border - Below(2) : border + Below(7) - 3;
      }
    }
    at = std::clamp(at, 0, end);
    if (at > 0 && document->characterAt(at).isLowSurrogate() && document->characterAt(at - 1).isHighSurrogate())
      --at;
    return at;
  }

  // A caret or a selection, or (a third of the time) the one the caret keys left.
  void Select() {
    if (Chance(30)) return;
    QTextCursor cursor = box_.textCursor();
    cursor.setPosition(Position());
    if (Chance(55)) cursor.setPosition(Position(), QTextCursor::KeepAnchor);
    box_.setTextCursor(cursor);
  }

  // The selection in the model's terms.
  std::pair<std::size_t, std::size_t> Selected() const {
    const QTextCursor cursor = box_.textCursor();
    return {UserAt(box_.document(), cursor.selectionStart()), UserAt(box_.document(), cursor.selectionEnd())};
  }

  std::string Described(const std::string& what) const {
    const auto [from, to] = Selected();
    const QTextCursor cursor = box_.textCursor();
    return what + " on " + std::to_string(from) + ".." + std::to_string(to) + " (document " +
           std::to_string(cursor.selectionStart()) + ".." + std::to_string(cursor.selectionEnd()) + ")";
  }

  // Edits the box, and the model alike: the selection replaced by `text`
  // (unless it is more than the room).
  std::string Edit(const std::string& what, const std::function<void()>& act, const std::u16string& text) {
    const std::string described = Described(what);
    const auto [from, to] = Selected();
    Bring(act);
    if (Fits(text)) model_.replace(from, to - from, Lf(text));
    return described;
  }

  void Bring(const std::function<void()>& act) {
    bringing_ = true;
    act();
    bringing_ = false;
  }

  std::string RandomEdit(int choice) {
    Select();
    if (choice < 30) return Type();
    if (choice < 36) {
      if (Chance(30)) return LineSeparatorAtBorder();
      return Edit("Enter", [&] { PressKey(&box_, Qt::Key_Return); }, u"\n");
    }
    if (choice < 44) return Backspace();
    if (choice < 52) return Delete();
    if (choice < 60) return Paste();
    if (choice < 65) return Cut();
    if (choice < 74) return MoveByDrop();
    if (choice < 77) return DropFromElsewhere();
    if (choice < 81) return InputMethod();
    if (choice < 94) return WordKey();
    return WordByDoubleClick();
  }

  std::string MoveCaret() {
    static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                               Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
    std::string described = "caret keys";
    for (int n = 1 + Below(4); n > 0; --n) {
      const QKeyCombination key(Chance(40) ? Qt::ShiftModifier : Qt::NoModifier,
                                static_cast<Qt::Key>(keys[Below(static_cast<int>(std::size(keys)))]));
      PressKey(&box_, key.key(), key.keyboardModifiers());
      described += " " + QKeySequence(key).toString().toStdString();
    }
    return described;
  }

  // Up, Down, PageUp, PageDown, Home and End, with Shift or not, from the
  // caret or a place beside a border, most often Down and Shift+End row
  // after row: each key takes the caret where a plain edit's takes it among
  // the rows shown, and no row shows what the text does not have.
  std::string WalkRows() {
    // The selection set again, if kept: the x that moves up and down keep
    // from the caret keys before is not the model's.
    QTextCursor cursor = box_.textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    if (Chance(50)) {
      cursor.setPosition(Position());
    } else {
      cursor.setPosition(anchor);
      cursor.setPosition(position, QTextCursor::KeepAnchor);
    }
    box_.setTextCursor(cursor);
    static const std::pair<int, bool> keys[] = {
        {Qt::Key_Down, false},   {Qt::Key_Down, false},   {Qt::Key_Down, false},     {Qt::Key_End, true},
        {Qt::Key_End, true},     {Qt::Key_Up, false},     {Qt::Key_End, false},      {Qt::Key_Home, false},
        {Qt::Key_Home, true},    {Qt::Key_Down, true},    {Qt::Key_Up, true},        {Qt::Key_PageDown, false},
        {Qt::Key_PageUp, false}, {Qt::Key_PageDown, true}, {Qt::Key_PageUp, true}};
    std::vector<std::pair<int, bool>> walk;
    for (int n = 1 + Below(16); n > 0; --n) walk.push_back(keys[Below(static_cast<int>(std::size(keys)))]);
    const std::string described = Described("a walk of " + std::to_string(walk.size()) + " row keys");
    const std::string wrong = testing::WalkRows(box_, walk);
    if (!wrong.empty()) wrong_ = "rows: " + wrong;
    return described;
  }

  std::string Type() {
    const std::u16string text = RandomText(1);
    return Edit("typing \"" + S(text) + "\"",
                [&] { PressKey(&box_, 0, Qt::NoModifier, QString::fromStdU16String(text)); }, text);
  }

  // Backspace or Delete, held or not: the selection goes, or the character
  // (a pair is one) before or after the caret, at each press. A selection
  // of nothing but a piece border goes too, and with it nothing of the
  // text. Held long, the key empties pieces.
  std::string Remove(bool backward) {
    auto [from, to] = Selected();
    const int presses = Chance(85) ? 1 : Chance(95) ? 2 + Below(20) : ThroughPiece(backward);
    const std::string described =
        Described((backward ? "Backspace" : "Delete") + (presses > 1 ? " x" + std::to_string(presses) : ""));
    bool selected = box_.textCursor().hasSelection();
    for (int i = 0; i < presses; ++i) {
      PressKey(&box_, backward ? Qt::Key_Backspace : Qt::Key_Delete);
      if (!selected && backward && from > 0) from -= from >= 2 && IsPair(model_, from - 2) ? 2 : 1;
      if (!selected && !backward && to < model_.size()) to += IsPair(model_, to) ? 2 : 1;
      model_.erase(from, to - from);
      had_.insert(Hash(model_));
      to = from;
      selected = false;
    }
    held_ = presses > 1;
    return described;
  }

  // Presses enough to remove the rest of the caret's piece and a little
  // more (up to a whole piece of 2,048 units).
  int ThroughPiece(bool backward) {
    const QTextCursor cursor = box_.textCursor();
    const QTextBlock block = cursor.block();
    const int rest = backward ? cursor.position() - block.position()
                              : block.position() + block.length() - 1 - cursor.position();
    return rest + 1 + Below(4);
  }

  // The model's text without pieces, with a line separator where the box
  // has one (a word key moves over it as over no paragraph border),
  // selected as the box is in the user's terms: what a plain edit holds.
  QTextCursor Plain() {
    std::u16string shown = model_;
    for (QTextBlock b = box_.document()->begin(); b.isValid(); b = b.next()) {
      const QString text = b.text();
      for (int i = 0; i < text.size(); ++i)
        if (text[i] == QChar::LineSeparator) shown[UserAt(box_.document(), b.position() + i)] = u'\u2028';
    }
    plain_.setPlainText(QString::fromStdU16String(shown));
    const QTextCursor cursor = box_.textCursor();
    QTextCursor plain(&plain_);
    plain.setPosition(static_cast<int>(UserAt(box_.document(), cursor.anchor())));
    plain.setPosition(static_cast<int>(UserAt(box_.document(), cursor.position())), QTextCursor::KeepAnchor);
    return plain;
  }

  // Whether the box's selection, in the user's terms, is the plain edit's.
  void SameSelection(const QTextCursor& plain) {
    const QTextCursor cursor = box_.textCursor();
    const std::size_t anchor = UserAt(box_.document(), cursor.anchor());
    const std::size_t position = UserAt(box_.document(), cursor.position());
    if (anchor != static_cast<std::size_t>(plain.anchor()) || position != static_cast<std::size_t>(plain.position()))
      wrong_ = "selection " + std::to_string(anchor) + ".." + std::to_string(position) + " where a plain edit has " +
               std::to_string(plain.anchor()) + ".." + std::to_string(plain.position());
  }

  // A word key: the box gives the text, caret and selection that the plain
  // edit's text control gives (as it moves and removes with a cursor).
  std::string WordKey() {
    static const struct {
      QKeyCombination key;
      QTextCursor::MoveOperation op;
      bool removes;
    } keys[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace), QTextCursor::PreviousWord, true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), QTextCursor::NextWord, true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Left), QTextCursor::WordLeft, false},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Right), QTextCursor::WordRight, false},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left), QTextCursor::WordLeft, false},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Right), QTextCursor::WordRight, false}};
    const auto& key = keys[Below(static_cast<int>(std::size(keys)))];
    const std::string described = Described(QKeySequence(key.key).toString().toStdString());
    QTextCursor plain = Plain();
    PressKey(&box_, key.key.key(), key.key.keyboardModifiers());
    if (key.removes) {
      if (!plain.hasSelection()) plain.movePosition(key.op, QTextCursor::KeepAnchor);
      plain.removeSelectedText();
      model_ = Lf(plain_.toPlainText().toStdU16String());
    } else {
      const bool select = key.key.keyboardModifiers() & Qt::ShiftModifier;
      plain.movePosition(key.op, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    }
    SameSelection(plain);
    return described;
  }

  // A double click somewhere, most often beside a border, selects a word of
  // the user's text: the one a plain edit selects from the selection's
  // start. (Where the pointer lands can move as the editor lays out the
  // text meanwhile; the word keys' test checks that against a plain edit.)
  std::string WordByDoubleClick() {
    QTextCursor caret = box_.textCursor();
    caret.setPosition(Position());
    box_.setTextCursor(caret);  // scrolled into view
    const auto [point, at] = PointOf(box_, caret.position());
    caret.setPosition(at);
    box_.setTextCursor(caret);
    const std::string described = Described("a double click");
    DoubleClick(box_.viewport(), point);
    QTextCursor plain = Plain();
    plain.setPosition(plain.selectionStart());
    if (plain.block().length() > 1) plain.select(QTextCursor::WordUnderCursor);
    SameSelection(plain);
    return described;
  }

  // Shift+Enter at a piece border (from either side), or a character before
  // or after it, most often without a selection: a line break of the
  // user's text, as a line separator reads.
  std::string LineSeparatorAtBorder() {
    std::vector<int> borders;
    for (QTextBlock b = box_.document()->begin().next(); b.isValid(); b = b.next())
      if (platform::ContinuesLine(b)) borders.push_back(b.position());
    if (!borders.empty()) {
      const int end = box_.document()->characterCount() - 1;
      int at = std::clamp(borders[Below(static_cast<int>(borders.size()))] - 2 + Below(4), 0, end);
      if (at > 0 && box_.document()->characterAt(at).isLowSurrogate()) --at;
      QTextCursor cursor = box_.textCursor();
      cursor.setPosition(at, Chance(80) ? QTextCursor::MoveAnchor : QTextCursor::KeepAnchor);
      box_.setTextCursor(cursor);
    }
    return Edit("Shift+Enter", [&] { PressKey(&box_, Qt::Key_Return, Qt::ShiftModifier); }, u"\n");
  }

  std::string Backspace() { return Remove(true); }
  std::string Delete() { return Remove(false); }

  // Short texts and texts long enough to cut (or to be refused), with LF and
  // CR LF line breaks.
  std::u16string PastedText() {
    std::u16string text = RandomText(Chance(60) ? 1 + Below(12) : 100 + Below(5000));
    for (int breaks = Chance(50) ? Below(3) + 1 : 0; breaks > 0; --breaks)
      InsertBreak(text, Chance(70) ? u"\n" : u"\r\n");
    return text;
  }

  std::string Paste() {
    const std::u16string text = PastedText();
    platform::ClipboardSetText(QString::fromStdU16String(text));
    const int way = Below(4);
    if (way == 3 && Chance(50)) {
      // At the end of the longest paragraph: a full one, where there is one.
      QTextBlock longest = box_.document()->begin();
      for (QTextBlock b = longest; b.isValid(); b = b.next())
        if (b.length() > longest.length()) longest = b;
      QTextCursor cursor = box_.textCursor();
      cursor.setPosition(longest.position() + longest.length() - 1);
      box_.setTextCursor(cursor);
    }
    const std::string name = way == 0   ? "Ctrl+V"
                             : way == 1 ? "Shift+Insert"
                             : way == 2 ? "the context menu's paste"
                                        : "Ctrl+V as X sends it";
    return Edit(name + " of " + std::to_string(text.size()) + " units",
                [&] {
                  if (way == 0) PressKey(&box_, Qt::Key_V, Qt::ControlModifier);
                  // The key's text is U+0016, which no edit takes in.
                  if (way == 3) PressKey(&box_, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
                  if (way == 1) PressKey(&box_, Qt::Key_Insert, Qt::ShiftModifier);
                  if (way == 2) box_.PasteText(QString::fromStdU16String(text));
                },
                text);
  }

  // Ctrl+X, or the context menu's cut: the selected text put on the
  // clipboard, then replaced by nothing.
  std::string Cut() {
    const auto [from, to] = Selected();
    const bool keys = Chance(50);
    const std::string described = Described(keys ? "Ctrl+X" : "the context menu's cut");
    if (keys) {
      PressKey(&box_, Qt::Key_X, Qt::ControlModifier);
    } else {
      box_.CutSelection();
    }
    if (from < to) {
      const std::string clipboard =
          Difference(QGuiApplication::clipboard()->text().toStdU16String(), model_.substr(from, to - from));
      if (!clipboard.empty()) wrong_ = "the clipboard: " + clipboard;
    }
    model_.erase(from, to - from);
    return described;
  }

  // A drop point in the box's viewport, and the position the box finds
  // there.
  std::pair<QPoint, int> DropPoint() { return PointOf(box_, Position()); }

  // The selection dragged to another place in the box, before it, after it
  // or onto it (nothing moves); refused beyond the room.
  std::string MoveByDrop() {
    QTextCursor cursor = box_.textCursor();
    if (!cursor.hasSelection()) {
      cursor.setPosition(Position(), QTextCursor::KeepAnchor);
      box_.setTextCursor(cursor);
    }
    const auto [from, to] = Selected();
    const auto [point, at] = DropPoint();
    const std::size_t target = UserAt(box_.document(), at);
    const std::string described =
        Described("a move by drop to " + std::to_string(target) + " (document " + std::to_string(at) + ")");
    const QString moved = box_.SelText();
    box_.draggedFromHere = true;
    Bring([&] { Drop(box_, point, moved, Qt::MoveAction); });
    box_.draggedFromHere = false;
    if (Fits(moved.toStdU16String())) model_ = Moved(model_, from, to, target);
    return described;
  }

  // Text dragged in from another program goes in at the drop point.
  std::string DropFromElsewhere() {
    const std::u16string text = PastedText();
    const auto [point, at] = DropPoint();
    const std::size_t target = UserAt(box_.document(), at);
    const std::string described = "a drop of " + std::to_string(text.size()) + " units from elsewhere at " +
                                  std::to_string(target) + " (document " + std::to_string(at) + ")";
    const Qt::DropAction action = Chance(50) ? Qt::MoveAction : Qt::CopyAction;
    Bring([&] { Drop(box_, point, QString::fromStdU16String(text), action); });
    if (Fits(text)) model_.insert(target, Lf(text));
    return described;
  }

  // An input method's commit, with a line break or not, sometimes after
  // text being composed that is then given up.
  std::string InputMethod() {
    std::u16string commit = RandomText(1 + Below(4));
    if (Chance(50)) InsertBreak(commit, u"\n");
    const bool composing = Chance(30);
    return Edit("an input method's commit \"" + S(commit) + "\"" + (composing ? ", composing on" : ""),
                [&] {
                  QInputMethodEvent event(composing ? QStringLiteral("pin") : QString(), {});
                  event.setCommitString(QString::fromStdU16String(commit));
                  QCoreApplication::sendEvent(&box_, &event);
                  if (composing) {
                    QInputMethodEvent givenUp;
                    QCoreApplication::sendEvent(&box_, &givenUp);
                  }
                },
                commit);
  }

  // Ctrl+Z, or redo by Ctrl+Shift+Z or Ctrl+Y: the text is one the session
  // had.
  std::string Undo(bool redo) {
    const bool y = redo && Chance(50);
    if (y) PressKey(&box_, Qt::Key_Y, Qt::ControlModifier);
    else PressStandardKey(&box_, redo ? QKeySequence::Redo : QKeySequence::Undo);
    model_ = Lf(box_.Text());
    if (!had_.count(Hash(model_))) wrong_ = "a text the session never had";
    return y ? "Ctrl+Y" : redo ? "Ctrl+Shift+Z" : "Ctrl+Z";
  }

  // Whether Ctrl+Z or redo gives `text`.
  bool Gives(QKeySequence::StandardKey key, const std::u16string& text) {
    PressStandardKey(&box_, key);
    wrong_ = Difference(Lf(box_.Text()), text);
    return wrong_.empty();
  }

  Box& box_;
  QTextDocument plain_;
  std::mt19937 random_;
  std::u16string model_;
  std::u16string loaded_;
  static std::size_t Hash(const std::u16string& text) { return std::hash<std::u16string>()(text); }
  std::set<std::size_t> had_;  // every text the session had, by its hash
  bool held_ = false;          // the last edit was a key held
  bool bringing_ = false;      // an edit that brings text in is made
  std::string wrong_;
};

TEST_F(EditorEdits, RandomSessionsNeverChangeTheUsersText) {
  constexpr int kSessions = 10;  // in a few seconds
  constexpr int kSteps = 120;
  const QByteArray replayed = qgetenv("QUILLET_EDITOR_SEED");
  const int asked = qEnvironmentVariableIntValue("QUILLET_EDITOR_SESSIONS");
  const int sessions = !replayed.isEmpty() ? 1 : asked > 0 ? asked : kSessions;
  int failed = 0;
  for (int n = 0; n < sessions && failed < 5; ++n) {
    const unsigned seed = replayed.isEmpty() ? 1000u + static_cast<unsigned>(n) : replayed.toUInt();
    Box box;
    box.resize(480, 360);
    box.show();
    Session session(box, seed);
    const std::u16string first = session.FirstText();
    const QString file = InFolder(QStringLiteral("session.txt"));
    WriteBytes(file, S(first));
    ASSERT_EQ(box.LoadFile(file), QString());
    session.Start(first);
    std::string step = "loading";
    std::string wrong = Check(box, session.Model());
    for (int i = 1; i <= kSteps && wrong.empty(); ++i) {
      step = "step " + std::to_string(i) + ", " + session.Step();
      wrong = session.Wrong().empty() ? Check(box, session.Model()) : session.Wrong();
    }
    if (wrong.empty()) {
      step = "at the end";
      wrong = session.UndoAndRedoAll();
    }
    if (!wrong.empty()) {
      ++failed;
      ADD_FAILURE() << "seed " << seed << ", " << step << ": " << wrong;
    }
  }
}

}  // namespace
}  // namespace quillet::testing
