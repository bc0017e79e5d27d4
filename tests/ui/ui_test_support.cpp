/*
 * Runs the real windows without a user or the real program folder. SetUp builds a temporary folder
 * and points the platform seams at it and at the scripted dialogs; from then on each dialog call
 * is recorded and answered from a queue or a callback. TearDown destroys the remaining windows
 * before it takes the seams away, because those windows may still use them. The free functions
 * send key and mouse events straight to a widget, so handlers have run by the time they return.
 */
#include "tests/ui/ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <initializer_list>

#include "app/core/test_seams.h"
#include "app/core/text/codepage936.h"
#include "app/core/text/utf8.h"
#include "app/ui/frmain.h"
#include "app/ui/mod_parameter.h"
#include "platform/test_seams.h"

namespace quillet::testing {
namespace {

// The next scripted answer, or the empty answer (cancel) when none is left.
template <typename Answer>
Answer TakeAnswer(std::deque<Answer>& answers) {
  if (answers.empty()) return {};
  Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

void ScriptedDialogs::MessageBox(const QString& text, platform::MsgIcon icon, const QString& title) {
  messages.push_back({text, icon, title});
  // The message is recorded first, so the handler can already find it in messages. Its argument
  // refers into that vector and must not be kept, since a later message may move the elements.
  if (onMessage) onMessage(messages.back());
}

QString ScriptedDialogs::OpenFileName(const QString& filter) {
  openFilters.push_back(filter);
  return TakeAnswer(openAnswers);
}

QString ScriptedDialogs::SaveFileName(const QString& filter) {
  saveFilters.push_back(filter);
  return TakeAnswer(saveAnswers);
}

platform::FontChoice ScriptedDialogs::ChooseFont(int flags, const QString&, float) {
  fontFlags.push_back(flags);
  return TakeAnswer(fontAnswers);
}

void ScriptedDialogs::RunModal(QDialog& dialog) {
  modalTitles.push_back(dialog.windowTitle());
  dialog.show();
  // No modal loop is run, so a test has to do all its work on the dialog inside onModal; without a
  // handler the dialog just opens and closes.
  if (onModal) onModal(dialog);
  dialog.close();
}

namespace {

constexpr char kParentFolder[] = "QUILLET_TEST_PARENT_FOLDER";

// GoogleTest sets this flag only in a process it has started again to run a death test.
bool IsChildOfATest() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

}  // namespace

void UiTest::SetUp() {
  const QString parent = qEnvironmentVariable(kParentFolder);
  // A child inherits the variable from its parent's environment. It leaves the value alone, while
  // a parent sets it anew for each test.
  if (IsChildOfATest() && !parent.isEmpty()) {
    folder_ = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/child-XXXXXX"));
  } else {
    folder_ = std::make_unique<QTemporaryDir>();
    qputenv(kParentFolder, folder_->path().toLocal8Bit());
  }
  ASSERT_TRUE(folder_->isValid());
  // QFile::copy does not create directories, so data must exist before the copies. Working on
  // copies lets a test remove or rewrite the settings without touching the source tree.
  QDir(Folder()).mkpath(QStringLiteral("data"));
  const QString source = QStringLiteral(QUILLET_SOURCE_DIR);
  QFile::copy(source + QStringLiteral("/data/readme.rtf"), InFolder(QStringLiteral("data/readme.rtf")));
  QFile::copy(source + QStringLiteral("/data/sysset.dat"), InFolder(QStringLiteral("data/sysset.dat")));
  QFile::copy(source + QStringLiteral("/app/ui/images/face.gif"), InFolder(QStringLiteral("face.gif")));
  platform::test_seams::programFolder = Folder();
  platform::test_seams::dialogs = &dialogs;
  ui::OutputDir.clear();
}

void UiTest::TearDown() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    window->close();
    // Deletion is deferred, so no window dies during the loop. A top-level widget still alive here
    // must therefore be on the heap.
    window->deleteLater();
  }
  // Must come before the seams are cleared: closing and deleting windows can still run program
  // code that asks for a dialog or the folder.
  Settle();
  platform::test_seams::dialogs = nullptr;
  platform::test_seams::programFolder = {};
  ui::OutputDir.clear();
  test_seams::memoryRoom = {};  // a test's own, which may hold its locals
  if (!IsChildOfATest()) qunsetenv(kParentFolder);
}

QString UiTest::InFolder(const QString& name) const { return Folder() + u'/' + name; }

void UiTest::WriteBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  // A failed assertion leaves only this function; the calling test goes on, already marked as
  // failed. Without the Text flag, line endings are written exactly as given.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string UiTest::ReadBytes(const QString& path) {
  QFile file(path);
  // The marker tells a file that cannot be opened from an empty one.
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

ui::Frmain* UiTest::OpenMainWindow() {
  auto* w = new ui::Frmain;
  w->Load();
  w->show();
  return w;
}

void UiTest::Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  // The events just processed may themselves have asked for deletions, which a second pass carries
  // out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string Cp936(std::string_view utf8) { return EncodeCp936(FromUtf8(utf8)); }

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &release);
}

namespace {

void SendLeftButton(QWidget* widget, const QPoint& point, std::initializer_list<QEvent::Type> types) {
  for (const QEvent::Type type : types) {
    // Qt reports the buttons held after the event, so a release has none while its own button is
    // still the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }
}

}  // namespace

void Click(QWidget* widget, const QPoint& point) {
  SendLeftButton(widget, point, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}

void DoubleClick(QWidget* widget, const QPoint& point) {
  SendLeftButton(widget, point, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
}

}  // namespace quillet::testing
