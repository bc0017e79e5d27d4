// The main window as built: controls, menus, toolbar, start state, the
// toolbar dispatch, exit, help and about.
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <atomic>
#include <xcb/xcb.h>
#include <chrono>
#include <thread>

#include "app/core/engine/progress_values.h"
#include "app/core/files/write_back.h"
#include "app/core/memory_room.h"
#include "app/core/test_seams.h"
#include "app/ui/frmabout.h"
#include "app/ui/frmain.h"
#include "app/ui/frmhelp.h"
#include "platform/forms.h"
#include "tests/support/other_users.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmain;

class MainWindow : public UiTest {};

TEST_F(MainWindow, ControlsStandWhereTheyBelong) {
  Frmain* w = OpenMainWindow();
  struct Case {
    const char* name;
    QWidget* control;
    float left, top, width, height;
  } cases[] = {
      {"Tbar", w->Tbar, 0, 0, 10470, 480},          {"CmdCopy", w->CmdCopy, 6500, 50, 2175, 375},
      {"RTB", w->RTB, 45, 495, 8340, 6090},          {"Pic1", w->Pic1, 8415, 495, 1995, 6090},
      {"Gif1", w->Gif1, 0, 0, 1815, 5955},           {"PB1", w->PB1, 45, 6615, 6945, 285},
      {"Option1", w->Option1, 300, 6650, 2775, 255}, {"Option2", w->Option2, 3800, 6650, 3135, 255},
      {"Lblsb", w->Lblsb, 7020, 6615, 3405, 285},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Left(c.control), c.left) << c.name;
    EXPECT_EQ(platform::Top(c.control), c.top) << c.name;
    EXPECT_EQ(platform::Width(c.control), c.width) << c.name;
    EXPECT_EQ(platform::Height(c.control), c.height) << c.name;
  }
  EXPECT_EQ(w->centralWidget()->size(), QSize(698, 462));  // 10470 x 6930 twips
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(w->CmdCopy->text(), QStringLiteral("复制到剪贴板"));
  EXPECT_EQ(w->Option1->text(), QStringLiteral("输出-〉TesselWORD文档"));
  EXPECT_EQ(w->Option2->text(), QStringLiteral("输出-〉WORD单字注音文档"));
  EXPECT_EQ(w->Lblsb->text(), QStringLiteral("  https://quillet.example/"));
  EXPECT_EQ(w->Lblsb->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(w->Lblsb->cursor().hotSpot(), QPoint(12, 1));
  EXPECT_FALSE(w->windowTitle().isEmpty());
}

TEST_F(MainWindow, MenuTreeWithCaptionsShortcutsAndNumbers) {
  Frmain* w = OpenMainWindow();
  struct Case {
    int number;
    const char* caption;
    const char* shortcut;
  } cases[] = {
      {1, "文件(&F)", ""}, {11, "打开文件...", "Ctrl+O"}, {12, "另存为...", "Ctrl+S"}, {13, "", ""},
      {16, "退出", "Ctrl+E"}, {2, "字体(&F)", ""}, {3, "替换(&T)", ""}, {4, "帮助(&H)", ""},
      {31, "帮助", "F1"}, {33, "", ""}, {34, "关于", ""},
  };
  for (const Case& c : cases) {
    QAction* item = w->MenuItem(c.number);
    ASSERT_NE(item, nullptr) << c.number;
    EXPECT_EQ(item->text(), QString::fromUtf8(c.caption)) << c.number;
    EXPECT_EQ(item->shortcut().toString(), QString::fromUtf8(c.shortcut)) << c.number;
    EXPECT_EQ(item->isSeparator(), c.number == 13 || c.number == 33) << c.number;
  }
  QStringList bar;
  for (QAction* a : w->menuBar()->actions())
    if (a->isVisible()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"文件(&F)", "字体(&F)", "替换(&T)", "帮助(&H)"}));
  EXPECT_EQ(w->MenuItem(3), w->MenuVell);
  EXPECT_EQ(w->MenuItem(12), w->MenuSave);
}

TEST_F(MainWindow, ToolbarButtonsByPosition) {
  Frmain* w = OpenMainWindow();
  struct Case {
    int position;
    const char* key;
    const char* tooltip;
  } cases[] = {
      {1, "TbExit", "退出系统"}, {2, nullptr, ""},         {3, "TbOpen", "打开文件"}, {4, "TbSave", "保存文件"},
      {5, nullptr, ""},          {6, "TbFont", ""},        {7, nullptr, ""},          {8, "TbVell", "开始替换"},
      {9, nullptr, ""},          {10, "TbAbout", "关于"}, {11, "TbHelp", "帮助"},    {12, nullptr, ""},
  };
  ASSERT_EQ(w->Tbar->Count(), 12);
  for (const Case& c : cases) {
    EXPECT_EQ(w->Tbar->IsSeparator(c.position), c.key == nullptr) << c.position;
    if (!c.key) continue;
    EXPECT_EQ(w->Tbar->Key(c.position), QString::fromUtf8(c.key));
    EXPECT_EQ(w->Tbar->Button(c.position)->toolTip(), QString::fromUtf8(c.tooltip)) << c.position;
    EXPECT_FALSE(w->Tbar->Button(c.position)->icon().isNull()) << c.position;
    auto* button = qobject_cast<QToolButton*>(w->Tbar->widgetForAction(w->Tbar->Button(c.position)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(27, 26));
  }
  // The mask colour is not drawn.
  const QImage exitImage = w->Tbar->Button(1)->icon().pixmap(20, 20).toImage();
  EXPECT_EQ(qAlpha(exitImage.pixel(0, 0)), 0);
}

TEST_F(MainWindow, StartState) {
  Frmain* w = OpenMainWindow();
  EXPECT_FALSE(w->MenuVell->isEnabled());
  EXPECT_FALSE(w->MenuSave->isEnabled());
  EXPECT_FALSE(w->Tbar->ButtonEnabled(4));
  EXPECT_FALSE(w->Tbar->ButtonEnabled(8));
  for (int position : {1, 3, 6, 10, 11}) EXPECT_TRUE(w->Tbar->ButtonEnabled(position)) << position;
  for (QAction* a : {w->MenuOpen, w->MenuExit, w->MuFont, w->Menuhlp, w->MenuAbout}) EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(w->Option1->isChecked());
  EXPECT_FALSE(w->Option2->isChecked());
  EXPECT_FALSE(w->PB1->isVisible());
  EXPECT_EQ(w->PB1->Min(), 0);
  EXPECT_TRUE(w->Gif1->Playing());
  EXPECT_TRUE(w->RTB->Text().empty());
  EXPECT_TRUE(w->OutText.empty());
  EXPECT_TRUE(w->ActiveBox.isEmpty());
  // Ctrl+S and a click on the greyed replace command do nothing.
  w->MenuSave->trigger();
  w->MenuVell->trigger();
  EXPECT_TRUE(dialogs.saveFilters.empty());
  EXPECT_TRUE(dialogs.messages.empty());
  // The two options exclude each other.
  w->Option2->click();
  EXPECT_FALSE(w->Option1->isChecked());
  w->Option1->click();
  EXPECT_FALSE(w->Option2->isChecked());
}

TEST_F(MainWindow, MissingAnimationLeavesTheAreaEmpty) {
  QFile::remove(InFolder("face.gif"));
  Frmain* w = OpenMainWindow();
  EXPECT_FALSE(w->Gif1->Playing());
  EXPECT_TRUE(w->isVisible());
}

// What each key ran, read from what the commands leave behind.
TEST_F(MainWindow, ToolbarDispatchesByExactKey) {
  struct Case {
    const char* key;
    const char* ran;  // "open", "save", "font", "vell", "about", "help", "exit" or "" for nothing
  } cases[] = {
      {"TbExit", "exit"},   {"TbOpen", "open"}, {"TbSave", "save"},  {"TbFont", "font"}, {"TbVell", "vell"},
      {"TbAbout", "about"}, {"TbHelp", "help"}, {"tbopen", ""},      {"TBEXIT", ""},     {"Tbvell", ""},
      {"", ""},             {"TbCopy", ""},     {"TbOpen ", ""},
  };
  for (const Case& c : cases) {
    dialogs = {};
    QPointer<Frmain> w = OpenMainWindow();
    w->RTB->setPlainText(QStringLiteral("begin中文end"));
    w->Tbar_ButtonClick(QString::fromUtf8(c.key));
    Settle();
    std::string ran;
    if (!dialogs.openFilters.empty()) ran += "open";
    if (!dialogs.saveFilters.empty()) ran += "save";
    if (!dialogs.fontFlags.empty()) ran += "font";
    if (!dialogs.messages.empty()) ran += "vell";
    if (!dialogs.modalTitles.empty()) ran += "about";
    if (ui::HelpWindow()) ran += "help";
    if (w.isNull()) ran += "exit";
    EXPECT_EQ(ran, c.ran) << "key \"" << c.key << "\"";
    if (ui::HelpWindow()) delete ui::HelpWindow();
    delete w.data();
  }
}

TEST_F(MainWindow, OpeningAFifoIsRefusedWithoutWaitingForAWriter) {
  // Nothing ever writes to it: opening it for reading the usual way would
  // wait here for ever.
  Frmain* w = OpenMainWindow();
  w->RTB->setPlainText(QStringLiteral("typed"));
  const QString fifo = InFolder("pipe.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  dialogs.openAnswers.push_back(fifo);
  w->MenuOpen_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "文件未能打开：" + fifo + "\n这不是普通文件，不能打开。");
  EXPECT_EQ(S(w->RTB->Text()), "typed");
  EXPECT_FALSE(w->MenuVell->isEnabled());
}

// Opening a text goes through the gate every input goes through: as root,
// a text that another user's link in a shared sticky folder leads to (here
// a file only root may read) is not opened; the message says why, and the
// editor keeps what it held. In a mount namespace of the test's own, the
// link made by a child process that has become nobody.
TEST_F(MainWindow, OpeningThroughAnotherUsersLinkInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's link, and mounts of the test's own, need root";
  const QString mounted = InFolder("mounted");
  ASSERT_TRUE(QDir().mkpath(mounted));
  ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0711), 0);  // for nobody to reach it
  const PrivateMounts mounts(mounted.toStdString());
  ASSERT_EQ(mounts.Failure(), "");
  const QString shared = mounted + "/shared", secret = mounted + "/root-only/secret.txt", link = shared + "/in.txt";
  ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 01777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  ASSERT_EQ(::mkdir(QFile::encodeName(mounted + "/root-only").constData(), 0700), 0);
  WriteBytes(secret, "secret");
  ASSERT_EQ(LinkAs(kNobody, secret.toStdString(), link.toStdString()), "");
  Frmain* w = OpenMainWindow();
  w->RTB->setPlainText(QStringLiteral("typed"));
  dialogs.openAnswers.push_back(link);
  w->MenuOpen_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "文件未能打开：" + link + "\n" +
                                          "路径上有其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的"
                                          "符号链接，为安全起见，不经由它读取。");
  EXPECT_EQ(S(w->RTB->Text()), "typed");
  EXPECT_FALSE(w->MenuVell->isEnabled());
}

TEST_F(MainWindow, OpeningAFileAsksForTheRoomForMemory) {
  // With overcommit nothing fails when the file is opened; the room for
  // memory decides beforehand. 100 KB: 3.2 MB of room.
  Frmain* w = OpenMainWindow();
  WriteBytes(InFolder("text.txt"), std::string(100000, 'a'));
  test_seams::memoryRoom = []() -> std::optional<std::uint64_t> { return std::uint64_t{3} << 20; };
  dialogs.openAnswers.push_back(InFolder("text.txt"));
  w->MenuOpen_Click();
  test_seams::memoryRoom = {};
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "文件未能打开：" + InFolder("text.txt") + "\n内存不足。");
  EXPECT_TRUE(w->RTB->document()->isEmpty());
  dialogs.openAnswers.push_back(InFolder("text.txt"));
  w->MenuOpen_Click();
  EXPECT_EQ(w->RTB->Text().size(), 100000u);
}

TEST_F(MainWindow, ExitClosesWithoutAsking) {
  for (int way = 0; way < 3; ++way) {
    QPointer<Frmain> w = OpenMainWindow();
    w->RTB->setPlainText(QStringLiteral("unsaved"));
    if (way == 0) w->MenuExit->trigger();
    if (way == 1) w->Tbar->Button(1)->trigger();
    if (way == 2) w->close();
    Settle();
    EXPECT_TRUE(w.isNull()) << way;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

// Holds the write-back of the document being written until the close is
// handled, so that the document is complete and its last progress step
// reported while the close comes, before the commit's syncs.
std::atomic<bool> closeHandled{false};
std::atomic<bool> syncHeld{false};
const test_seams::Sync systemSync = test_seams::sync;
int SyncAfterTheClose(int fd, off_t offset, off_t bytes, bool durable) {
  syncHeld = true;
  for (int i = 0; i < 1000 && !closeHandled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return systemSync(fd, offset, bytes, durable);
}

// A close request from the window system while a conversion runs, in the
// instant between the click and the conversion's start, or after the last
// progress step while the finished document goes to disk, stops it and
// closes the window, with no message; the earlier pyoutput.rtf stays and
// nothing is left beside it.
TEST_F(MainWindow, CloseDuringAConversionStopsItAndCloses) {
  std::string text = "begin";
  for (int i = 0; i < 60000; ++i) text += "我们是中国人，银行在前面。\n";
  WriteBytes(InFolder("in.txt"), Cp936(text + "end"));
  // 30,000 characters: a second-option document of 20 MB, synced at 8 MB.
  WriteBytes(InFolder("one.txt"), Cp936("begin" + [] {
    std::string chars;
    for (int i = 0; i < 30000; ++i) chars += "中";
    return chars;
  }() + "end"));
  enum class Moment { AtTheFirstEvents, Midway, AfterTheLastStep };
  for (const Moment moment : {Moment::AtTheFirstEvents, Moment::Midway, Moment::AfterTheLastStep}) {
    SCOPED_TRACE(static_cast<int>(moment));
    dialogs = {};
    QPointer<Frmain> w = OpenMainWindow();
    dialogs.openAnswers.push_back(InFolder(moment == Moment::AfterTheLastStep ? "one.txt" : "in.txt"));
    w->MenuOpen_Click();
    if (moment == Moment::AfterTheLastStep) w->Option2->click();
    const auto units = static_cast<std::uint64_t>(w->RTB->Text().size());
    const int lastStep = ProgressValues(OutputOption::PhoneticField).At(units, units);
    WriteBytes(InFolder("pyoutput.rtf"), "earlier");
    const QStringList before = QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    // As the window system hands it over: to the window, posted.
    auto requestClose = [&] {
      QCoreApplication::postEvent(w->windowHandle(), new QCloseEvent);
      QMetaObject::invokeMethod(w, [] { closeHandled = true; }, Qt::QueuedConnection);
    };
    closeHandled = syncHeld = false;
    if (moment == Moment::AfterTheLastStep) test_seams::sync = SyncAfterTheClose;
    float highest = 0;
    bool posted = false;
    QObject::connect(w->PB1, &QProgressBar::valueChanged, w, [&](int) {
      highest = std::max(highest, w->PB1->Value());
      const bool now = moment == Moment::Midway ? w->PB1->Value() > 1
                       : moment == Moment::AfterTheLastStep ? w->PB1->Value() >= lastStep
                                                            : false;
      if (now && !posted) {
        posted = true;
        requestClose();
      }
    });
    if (moment == Moment::AtTheFirstEvents) QTimer::singleShot(0, w, requestClose);
    w->MenuVell_Click();
    test_seams::sync = systemSync;
    Settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(ReadBytes(InFolder("pyoutput.rtf")) == "earlier");
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    EXPECT_EQ(posted, moment != Moment::AtTheFirstEvents);
    EXPECT_LT(highest, 168000);
    if (moment == Moment::AfterTheLastStep) EXPECT_TRUE(syncHeld);
  }
}

// Posts a close to the window, as the window system hands it over, right
// after the new document has taken the earlier file's place, and waits until
// the window has handled it.
QPointer<Frmain> closedWindow;
const test_seams::Exchange systemExchange = test_seams::exchange;
int ExchangeThenClose(int folder, const char* from, const char* to) {
  const int swapped = systemExchange(folder, from, to);
  closeHandled = false;
  QCoreApplication::postEvent(closedWindow->windowHandle(), new QCloseEvent);
  QMetaObject::invokeMethod(closedWindow, [] { closeHandled = true; }, Qt::QueuedConnection);
  for (int i = 0; i < 1000 && !closeHandled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return swapped;
}

// A close that comes once the new pyoutput.rtf stands in the earlier one's
// place is acted on after the message that says so.
TEST_F(MainWindow, CloseAfterTheNewFileIsInPlaceClosesAfterTheMessage) {
  WriteBytes(InFolder("in.txt"), Cp936("begin我们是中国人end"));
  QPointer<Frmain> w = OpenMainWindow();
  dialogs.openAnswers.push_back(InFolder("in.txt"));
  w->MenuOpen_Click();
  WriteBytes(InFolder("pyoutput.rtf"), "earlier");
  closedWindow = w;
  test_seams::exchange = ExchangeThenClose;
  bool openDuringMessage = false;
  dialogs.onMessage = [&](const ShownMessage&) { openDuringMessage = !w.isNull() && w->isVisible(); };
  w->MenuVell_Click();
  test_seams::exchange = systemExchange;
  Settle();
  EXPECT_TRUE(closeHandled);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("替换结束。文件保存在")));
  EXPECT_TRUE(openDuringMessage);
  EXPECT_TRUE(w.isNull());
  EXPECT_NE(ReadBytes(InFolder("pyoutput.rtf")), "earlier");
}

// On an X display: the window manager's request to close the window while
// 替换's message, or save-as's, is up, which Qt drops for a window that a
// modal message box blocks, closes the window after the message.
TEST_F(MainWindow, WindowSystemCloseDuringTheMessageIsActedOnAfterIt) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11->connection();
  const auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
  };
  // Counts the closes as Qt receives them from the X server, and those that
  // came while the box was up: one that came later would test nothing.
  struct CloseSeen : QAbstractNativeEventFilter {
    xcb_atom_t deleteWindow = 0;
    QMessageBox* box = nullptr;  // the box, while it is shown
    int closes = 0;
    int whileBoxUp = 0;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
      const auto* event = static_cast<const xcb_client_message_event_t*>(message);
      if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
          event->data.data32[0] == deleteWindow) {
        ++closes;
        if (box && box->isVisible()) ++whileBoxUp;
      }
      return false;
    }
  } seen;
  seen.deleteWindow = atom("WM_DELETE_WINDOW");
  QCoreApplication::instance()->installNativeEventFilter(&seen);
  WriteBytes(InFolder("in.txt"), Cp936("begin我们是中国人end"));
  QPointer<Frmain> w = OpenMainWindow();
  dialogs.openAnswers.push_back(InFolder("in.txt"));
  w->MenuOpen_Click();
  // The message box as the program shows it, modal; while it is open the
  // close comes as a window manager sends it, and the box is answered.
  dialogs.onMessage = [&](const ShownMessage& shown) {
    QMessageBox box(QMessageBox::Information, shown.title, shown.text, QMessageBox::Ok);
    seen.box = &box;
    QTimer::singleShot(200, [&] {
      xcb_client_message_event_t close{};
      close.response_type = XCB_CLIENT_MESSAGE;
      close.format = 32;
      close.window = static_cast<xcb_window_t>(w->winId());
      close.type = atom("WM_PROTOCOLS");
      close.data.data32[0] = atom("WM_DELETE_WINDOW");
      close.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(connection, 0, close.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
      xcb_flush(connection);
    });
    QTimer::singleShot(1200, &box, [&] { box.accept(); });
    box.exec();
    seen.box = nullptr;
  };
  w->MenuVell_Click();
  Settle();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(seen.closes, 1);
  EXPECT_EQ(seen.whileBoxUp, 1);

  // Save-as into a folder that is not there: its failure message.
  w = OpenMainWindow();
  dialogs.openAnswers.push_back(InFolder("in.txt"));
  w->MenuOpen_Click();
  const auto convert = std::move(dialogs.onMessage);
  dialogs.onMessage = {};
  w->MenuVell_Click();
  dialogs.onMessage = convert;
  dialogs.messages.clear();
  dialogs.saveAnswers.push_back(InFolder("no such folder/out.rtf"));
  w->MenuSave_Click();
  Settle();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("文件未能保存：")));
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(seen.closes, 2);
  EXPECT_EQ(seen.whileBoxUp, 2);
  QCoreApplication::instance()->removeNativeEventFilter(&seen);
}

// A FIFO whose reader opened it and reads nothing, as pyoutput.rtf or as the
// file save-as writes: once the FIFO is full the command waits on the
// reader, and a close then is acted on at once, not when (or if) the
// reader reads.
TEST_F(MainWindow, CloseWhileAFifoReaderReadsNothingIsActedOnAtOnce) {
  std::string text = "begin";
  for (int i = 0; i < 20000; ++i) text += "我们是中国人，银行在前面。\n";
  WriteBytes(InFolder("in.txt"), Cp936(text + "end"));
  for (const bool saveAs : {false, true}) {
    SCOPED_TRACE(saveAs ? "save-as" : "replace");
    dialogs = {};
    QPointer<Frmain> w = OpenMainWindow();
    dialogs.openAnswers.push_back(InFolder("in.txt"));
    w->MenuOpen_Click();
    const QString path = InFolder(saveAs ? "saved.rtf" : "pyoutput.rtf");
    const QByteArray fifo = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);

    QElapsedTimer sinceClose;
    QTimer full;
    QObject::connect(&full, &QTimer::timeout, [&] {
      int queued = 0;
      if (sinceClose.isValid() || ::ioctl(reader, FIONREAD, &queued) != 0 || queued < capacity) return;
      sinceClose.start();
      QCoreApplication::postEvent(w->windowHandle(), new QCloseEvent);
    });
    full.start(5);
    // Should the close wait for the reader, the reader starts after 10 s,
    // so that the test ends.
    std::atomic<bool> returned{false};
    std::thread lateReader([&] {
      const auto start = std::chrono::steady_clock::now();
      while (!returned && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      char buffer[1 << 16];
      for (pollfd p{reader, POLLIN, 0}; !returned && ::poll(&p, 1, 100) >= 0;)
        if (p.revents && ::read(reader, buffer, sizeof buffer) == 0) break;
    });
    if (saveAs) {
      w->OutText = ConvertedDocument(std::string(1 << 20, 'x'));
      dialogs.saveAnswers.push_back(path);
      w->MenuSave_Click();
    } else {
      w->MenuVell_Click();
    }
    const qint64 waited = sinceClose.isValid() ? sinceClose.elapsed() : -1;
    returned = true;
    lateReader.join();
    full.stop();
    ::close(reader);
    Settle();
    ASSERT_GE(waited, 0) << "the FIFO never filled";
    EXPECT_LT(waited, 1000);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

// A close asked while save-as writes a file (here: waiting in the queue as
// the save starts) is taken just before the file would replace the earlier
// one: the earlier file stays, nothing is left beside it, and the window
// closes with no message.
TEST_F(MainWindow, CloseDuringSaveAsKeepsTheEarlierFile) {
  QPointer<Frmain> w = OpenMainWindow();
  w->OutText = ConvertedDocument(std::string("new document"));
  WriteBytes(InFolder("saved.rtf"), "earlier");
  const QStringList before = QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
  dialogs.saveAnswers.push_back(InFolder("saved.rtf"));
  QCoreApplication::postEvent(w->windowHandle(), new QCloseEvent);
  w->MenuSave_Click();
  const bool closedAtOnce = w.isNull() || !w->isVisible();
  Settle();
  EXPECT_TRUE(closedAtOnce);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ReadBytes(InFolder("saved.rtf")), "earlier");
  EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
}

TEST_F(MainWindow, HelpIsOneModelessWindowNotReloadedWhileOpen) {
  Frmain* w = OpenMainWindow();
  WriteBytes(InFolder("data/readme.rtf"), "{\\rtf1 first}");
  w->Menuhlp_Click();
  ui::FrmHelp* help = ui::HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->parent(), nullptr);
  EXPECT_FALSE(help->isModal());
  EXPECT_EQ(S(help->RTB1->Text()), "first");
  WriteBytes(InFolder("data/readme.rtf"), "{\\rtf1 second}");
  w->Tbar_ButtonClick(QStringLiteral("TbHelp"));
  EXPECT_EQ(ui::HelpWindow(), help);
  EXPECT_EQ(S(help->RTB1->Text()), "first");
  int helps = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) helps += dynamic_cast<ui::FrmHelp*>(top) != nullptr;
  EXPECT_EQ(helps, 1);
  // Closed and asked for again, it reads the document anew.
  help->Command1_Click();
  Settle();
  EXPECT_EQ(ui::HelpWindow(), nullptr);
  w->Menuhlp_Click();
  EXPECT_EQ(S(ui::HelpWindow()->RTB1->Text()), "second");
  // It outlives the main window.
  w->close();
  Settle();
  ASSERT_NE(ui::HelpWindow(), nullptr);
  EXPECT_TRUE(ui::HelpWindow()->isVisible());
}

TEST_F(MainWindow, HelpWindowLayoutAndShippedDocument) {
  Frmain* w = OpenMainWindow();
  w->Menuhlp_Click();
  ui::FrmHelp* help = ui::HelpWindow();
  EXPECT_EQ(help->windowTitle(), QStringLiteral("使用帮助"));
  EXPECT_EQ(help->size(), QSize(428, 324));  // 6420 x 4860 twips
  EXPECT_EQ(help->Command1->text(), QStringLiteral("确 定(Y)"));
  EXPECT_EQ(platform::Left(help->RTB1), 135);
  EXPECT_EQ(platform::Width(help->RTB1), 6135);
  EXPECT_EQ(platform::Top(help->Command1), 4410);
  const std::string text = S(help->RTB1->Text());
  EXPECT_NE(text.find("使用帮助"), std::string::npos);
  EXPECT_NE(text.find("begin"), std::string::npos);
  EXPECT_EQ(text.find("\\'"), std::string::npos);  // shown formatted, not as source
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindow, MissingHelpDocumentIsReported) {
  QFile::remove(InFolder("data/readme.rtf"));
  Frmain* w = OpenMainWindow();
  w->Menuhlp_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "帮助文件未能打开：" + InFolder("data/readme.rtf") + "\n文件或文件夹不存在。");
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
  EXPECT_NE(ui::HelpWindow(), nullptr);
  EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindow, AboutIsModalAndStartsItsScrollAfresh) {
  Frmain* w = OpenMainWindow();
  std::vector<float> topsAtOpen;
  dialogs.onModal = [&](QDialog& dialog) {
    auto& about = dynamic_cast<ui::FrmAbout&>(dialog);
    EXPECT_EQ(about.parent(), nullptr);
    topsAtOpen.push_back(platform::Top(about.Pic3));
    EXPECT_TRUE(about.Timer1.isActive());
    for (int i = 0; i < 57; ++i) about.Timer1_Timer();
  };
  w->MenuAbout_Click();
  w->Tbar_ButtonClick(QStringLiteral("TbAbout"));
  EXPECT_EQ(dialogs.modalTitles, (std::vector<QString>{"关于...", "关于..."}));
  EXPECT_EQ(topsAtOpen, (std::vector<float>{-200, -200}));
}

TEST_F(MainWindow, AboutCreditsScrollAndReset) {
  ui::FrmAbout about;
  about.Load();
  EXPECT_EQ(platform::Width(about.Pic3), 3345);
  EXPECT_EQ(platform::Height(about.Pic3), 3800);
  EXPECT_EQ(platform::Height(about.Pic2), 1000);
  EXPECT_EQ(about.Timer1.interval(), 10);
  std::map<int, float> topAfterTick;
  for (int tick = 1; tick <= 270; ++tick) {
    about.Timer1_Timer();
    topAfterTick[tick] = platform::Top(about.Pic3);
  }
  const std::pair<int, float> expected[] = {{1, -220}, {129, -2780}, {130, 0}, {131, -20}, {269, -2780}, {270, 0}};
  for (const auto& [tick, top] : expected) EXPECT_EQ(topAfterTick[tick], top) << "tick " << tick;
  int resets = 0;
  for (const auto& [tick, top] : topAfterTick) resets += top == 0;
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("关于..."));
  EXPECT_EQ(about.CmdYes->text(), QStringLiteral("确 定(&Y)"));
  EXPECT_EQ(about.Label9->text(), QStringLiteral("软件开发成员："));
  for (QLabel* credit : {about.Label4, about.Label6, about.Label7, about.Label8}) EXPECT_GT(credit->text().size(), 5);
  EXPECT_TRUE(about.Label4->text().startsWith(QStringLiteral("前期调研：")));
  EXPECT_TRUE(about.Label8->text().startsWith(QStringLiteral("程序测试：")));
}

TEST(FileDialogFilter, PairsBecomeTheWindowSystemsFilters) {
  const std::pair<const char*, const char*> cases[] = {
      {"文本文件(*.txt)|*.txt", "文本文件(*.txt)"},
      {"文本文件(*.rtf)|*.rtf", "文本文件(*.rtf)"},
      {"Text|*.txt;*.text|All|*", "Text (*.txt *.text);;All (*)"},
  };
  for (const auto& [filter, qt] : cases) EXPECT_EQ(platform::QtFilter(QString::fromUtf8(filter)), QString::fromUtf8(qt));
}

}  // namespace
}  // namespace quillet::testing
