// The main window's commands: the conversion, open and save-as, the editor
// and clipboard commands, the font command and the web link label.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/core/dictionary_table.h"
#include "app/core/engine/conversion.h"
#include "app/core/fitting_string_sink.h"
#include "app/core/memory_room.h"
#include "app/core/test_seams.h"
#include "app/core/text/codepage936.h"
#include "app/ui/frmain.h"
#include "app/ui/mod_parameter.h"
#include "platform/forms.h"
#include "platform/programs.h"
#include "platform/test_seams.h"
#include "tests/support/file_locks.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmain;

class Commands : public UiTest {
 protected:
  // Opens a file through the open command, as the user would.
  void OpenFile(Frmain* w, const std::string& utf8, const char* name = "in.txt") {
    WriteBytes(InFolder(name), Cp936(utf8));
    dialogs.openAnswers.push_back(InFolder(name));
    w->MenuOpen_Click();
  }
  static bool VellEnabled(Frmain* w) { return w->MenuVell->isEnabled() && w->Tbar->ButtonEnabled(8); }
  static bool SaveEnabled(Frmain* w) { return w->MenuSave->isEnabled() && w->Tbar->ButtonEnabled(4); }
};

struct WindowState {
  float option1Top, option2Top, value, maximum;
  bool barVisible, menuVell, buttonVell;
};
WindowState StateOf(Frmain* w) {
  return {platform::Top(w->Option1), platform::Top(w->Option2), w->PB1->Value(), w->PB1->Max(),
          w->PB1->isVisible(),       w->MenuVell->isEnabled(),  w->Tbar->ButtonEnabled(8)};
}

TEST_F(Commands, ConversionWindowStatesBeforeDuringAndAfter) {
  for (const bool second : {false, true}) {
    dialogs = {};
    Frmain* w = OpenMainWindow();
    OpenFile(w, "begin我们是中国人。$银行\n在前面。end");
    if (second) w->Option2->click();
    const std::u16string expected =
        Convert(LoadedTable(), U("begin我们是中国人。$银行\r\n在前面。end"),
                second ? OutputOption::PhoneticField : OutputOption::PinyinFont);
    const QString path = QDir::toNativeSeparators(InFolder("pyoutput.rtf"));

    // Step 6 lets events run: the window already looks busy there, and a
    // copy run there still sees the previous result.
    WindowState atFirstEvents{};
    QTimer::singleShot(0, w, [&] {
      atFirstEvents = StateOf(w);
      w->CmdCopy_Click();
    });
    WindowState atMessage{};
    dialogs.onMessage = [&](const ShownMessage&) { atMessage = StateOf(w); };
    w->Tbar->Button(8)->trigger();

    EXPECT_EQ(atFirstEvents.option1Top, 8000);
    EXPECT_EQ(atFirstEvents.option2Top, 8000);
    EXPECT_TRUE(atFirstEvents.barVisible);
    EXPECT_FALSE(atFirstEvents.menuVell || atFirstEvents.buttonVell);
    EXPECT_EQ(platform::ClipboardGetText(), QString());  // OutText before the conversion

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("替换结束。文件保存在") + path);
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
    EXPECT_EQ(atMessage.value, 168000);
    EXPECT_EQ(atMessage.maximum, 168000);
    EXPECT_EQ(atMessage.option1Top, 8000);
    EXPECT_TRUE(atMessage.barVisible);
    EXPECT_FALSE(atMessage.menuVell || atMessage.buttonVell);

    const WindowState rest = StateOf(w);
    EXPECT_EQ(rest.option1Top, 6650);
    EXPECT_EQ(rest.option2Top, 6650);
    EXPECT_EQ(rest.value, 0);
    EXPECT_FALSE(rest.barVisible);
    EXPECT_TRUE(rest.menuVell && rest.buttonVell);
    EXPECT_EQ(platform::Left(w->Option2), 3800);

    EXPECT_EQ(w->OutText.Text(), expected);
    EXPECT_EQ(ReadBytes(InFolder("pyoutput.rtf")), EncodeCp936(expected) + "\r\n");
    w->close();
  }
}

// The bar moves as the conversion goes, which runs while the window goes on
// painting: many values between 1 and the walk's last, in order, with the
// window busy all along; the maximum only at the message.
TEST_F(Commands, ProgressBarFollowsTheConversion) {
  Frmain* w = OpenMainWindow();
  std::string text = "begin";
  for (int i = 0; i < 60000; ++i) text += "我们是中国人，银行在前面。\n";
  OpenFile(w, text + "end");
  std::vector<float> values;
  bool busyAllAlong = true;
  QObject::connect(w->PB1, &QProgressBar::valueChanged, w, [&](int) {
    values.push_back(w->PB1->Value());
    const WindowState now = StateOf(w);
    if (now.value > 0 && (!now.barVisible || now.menuVell || now.buttonVell || now.option1Top != 8000)) {
      busyAllAlong = false;
    }
  });
  std::vector<float> atMessage;
  dialogs.onMessage = [&](const ShownMessage&) { atMessage.push_back(w->PB1->Value()); };
  w->MenuVell_Click();
  ASSERT_EQ(atMessage, std::vector<float>{168000});
  EXPECT_TRUE(busyAllAlong);
  ASSERT_GE(values.size(), 4u);
  EXPECT_EQ(values.front(), 1);
  EXPECT_EQ(values.end()[-3], 93354);  // the walk's last value, once the whole text is written
  EXPECT_EQ(values.end()[-2], 168000);
  EXPECT_EQ(values.back(), 0);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end() - 1));
  // How many depends on how often the window gets its turn beside the
  // converting threads: 50 to 90 here alone, under 30 among other tests.
  EXPECT_GE(values.size(), 10u) << "values between, each one larger";
}

TEST_F(Commands, EmptyEditorDoesNothingButBlanksConvert) {
  Frmain* w = OpenMainWindow();
  OpenFile(w, "");
  EXPECT_TRUE(VellEnabled(w));
  WriteBytes(InFolder("pyoutput.rtf"), "earlier");
  w->MenuVell_Click();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ReadBytes(InFolder("pyoutput.rtf")), "earlier");
  EXPECT_TRUE(w->OutText.empty());

  // Spaces alone are not empty: the space row removes them all.
  w->RTB->setPlainText(QStringLiteral("   "));
  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(ReadBytes(InFolder("pyoutput.rtf")), "\r\n");
}

TEST_F(Commands, OutputFolderFromSettingsIsJoinedWithOneSeparator) {
  QDir(Folder()).mkpath("out");
  ui::OutputDir = (Folder() + "/out").toStdU16String();
  Frmain* w = OpenMainWindow();
  OpenFile(w, "begin字end");
  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("替换结束。文件保存在") + Folder() + "/out/pyoutput.rtf");
  EXPECT_NE(ReadBytes(InFolder("out/pyoutput.rtf")), "<missing>");
  EXPECT_EQ(ReadBytes(InFolder("pyoutput.rtf")), "<missing>");
}

TEST_F(Commands, UnwritableOutputFolderIsReportedAndNothingIsLost) {
  ui::OutputDir = (Folder() + "/no such folder").toStdU16String();
  Frmain* w = OpenMainWindow();
  OpenFile(w, "begin中文end");
  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("输出文件未能写入：") + Folder() +
                                          "/no such folder/pyoutput.rtf\n文件或文件夹不存在。\n"
                                          "转换结果仍可复制到剪贴板或另存为文件。");
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
  const WindowState rest = StateOf(w);
  EXPECT_EQ(rest.option1Top, 6650);
  EXPECT_EQ(rest.value, 0);
  EXPECT_FALSE(rest.barVisible);
  EXPECT_TRUE(rest.menuVell && rest.buttonVell);
  EXPECT_EQ(w->OutText.Text(), Convert(LoadedTable(), U("begin中文end"), OutputOption::PinyinFont));
  EXPECT_EQ(S(w->RTB->Text()), "begin中文end");
  w->CmdCopy_Click();
  EXPECT_EQ(platform::ClipboardGetText().toStdU16String(), w->OutText.Text());
}

TEST_F(Commands, EachConversionStartsFromTheEditor) {
  Frmain* w = OpenMainWindow();
  OpenFile(w, "begin汉字end");
  w->MenuVell_Click();
  const std::u16string first = w->OutText.Text();
  const std::string firstFile = ReadBytes(InFolder("pyoutput.rtf"));
  w->MenuVell_Click();
  EXPECT_EQ(w->OutText.Text(), first);
  EXPECT_EQ(ReadBytes(InFolder("pyoutput.rtf")), firstFile);
  // A font change is for display only.
  dialogs.fontAnswers.push_back({true, QStringLiteral("Monospace"), 20});
  w->MuFont_Click();
  w->MenuVell_Click();
  EXPECT_EQ(ReadBytes(InFolder("pyoutput.rtf")), firstFile);
}

TEST_F(Commands, OpenEnablesTheFourCommandsAndCancelChangesNothing) {
  Frmain* w = OpenMainWindow();
  w->Tbar_ButtonClick(QStringLiteral("TbOpen"));  // cancelled
  EXPECT_EQ(dialogs.openFilters, (std::vector<QString>{"文本文件(*.txt)|*.txt"}));
  EXPECT_FALSE(VellEnabled(w) || SaveEnabled(w) || w->MenuVell->isEnabled() || w->MenuSave->isEnabled());
  EXPECT_TRUE(w->CDlg.FileName.isEmpty());

  // A file that cannot be read: reported with its reason, editor and
  // commands as they were.
  w->RTB->setPlainText(QStringLiteral("typed"));
  QDir(Folder()).mkpath("folder.txt");
  dialogs.openAnswers = {InFolder("missing.txt"), InFolder("folder.txt")};
  w->MenuOpen_Click();
  w->MenuOpen_Click();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, "文件未能打开：" + InFolder("missing.txt") + "\n文件或文件夹不存在。");
  EXPECT_EQ(dialogs.messages[1].text, "文件未能打开：" + InFolder("folder.txt") + "\n这是一个文件夹，不是文件。");
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
  EXPECT_EQ(S(w->RTB->Text()), "typed");
  EXPECT_FALSE(VellEnabled(w) || SaveEnabled(w));
  EXPECT_TRUE(w->CDlg.FileName.isEmpty());

  OpenFile(w, "第一行\r\n第二行");
  EXPECT_EQ(S(w->RTB->Text()), "第一行\r\n第二行");
  EXPECT_TRUE(VellEnabled(w) && SaveEnabled(w));
  EXPECT_TRUE(w->CDlg.FileName.isEmpty());

  // An RTF document is shown formatted and converted as its plain text.
  WriteBytes(InFolder("doc.txt"), "{\\rtf1\\ansicpg936 begin{\\b \\'d7\\'d6}end}");
  dialogs.openAnswers.push_back(InFolder("doc.txt"));
  w->MenuOpen_Click();
  EXPECT_EQ(S(w->RTB->Text()), "begin字end");
  w->MenuVell_Click();
  EXPECT_EQ(w->OutText.Text(), Convert(LoadedTable(), U("begin字end"), OutputOption::PinyinFont));
}

TEST_F(Commands, SaveAsWritesOutTextLineByLine) {
  struct Case {
    std::string outText;
    std::string file;
  } cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\r\nb\r\r\n"},
      {"a\n\nb", "a\r\n\r\nb\r\n"},
      {"abc", "abc\r\n"},
      {"a\rb", "a\rb\r\n"},
      {"\n", "\r\n"},
      {"汉\n字", Cp936("汉") + "\r\n" + Cp936("字") + "\r\n"},
  };
  Frmain* w = OpenMainWindow();
  for (const Case& c : cases) {
    w->OutText = ConvertedDocument(U(c.outText));
    WriteBytes(InFolder("saved.rtf"), "a much longer earlier content that must go");
    dialogs.saveAnswers.push_back(InFolder("saved.rtf"));
    w->MenuSave_Click();
    EXPECT_EQ(ReadBytes(InFolder("saved.rtf")), c.file) << c.outText;
  }
  EXPECT_EQ(dialogs.saveFilters.back(), QStringLiteral("文本文件(*.rtf)|*.rtf"));
  EXPECT_TRUE(w->CDlg.FileName.isEmpty());
  // The name is taken as given: no extension is added.
  w->OutText = ConvertedDocument(u"x");
  dialogs.saveAnswers.push_back(InFolder("noext"));
  w->Tbar_ButtonClick(QStringLiteral("TbSave"));
  EXPECT_EQ(ReadBytes(InFolder("noext")), "x\r\n");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Commands, SaveAsFailureAndCancelLoseNothing) {
  Frmain* w = OpenMainWindow();
  OpenFile(w, "begin字end");
  w->MenuVell_Click();
  dialogs = {};
  const std::u16string result = w->OutText.Text();
  dialogs.saveAnswers.push_back(InFolder("no such folder/out.rtf"));
  w->MenuSave_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "文件未能保存：" + InFolder("no such folder/out.rtf") + "\n文件或文件夹不存在。");
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
  EXPECT_EQ(w->OutText.Text(), result);
  EXPECT_EQ(S(w->RTB->Text()), "begin字end");
  EXPECT_TRUE(SaveEnabled(w));
  w->MenuSave_Click();  // cancelled
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(QDir(Folder()).entryList(QStringList{"*.rtf"}), QStringList{"pyoutput.rtf"});
}

// What `step` leaves, as `report` says it, when run in a child process into
// whose system call `call` strace injects a disk error.
std::string InChildFailing(const char* call, const std::function<void()>& step,
                           const std::function<std::string()>& report) {
  int out[2], traced[2];
  if (::pipe(out) != 0 || ::pipe(traced) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    ::close(traced[1]);
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    char go = 0;
    if (::read(traced[0], &go, 1) != 1) ::_exit(1);
    step();
    const std::string said = report();
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  ::close(traced[0]);
  const std::string inject = std::string("inject=") + call + ":error=EIO";
  const std::string pid = std::to_string(child);
  const char* argv[] = {"strace", "-f", "-q", "-o", "/dev/null", "-e", inject.c_str(), "-p", pid.c_str(), nullptr};
  pid_t tracer = -1;
  ::posix_spawnp(&tracer, "strace", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  // The child goes on once strace holds it.
  const std::string status = "/proc/" + pid + "/status";
  for (int i = 0; i < 1000; ++i) {
    std::ifstream file(status);
    std::string line;
    while (std::getline(file, line) && !line.starts_with("TracerPid:")) {}
    if (line.starts_with("TracerPid:") && std::stoi(line.substr(10)) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  (void)!::write(traced[1], "x", 1);
  ::close(traced[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  if (tracer > 0) ::waitpid(tracer, nullptr, 0);
  return said;
}

// Save-as whose file took the earlier one's place, but whose removal of the
// earlier file or sync of the folder failed: the file is saved, and the box
// says so and what was left, with the warning icon, in the replace
// command's words.
TEST_F(Commands, SaveAsThatPlacedItsFileSaysItWasSavedAndWhatWasLeft) {
  if (std::system("strace -f -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  Frmain* w = OpenMainWindow();
  w->hide();  // painting uses threads of Qt's own, which a child does not have
  w->OutText = ConvertedDocument(std::string("{\\rtf1 saved}"));
  const QString saved = InFolder("saved.rtf");
  const struct {
    const char* call;
    QString left;
  } cases[] = {
      {"unlinkat", "先前的文件未能删除，仍在 " + Folder() + "/.saved.rtf."},
      {"fsync", QStringLiteral("文件夹未能同步到磁盘，断电后新文档可能丢失（读写磁盘时出错）。")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    WriteBytes(saved, "earlier");
    const std::string said = InChildFailing(
        c.call,
        [&] {
          dialogs = {};
          dialogs.saveAnswers.push_back(saved);
          w->MenuSave_Click();
        },
        [&] {
          std::string all;
          for (const ShownMessage& m : dialogs.messages)
            all += m.text.toStdString() + (m.icon == platform::MsgIcon::Exclamation ? "|warning" : "|other");
          return all;
        });
    const QString start = "文件保存在" + saved + "\n新文档已在 " + saved + "，但" + c.left;
    EXPECT_TRUE(QString::fromStdString(said).startsWith(start)) << said;
    EXPECT_TRUE(said.ends_with("。|warning")) << said;
    EXPECT_EQ(ReadBytes(saved), "{\\rtf1 saved}\r\n");
    // The earlier file, where the message says, when its removal failed.
    const QStringList left = QDir(Folder()).entryList({".saved.rtf.*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), c.call == std::string("unlinkat") ? 1 : 0);
    for (const QString& name : left) {
      EXPECT_TRUE(said.find(InFolder(name).toStdString() + "（读写磁盘时出错）。") != std::string::npos) << said;
      EXPECT_EQ(ReadBytes(InFolder(name)), "earlier");
      QFile::remove(InFolder(name));
    }
  }
}

TEST_F(Commands, MouseUpSetsActiveBoxAndRightButtonPopsUpTheMenu) {
  Frmain* w = OpenMainWindow();
  w->RTB_MouseUp(1, 0, 0, 0);
  EXPECT_EQ(w->ActiveBox, QStringLiteral("top"));
  EXPECT_FALSE(w->MenuPopout->isVisible());
  w->RTB_MouseUp(4, 0, 0, 0);
  EXPECT_FALSE(w->MenuPopout->isVisible());
  w->RTB_MouseUp(2, 0, 0, 0);
  EXPECT_TRUE(w->MenuPopout->isVisible());
  QStringList items;
  for (QAction* a : w->MenuPopout->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(items, (QStringList{"全选", "-", "复制", "剪切", "-", "粘贴"}));
  w->MenuPopout->hide();
}

TEST_F(Commands, EditCommandsWaitForTheFirstMouseUp) {
  Frmain* w = OpenMainWindow();
  w->RTB->setPlainText(QStringLiteral("abcdef"));
  w->RTB->SetSelStart(1);
  w->RTB->SetSelLength(2);
  platform::ClipboardSetText(QStringLiteral("old"));
  w->MenuCopy_Click();
  EXPECT_EQ(platform::ClipboardGetText(), QString());
  platform::ClipboardSetText(QStringLiteral("old"));
  w->MenuCut_Click();
  EXPECT_EQ(platform::ClipboardGetText(), QString());
  w->MenuPaste_Click();
  w->MenuSelAll_Click();
  EXPECT_EQ(S(w->RTB->Text()), "abcdef");
  EXPECT_EQ(w->RTB->SelStart(), 1);
  EXPECT_EQ(w->RTB->SelLength(), 2);

  // Through the editor's own mouse-up event.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w->RTB->viewport(), &release);
  EXPECT_EQ(w->ActiveBox, QStringLiteral("top"));
}

TEST_F(Commands, SelectCopyCutPasteInPlainText) {
  Frmain* w = OpenMainWindow();
  w->RTB_MouseUp(1, 0, 0, 0);
  w->MenuSelAll_Click();  // empty editor
  EXPECT_EQ(w->RTB->SelStart(), 0);
  EXPECT_EQ(w->RTB->SelLength(), 0);

  WriteBytes(InFolder("f.txt"), "{\\rtf1 ab{\\b CD}ef}");
  dialogs.openAnswers.push_back(InFolder("f.txt"));
  w->MenuOpen_Click();
  w->RTB->SetSelStart(1);
  w->RTB->SetSelLength(3);
  w->MenuCopy_Click();
  EXPECT_EQ(platform::ClipboardGetText(), QStringLiteral("bCD"));
  w->MenuCut_Click();
  EXPECT_EQ(platform::ClipboardGetText(), QStringLiteral("bCD"));
  EXPECT_EQ(S(w->RTB->Text()), "aef");
  // Copy and cut with nothing selected leave an empty clipboard.
  w->MenuCopy_Click();
  EXPECT_EQ(platform::ClipboardGetText(), QString());
  w->MenuCut_Click();
  EXPECT_EQ(S(w->RTB->Text()), "aef");
  // Paste replaces the selection, inserts at the caret, deletes on an empty clipboard.
  platform::ClipboardSetText(QStringLiteral("XY"));
  w->RTB->SetSelStart(1);
  w->MenuPaste_Click();
  EXPECT_EQ(S(w->RTB->Text()), "aXYef");
  EXPECT_EQ(platform::ClipboardGetText(), QStringLiteral("XY"));
  w->RTB->SetSelStart(0);
  w->RTB->SetSelLength(3);
  platform::ClipboardClear();
  w->MenuPaste_Click();
  EXPECT_EQ(S(w->RTB->Text()), "ef");
  w->MenuSelAll_Click();
  EXPECT_EQ(w->RTB->SelText(), QStringLiteral("ef"));
}

// The context menu's cut refused for want of room says so and leaves the
// clipboard as it was; done, the clipboard holds the cut text (nothing, where
// nothing was selected), as it did when the cut was not checked.
TEST_F(Commands, MenuCutRefusedKeepsTheClipboard) {
  constexpr std::uint64_t kLittle = std::uint64_t{1} << 20, kMuch = std::uint64_t{1} << 30;
  const struct Case {
    const char* name;
    std::uint64_t room;
    int selected;
    const char *clipboard, *text, *said;
  } cases[] = {
      {"refused", kLittle, 2, "old", "abcdef", "内存不足。"},
      {"refused, nothing selected", kLittle, 0, "old", "abcdef", "内存不足。"},
      {"done", kMuch, 2, "bc", "adef", ""},
      {"done, nothing selected", kMuch, 0, "", "abcdef", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_seams::memoryRoom = {};
    Frmain* w = OpenMainWindow();
    w->RTB->setPlainText(QStringLiteral("abcdef"));
    w->RTB->SetSelStart(1);
    w->RTB->SetSelLength(c.selected);
    w->RTB_MouseUp(1, 0, 0, 0);
    platform::ClipboardSetText(QStringLiteral("old"));
    dialogs = {};
    test_seams::memoryRoom = [&c]() -> std::optional<std::uint64_t> { return c.room; };
    w->MenuCut_Click();
    test_seams::memoryRoom = {};
    std::string said;
    for (const ShownMessage& m : dialogs.messages) said += m.text.toStdString();
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(platform::ClipboardGetText(), QString::fromUtf8(c.clipboard));
    EXPECT_EQ(S(w->RTB->Text()), c.text);
    w->close();
  }
}

TEST_F(Commands, CopyButtonPutsOutTextOnTheClipboard) {
  Frmain* w = OpenMainWindow();
  platform::ClipboardSetText(QStringLiteral("old"));
  w->CmdCopy->click();
  EXPECT_EQ(platform::ClipboardGetText(), QString());
  OpenFile(w, "begin字end");
  w->MenuVell_Click();
  w->CmdCopy_Click();
  EXPECT_EQ(platform::ClipboardGetText().toStdU16String(), w->OutText.Text());
  EXPECT_TRUE(platform::ClipboardGetText().startsWith(QStringLiteral("{\\rtf1")));
  // The document's bytes themselves, offered as text.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data("text/plain").toStdString(), EncodeCp936(w->OutText.Text()));
  // A document that is not ASCII (none that the conversion writes) is
  // decoded from code page 936.
  w->OutText = ConvertedDocument(U("汉字\n"));
  w->CmdCopy_Click();
  EXPECT_EQ(platform::ClipboardGetText(), QStringLiteral("汉字\n"));
  EXPECT_EQ(dialogs.messages.size(), 1u);  // the conversion's
}

// A document that the room for memory cannot hold three times over is not
// copied: the message says so and points to save-as; the clipboard is
// cleared as always, and the result stays.
TEST_F(Commands, CopyThatMemoryCannotHoldIsRefused) {
  Frmain* w = OpenMainWindow();
  const std::uint64_t available = std::uint64_t{1} << 30;
  test_seams::memoryRoom = [=] { return std::optional<std::uint64_t>(available); };
  const std::uint64_t size = available / 3 + 1;  // a sparse file: nothing of it is read
  const int fd = ::open(QFile::encodeName(InFolder("huge.rtf")).constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  w->OutText = ConvertedDocument::InFile(fd, size, 0);
  platform::ClipboardSetText(QStringLiteral("old"));
  w->CmdCopy_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const QString text = dialogs.messages[0].text;
  const auto megabytes = [](std::uint64_t bytes) { return (bytes + (1 << 20) - 1) >> 20; };
  EXPECT_EQ(text, QStringLiteral("转换结果有 %1 MB，复制到剪贴板再粘贴需要约 %2 MB 内存，本机现在可用的只有 1024 MB，"
                                 "所以没有复制。\n“另存为...”可以把同一份文档写入文件。")
                      .arg(megabytes(size))
                      .arg(megabytes(3 * size + (256 << 20))));
  EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(platform::ClipboardGetText(), QString());
  EXPECT_EQ(w->OutText.size(), size);
}

// When pyoutput.rtf cannot be written, the document is built in memory only
// while there is room for it: a document that does not fit is not kept, and
// the message says what to do instead; without a figure for the room
// nothing is refused.
TEST_F(Commands, DocumentKeptInMemoryOnlyWhereItFits) {
  ui::OutputDir = (Folder() + "/no such folder").toStdU16String();
  Frmain* w = OpenMainWindow();
  std::string text = "begin";
  for (int i = 0; i < 30000; ++i) text += "中";  // a second-option document of 20 MB
  OpenFile(w, text + "end");
  w->Option2->click();
  w->OutText = ConvertedDocument(std::string("earlier"));
  // Room for one block and what is left beside it; each block taken takes
  // its room.
  std::uint64_t available = FittingStringSink::kRoomLeft + FittingStringSink::kBlockSize + 1;
  test_seams::memoryRoom = [&] {
    const std::uint64_t now = available;
    available -= std::min<std::uint64_t>(available, FittingStringSink::kBlockSize);
    return std::optional<std::uint64_t>(now);
  };
  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("输出文件未能写入：") + Folder() +
                "/no such folder/pyoutput.rtf\n文件或文件夹不存在。\n"
                "转换结果超过 16 MB，本机内存放不下，所以没有保留。\n"
                "可以腾出磁盘空间，或在 data/sysset.dat 的第 2 行指定另一个输出文件夹，再替换一次；也可以缩短文本。");
  EXPECT_EQ(w->OutText.Text(), u"earlier");
  EXPECT_TRUE(w->MenuVell->isEnabled());

  // No room for the first block: no size to tell.
  test_seams::memoryRoom = [] { return std::optional<std::uint64_t>(FittingStringSink::kRoomLeft); };
  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_TRUE(dialogs.messages[1].text.contains(QStringLiteral("\n转换结果本机内存放不下，所以没有保留。\n")))
      << dialogs.messages[1].text.toStdString();

  test_seams::memoryRoom = [] { return std::optional<std::uint64_t>(); };
  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 3u);
  EXPECT_TRUE(dialogs.messages[2].text.endsWith(QStringLiteral("转换结果仍可复制到剪贴板或另存为文件。")));
  EXPECT_GT(w->OutText.size(), FittingStringSink::kBlockSize);
  EXPECT_EQ(w->OutText.Text(), Convert(LoadedTable(), U(text + "end"), OutputOption::PhoneticField));
}

// pyoutput.rtf as a FIFO: without a reader it is not waited on, and the
// document is kept in memory instead; with one, the document goes into it,
// the box says so, and copy and save-as say why they have nothing.
TEST_F(Commands, FifoAsTheOutputFile) {
  const QByteArray fifo = QFile::encodeName(InFolder("pyoutput.rtf"));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  const QString path = InFolder("pyoutput.rtf");
  Frmain* w = OpenMainWindow();
  OpenFile(w, "begin字end");
  const std::u16string expected = Convert(LoadedTable(), u"begin字end", OutputOption::PinyinFont);

  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("输出文件未能写入：") + path +
                                          "\n这是一个命名管道，现在没有程序读取它，所以没有写入。\n"
                                          "转换结果仍可复制到剪贴板或另存为文件。");
  EXPECT_EQ(w->OutText.Text(), expected);

  // A reader: the document (far under a pipe's buffer) waits in the FIFO.
  const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  w->MenuVell_Click();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].text,
            QStringLiteral("替换结束。文档已写入") + path + QStringLiteral("（命名管道或设备），程序没有另外保留一份。"));
  EXPECT_EQ(dialogs.messages[1].icon, platform::MsgIcon::Information);
  std::string read(1 << 16, '\0');
  const ssize_t n = ::read(reader, read.data(), read.size());
  ::close(reader);
  EXPECT_EQ(read.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), EncodeCp936(expected) + "\r\n");
  EXPECT_TRUE(w->OutText.notKept());

  platform::ClipboardSetText(QStringLiteral("old"));
  w->CmdCopy_Click();
  w->MenuSave_Click();
  ASSERT_EQ(dialogs.messages.size(), 4u);
  for (const auto& [message, use] : {std::pair{dialogs.messages[2], "复制"}, {dialogs.messages[3], "另存为"}}) {
    EXPECT_EQ(message.text, QStringLiteral("转换结果已直接写入 %1（命名管道或设备），程序没有另外保留一份，所以没有可以%2的内容。\n"
                                           "要%2，请先把它换成普通文件，再替换一次。")
                                .arg(path, QString::fromUtf8(use)));
    EXPECT_EQ(message.icon, platform::MsgIcon::Exclamation);
  }
  EXPECT_EQ(platform::ClipboardGetText(), QString());
  EXPECT_TRUE(dialogs.saveFilters.empty());  // no file name was asked for

  // Save-as into a FIFO without a reader does not wait either.
  w->OutText = ConvertedDocument(std::string("x"));
  dialogs.saveAnswers.push_back(path);
  w->MenuSave_Click();
  ASSERT_EQ(dialogs.messages.size(), 5u);
  EXPECT_EQ(dialogs.messages[4].text,
            "文件未能保存：" + path + "\n这是一个命名管道，现在没有程序读取它，所以没有写入。");
}

// pyoutput.rtf rewritten by another program after the conversion: copy and
// save-as say so instead of handing on its bytes or blaming the disk, also
// when the size is the same and the modification time was put back. A
// rename or chmod leaves the bytes as they were: the result is still used.
TEST_F(Commands, ResultChangedByAnotherProgramIsNotUsed) {
  enum class Change { Shorter, Longer, SameSizeLater, SameSizeTimePutBack, ModeOnly };
  for (const Change change :
       {Change::Shorter, Change::Longer, Change::SameSizeLater, Change::SameSizeTimePutBack, Change::ModeOnly}) {
    dialogs = {};
    Frmain* w = OpenMainWindow();
    OpenFile(w, "begin字end");
    w->MenuVell_Click();
    const std::u16string result = w->OutText.Text();
    const std::string file = ReadBytes(InFolder("pyoutput.rtf"));
    const QByteArray name = QFile::encodeName(InFolder("pyoutput.rtf"));
    if (change == Change::ModeOnly) {
      ASSERT_EQ(::chmod(name.constData(), 0600), 0);
    } else {
      // In place, as an editor that does not replace files writes.
      std::string other = change == Change::Shorter  ? "{\\rtf1 other}"
                          : change == Change::Longer ? file + file
                                                     : std::string(file.size(), 'x');
      if (change == Change::SameSizeTimePutBack) other = "{x" + file.substr(2);  // one byte other
      struct stat before {};
      ASSERT_EQ(::stat(name.constData(), &before), 0);
      const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
      if (change == Change::SameSizeLater) {
        const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};  // a write seconds on
        ASSERT_EQ(::futimens(fd, later), 0);
      }
      if (change == Change::SameSizeTimePutBack) {
        const timespec back[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(fd, back), 0);
      }
      ::close(fd);
    }
    platform::ClipboardSetText(QStringLiteral("old"));
    w->CmdCopy_Click();
    dialogs.saveAnswers.push_back(InFolder("saved.rtf"));
    w->MenuSave_Click();
    if (change == Change::ModeOnly) {
      EXPECT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(platform::ClipboardGetText().toStdU16String(), result);
      EXPECT_NE(ReadBytes(InFolder("saved.rtf")), "<missing>");
    } else {
      const QString changed = QStringLiteral("转换结果文件 ") + InFolder("pyoutput.rtf") +
                              QStringLiteral(" 已被其他程序改动，请再替换一次。");
      ASSERT_EQ(dialogs.messages.size(), 3u) << static_cast<int>(change);
      EXPECT_EQ(dialogs.messages[1].text, changed);
      EXPECT_EQ(dialogs.messages[2].text, changed);
      EXPECT_EQ(platform::ClipboardGetText(), QString());
      EXPECT_EQ(ReadBytes(InFolder("saved.rtf")), "<missing>");
      // The document still holds the size it was written with; reading it
      // says the same.
      EXPECT_EQ(w->OutText.Read([](std::string_view) {}).kind, FileError::Kind::kResultChanged);
    }
    QFile::remove(InFolder("saved.rtf"));
    w->close();
  }
}

// pyoutput.rtf and a save-as file are the user's to open and edit while the
// window keeps the result: another program (a word processor opening the
// document for editing) may lock them, for writing and for reading, while
// the message box of the replace command is open and after it, whether the
// file was new or replaced an earlier one.
TEST_F(Commands, WrittenFilesAreNotLockedWhileTheResultIsKept) {
  Frmain* w = OpenMainWindow();
  OpenFile(w, "begin字end");
  const QString output = InFolder("pyoutput.rtf"), saved = InFolder("saved.rtf");
  auto refusal = [](const QString& path) { return LockRefusal(QFile::encodeName(path).toStdString()); };
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "replacing the files" : "new files");
    std::string whileShown = "no message";
    dialogs.onMessage = [&](const ShownMessage&) { whileShown = refusal(output); };
    w->MenuVell_Click();
    dialogs.onMessage = nullptr;
    EXPECT_EQ(whileShown, "");
    EXPECT_EQ(refusal(output), "");
    dialogs.saveAnswers.push_back(saved);
    w->MenuSave_Click();
    EXPECT_EQ(refusal(saved), "");
    EXPECT_EQ(refusal(output), "");
    EXPECT_EQ(w->OutText.Text(), Convert(LoadedTable(), U("begin字end"), OutputOption::PinyinFont));
  }
}

TEST_F(Commands, FontDialogConfirmedAndCancelled) {
  Frmain* w = OpenMainWindow();
  const QString startName = w->RTB->FontName();
  const float startSize = w->RTB->FontSize();
  w->MuFont_Click();  // cancelled before any choice: the starting font stays
  EXPECT_EQ(w->RTB->FontName(), startName);
  EXPECT_EQ(w->RTB->FontSize(), startSize);
  dialogs.fontAnswers.push_back({true, QStringLiteral("Noto Sans CJK SC"), 18.5f});
  w->Tbar_ButtonClick(QStringLiteral("TbFont"));
  EXPECT_EQ(w->RTB->FontName(), QStringLiteral("Noto Sans CJK SC"));
  EXPECT_EQ(w->RTB->FontSize(), 18.5f);
  w->RTB->ShowInFont(QStringLiteral("Monospace"), 0);
  w->MuFont_Click();  // cancelled: the last confirmed choice is applied again
  EXPECT_EQ(w->RTB->FontName(), QStringLiteral("Noto Sans CJK SC"));
  EXPECT_EQ(w->RTB->FontSize(), 18.5f);
  EXPECT_EQ(dialogs.fontFlags, (std::vector<int>{3, 3, 3}));
}

class WebLink : public Commands {
 protected:
  // An opener that records its arguments and the shortcut it was given.
  QString RecordingOpener(const QString& folder) {
    const QString script = folder + "/opener.sh";
    WriteBytes(script,
               "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (folder + "/args").toStdString() + "\"\ncat \"$1\" > \"" +
                   (folder + "/seen").toStdString() + "\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
  }
  static bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  void TearDown() override {
    platform::test_seams::webOpener = {};
    Commands::TearDown();
  }
};

TEST_F(WebLink, WritesTheShortcutStartsTheOpenerAndRemovesIt) {
  const QString folder = Folder() + "/program folder with blanks";
  QDir().mkpath(folder);
  platform::test_seams::programFolder = folder;
  platform::test_seams::webOpener = RecordingOpener(Folder());
  Frmain* w = OpenMainWindow();
  WriteBytes(folder + "/temp.url", "left over from an earlier run, longer than the new one");
  w->Lblsb_Click();
  const QString shortcut = folder + "/temp.url";
  // The click returns before the opener is done; the file is there for it.
  EXPECT_EQ(ReadBytes(shortcut), "[InternetShortcut]\r\nURL=https://quillet.example/\r\n");
  ASSERT_TRUE(WaitFor([&] { return !QFile::exists(shortcut); }));
  EXPECT_EQ(ReadBytes(Folder() + "/args"), shortcut.toStdString() + "|");
  EXPECT_EQ(ReadBytes(Folder() + "/seen"), "[InternetShortcut]\r\nURL=https://quillet.example/\r\n");
  // A second click does it all again.
  QFile::remove(Folder() + "/seen");
  w->Lblsb_Click();
  ASSERT_TRUE(WaitFor([&] { return !QFile::exists(shortcut); }));
  EXPECT_EQ(ReadBytes(Folder() + "/seen"), "[InternetShortcut]\r\nURL=https://quillet.example/\r\n");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WebLink, OpenerThatCannotStartStillRemovesTheShortcut) {
  platform::test_seams::webOpener = Folder() + "/no-such-opener";
  Frmain* w = OpenMainWindow();
  w->Lblsb_Click();
  EXPECT_TRUE(WaitFor([&] { return !QFile::exists(InFolder("temp.url")); }));
  ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.empty(); }));
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("无法打开网页：https://quillet.example/\n打开网页的辅助程序未能完成。"));
  EXPECT_TRUE(w->isVisible());
}

// The opener beside the program: its exit status tells whether xdg-open started.
TEST_F(WebLink, BrowserThatCannotStartIsReported) {
  const QString opener = QStringLiteral(QUILLET_BINARY_DIR "/quillet-open-url");
  const QString bin = Folder() + "/bin";
  QDir().mkpath(bin);
  WriteBytes(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (Folder() + "/opened").toStdString() + "\"\n");
  QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  WriteBytes(InFolder("shortcut.url"), "[InternetShortcut]\r\nURL=https://quillet.example/\r\n");
  const QByteArray path = qgetenv("PATH");
  struct Case {
    QString path;
    int exitStatus;
  } cases[] = {{bin + ":" + QString::fromLocal8Bit(path), 0}, {Folder() + "/nowhere", platform::kBrowserNotStarted}};
  for (const Case& c : cases) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", c.path);
    process.setProcessEnvironment(environment);
    process.start(opener, {InFolder("shortcut.url")});
    ASSERT_TRUE(process.waitForFinished(10000)) << c.path.toStdString();
    EXPECT_EQ(process.exitCode(), c.exitStatus) << c.path.toStdString();
  }
  EXPECT_TRUE(WaitFor([&] { return QFile::exists(Folder() + "/opened"); }));
  EXPECT_EQ(ReadBytes(Folder() + "/opened"), "https://quillet.example/");

  // The link label with that opener and xdg-open nowhere to be found.
  platform::test_seams::webOpener = opener;
  Frmain* w = OpenMainWindow();
  qputenv("PATH", (Folder() + "/nowhere").toLocal8Bit());
  w->Lblsb_Click();  // starts the opener before it returns
  qputenv("PATH", path);
  ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.empty(); }));
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("无法打开网页：https://quillet.example/\n未能启动系统的网页打开程序 xdg-open。"));
  EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
  EXPECT_FALSE(QFile::exists(InFolder("temp.url")));
}

TEST_F(WebLink, PlantedLinkIsNotFollowed) {
  platform::test_seams::webOpener = RecordingOpener(Folder());
  WriteBytes(InFolder("victim"), "precious");
  ASSERT_TRUE(QFile::link(InFolder("victim"), InFolder("temp.url")));
  Frmain* w = OpenMainWindow();
  w->Lblsb_Click();
  EXPECT_EQ(ReadBytes(InFolder("victim")), "precious");
  ASSERT_TRUE(WaitFor([&] { return !QFileInfo::exists(InFolder("temp.url")) && !QFileInfo(InFolder("temp.url")).isSymLink(); }));
  EXPECT_EQ(ReadBytes(Folder() + "/seen"), "[InternetShortcut]\r\nURL=https://quillet.example/\r\n");
}

TEST_F(WebLink, UnwritableFolderStartsNothing) {
  platform::test_seams::programFolder = Folder() + "/missing";
  platform::test_seams::webOpener = RecordingOpener(Folder());
  Frmain* w = OpenMainWindow();
  w->Lblsb_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "无法打开网页：" + Folder() + "/missing/temp.url\n文件或文件夹不存在。");
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(ReadBytes(Folder() + "/args"), "<missing>");
}

}  // namespace
}  // namespace quillet::testing
