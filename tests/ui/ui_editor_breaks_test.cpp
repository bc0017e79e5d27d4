// The characters Qt's text document makes a paragraph of, in a text put in
// as plain text (a paste, an input method's commit, a file opened) or in an
// RTF document's run: each is counted by the editor's room estimate as the
// paragraph it becomes, so that many of them are refused where Qt could not
// build their paragraphs, never crash the editor.
#include <sys/wait.h>

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "platform/edit_room.h"
#include "platform/line_pieces.h"
#include "platform/paragraph_breaks.h"
#include "platform/rich_text_box.h"
#include "tests/ui/ui_painted_child.h"
#include "tests/ui/ui_room_limits.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

// Before any thread starts.
const bool kOneHeap = (UseOneHeap(), true);

class EditorBreaks : public UiTest {};

QString UsersText(const QTextEdit& box) {
  return platform::JoinedText(box.document(), 0, box.document()->characterCount() - 1);
}

// A break character, and the RTF control word that puts it in a run.
struct Break {
  const char* name;
  char16_t unit;
  const char* rtf;
};
constexpr Break kBreaks[] = {{"LF", u'\n', "\\u10?"},
                             {"CR", u'\r', "\\u13?"},
                             {"U+2029", u'\u2029', "\\u8233?"},
                             {"U+FDD0", u'\ufdd0', "\\u-560?"},
                             {"U+FDD1", u'\ufdd1', "\\u-559?"}};

// "x", then this many times "x" and the break: as many paragraphs and one.
constexpr int kBreaksInText = 200000;

QString TextOf(const Break& b) {
  return u'x' + (QStringLiteral("x") + QChar(b.unit)).repeated(kBreaksInText);
}

std::string RtfOf(const Break& b) {
  std::string rtf = "{\\rtf1\\ansi x";
  for (int i = 0; i < kBreaksInText; ++i) rtf += std::string("x") + b.rtf;
  return rtf + "}";
}

// Every UTF-16 unit between two letters, put into a document as the
// editor puts text in: the gate says it is a break exactly where Qt makes a
// paragraph of it, and the estimate of a text of it counts that paragraph.
TEST_F(EditorBreaks, TheGateIsWhereQtMakesAParagraph) {
  int wrong = 0;
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const QChar c(static_cast<char16_t>(unit));
    QTextDocument document;
    QTextCursor(&document).insertText(QStringLiteral("a") + c + QStringLiteral("b"));
    const bool qtBreaks = document.blockCount() == 2;
    const bool counted = platform::RoomToTakeIn(QString(c)) == platform::RoomToTakeIn(1, qtBreaks ? 2 : 1);
    if ((platform::BecomesParagraphBreak(c.unicode()) != qtBreaks || !counted) && ++wrong <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(unit) << (qtBreaks ? ": a break in Qt" : ": none in Qt")
                    << (counted ? "" : ", counted otherwise");
  }
  EXPECT_EQ(wrong, 0);
  // A line separator is shown as a line break inside its paragraph.
  EXPECT_FALSE(platform::BecomesParagraphBreak(u'\u2028'));
}

// What the text read back holds where a break or a line separator was
// typed: Qt keeps no trace of which character it was, and the text gives a
// line break there, CR LF to the converter and LF to a copy.
TEST_F(EditorBreaks, EachBreakReadsBackAsALineBreak) {
  for (const char16_t unit : {u'\n', u'\r', u'\u2029', u'\ufdd0', u'\ufdd1', u'\u2028'}) {
    platform::RichTextBox box;
    box.PasteText(QStringLiteral("a") + QChar(unit) + QStringLiteral("b"));
    box.selectAll();
    EXPECT_EQ(box.Text(), u"a\r\nb") << std::hex << static_cast<unsigned>(unit);
    EXPECT_EQ(box.SelText(), QStringLiteral("a\nb")) << std::hex << static_cast<unsigned>(unit);
  }
}

// The ways a text of many breaks comes into the editor; the file opened
// is plain text in UTF-8, or an RTF document of one paragraph whose run
// holds the breaks.
enum class Way { Paste, OpenPlain, OpenRtf };
constexpr Way kWays[] = {Way::Paste, Way::OpenPlain, Way::OpenRtf};
const char* NameOf(Way way) {
  return way == Way::Paste ? "a paste" : way == Way::OpenPlain ? "the open of a plain file" : "the open of an RTF";
}

// A box showing "short", and a text of breaks put in one way; true where
// it went in.
class BreaksPutIn {
 public:
  BreaksPutIn(Way way, const Break& b, const QString& file) : way_(way), text_(TextOf(b)), file_(file) {
    box.setPlainText(QStringLiteral("short"));
    QObject::connect(&box, &platform::RichTextBox::PasteRefused, [this] { ++refusals_; });
  }
  bool Act() {
    if (way_ == Way::Paste) box.PasteText(text_);
    else if (!box.LoadFile(file_).isEmpty()) ++refusals_;
    return refusals_ == 0;
  }
  Ending Judge() const {
    const QString now = UsersText(box);
    if (refusals_ == 1 && now == QStringLiteral("short")) return kRefused;
    // Each break reads back as a line break; a paste goes in at the caret,
    // at the start.
    QString shown = text_;
    shown.replace(text_.back(), u'\n');
    if (way_ == Way::Paste) shown += QStringLiteral("short");
    if (refusals_ == 0 && now == shown) return kDone;
    return kNeither;
  }
  platform::RichTextBox box;

 private:
  Way way_;
  QString text_, file_;
  int refusals_ = 0;
};

// The bytes of the file a way opens (pasting ways take the text itself).
std::string BytesOf(const Break& b, Way way) { return way == Way::OpenRtf ? RtfOf(b) : TextOf(b).toStdString(); }

// The units a way brings in: an RTF's paragraph ends in one more.
std::size_t UnitsOf(const Break& b, Way way) { return TextOf(b).size() + (way == Way::OpenRtf ? 1 : 0); }

// Each way asks the room of every paragraph the breaks become, before Qt
// builds any; refused, the text stays.
TEST_F(EditorBreaks, EachWayAsksForAParagraphAtEveryBreak) {
  for (const Break& b : kBreaks) {
    for (const Way way : kWays) {
      SCOPED_TRACE(std::string(b.name) + ", " + NameOf(way));
      const QString file = InFolder(QStringLiteral("breaks"));
      WriteBytes(file, BytesOf(b, way));
      BreaksPutIn tried(way, b, file);
      std::size_t asked = 0;
      tried.box.SetRoomCheck([&](std::size_t bytes) {
        asked = std::max(asked, bytes);
        return false;
      });
      EXPECT_FALSE(tried.Act());
      const std::size_t units = UnitsOf(b, way);
      EXPECT_EQ(asked, platform::RoomToTakeIn(units, kBreaksInText + 1));
      EXPECT_EQ(tried.Judge(), kRefused);
    }
  }
}

// Under a room just below what the editor asks for 200,001 paragraphs, and
// under an eighth of it (where Qt building them crashed the editor: the
// estimate counted one line), a paste or an open of them is refused in a
// shown box that paints, the text as it was.
TEST_F(EditorBreaks, ManyBreaksWithoutTheirRoomAreRefusedAndTheTextStays) {
  for (const Break& b : kBreaks) {
    for (const Way way : kWays) {
      SCOPED_TRACE(std::string(b.name) + ", " + NameOf(way));
      const QString file = InFolder(QStringLiteral("breaks"));
      WriteBytes(file, BytesOf(b, way));
      const std::size_t units = UnitsOf(b, way);
      const std::size_t needed = platform::RoomToTakeIn(units, kBreaksInText + 1);
      for (const std::size_t room : {needed - (std::size_t{1} << 20), needed / 8}) {
        BreaksPutIn tried(way, b, file);
        StatusOfChild(
            room,
            [&] {
              tried.box.resize(800, 600);
              tried.box.show();
              Settled(tried.box);
              tried.box.repaint();
            },
            [&] {
              tried.Act();
              Settled(tried.box);
              tried.box.repaint();
            },
            [&] { return tried.Judge(); },
            [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kRefused; });
      }
    }
  }
}

}  // namespace
}  // namespace quillet::testing
