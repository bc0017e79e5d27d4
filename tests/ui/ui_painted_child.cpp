/*
 * Runs a test's steps in a gtest death-test child and hands its wait status back to the parent.
 * Address space is limited only between `prepare` and `judge`, so setup and verdict are not
 * squeezed. Inside the child, `Settled` and `WindowsClosed` keep the event loop turning so that
 * layout, painting and closing happen before the verdict.
 */
#include "tests/ui/ui_painted_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/painting_threads.h"
#include "tests/ui/ui_room_limits.h"

namespace quillet::testing {

int StatusOfChild(std::uint64_t room, const std::function<void()>& prepare, const std::function<void()>& act,
                  const std::function<Ending()>& judge, const std::function<bool(int status)>& expected) {
  // The test program is started again for the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Stays -1 if the predicate below never runs; -1 does not read as a normal exit, so
  // `EndingInChild` turns it into kNeither.
  int status = -1;
  EXPECT_EXIT(
      {
        ::alarm(kChildSeconds);
        if (!platform::StartPaintingThreads()) std::_Exit(kNeither);
        prepare();
        LeaveRoom(room);
        try {
          act();
        } catch (const std::bad_alloc&) {
          std::fputs("memory ran out\n", stderr);
          std::_Exit(kNeither);
        }
        LimitAddressSpace(RLIM_INFINITY);
        const Ending ending = judge();
        std::fflush(stderr);
        std::_Exit(ending);
      },
      [&](int s) {
        status = s;
        return expected(s);
      },
      "")
      << (room >> 20) << " MiB of room";
  return status;
}

Ending EndingInChild(std::uint64_t room, const std::function<void()>& prepare, const std::function<void()>& act,
                     const std::function<Ending()>& judge) {
  const auto doneOrRefused = [](int s) {
    return WIFEXITED(s) && (WEXITSTATUS(s) == kDone || WEXITSTATUS(s) == kRefused);
  };
  const int status = StatusOfChild(room, prepare, act, judge, doneOrRefused);
  // An exit code of 1 arrives as wait status 256, which unpacks to kRefused; death by a signal
  // gives kNeither.
  return doneOrRefused(status) ? static_cast<Ending>(WEXITSTATUS(status)) : kNeither;
}

// Each size change restarts the 300 ms: a change at 250 ms means returning no sooner than 550 ms.
void Settled(const QTextEdit& box) {
  QElapsedTimer quiet;
  quiet.start();
  QSizeF size = box.document()->documentLayout()->documentSize();
  while (quiet.elapsed() < 300) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QSizeF now = box.document()->documentLayout()->documentSize();
    if (now != size) quiet.restart(), size = now;
  }
}

namespace {

// Looks a window shows for before it is noted and closed: it has painted.
constexpr int kLooksShown = 5;
// The first look stores 0, so a window is closed on its sixth look, about 100 ms after it was
// first seen.
constexpr int kLookMilliseconds = 20;

}  // namespace

WindowsClosed::WindowsClosed(const QWidget* main) : main_(main), timer_(new QTimer) {
  // The timer also fires in a modal dialog's own event loop, so the dialog can be closed while the
  // call that opened it still blocks.
  QObject::connect(timer_, &QTimer::timeout, [this] { Look(); });
  timer_->start(kLookMilliseconds);
}

WindowsClosed::~WindowsClosed() { delete timer_; }

void WindowsClosed::Look() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == main_ || !window->isVisible()) continue;
    // A destroyed window's QPointer turns null, so a new window at the same address starts its own
    // count.
    auto it = std::find_if(showing_.begin(), showing_.end(), [window](const auto& s) { return s.first == window; });
    if (it == showing_.end()) {
      showing_.emplace_back(window, 0);
      continue;
    }
    // Equality, not at-least, notes a window once even if it stays visible.
    if (++it->second != kLooksShown) continue;
    // Paints at once, so the window is noted only after a full painting.
    window->repaint();
    QString noted = QString::fromLatin1(window->metaObject()->className()) + u' ' + window->windowTitle();
    if (const auto* box = qobject_cast<QMessageBox*>(window)) noted += u' ' + box->text();
    seen << noted;
    ++closed_;
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    else window->close();
  }
}

// Returns at once if a window was already closed during `act`, as `closed_` is not reset.
void WindowsClosed::Wait() {
  QElapsedTimer waited;
  waited.start();
  while (closed_ == 0 && waited.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace quillet::testing
