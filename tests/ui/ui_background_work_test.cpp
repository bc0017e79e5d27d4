// Work beside the window thread: the window thread goes on with its timers
// meanwhile, failures come back to the caller, and a paused object's timers
// wait and then go on.
#include <QCloseEvent>
#include <QWindow>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "app/ui/background_work.h"

namespace quillet::ui {
namespace {

TEST(BackgroundWork, WindowThreadRunsItsTimersAndGetsTheFailure) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  RunWhileWindowsPaint([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (ticks < 5 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  });
  EXPECT_GE(ticks, 5);
  EXPECT_THROW(RunWhileWindowsPaint([] { throw std::runtime_error("x"); }), std::runtime_error);
}

// While the work runs, keys and clicks are dropped, not held back for later
// (they would reach whatever window comes next), while a close request goes
// through.
TEST(BackgroundWork, InputIsDroppedAndACloseRequestGoesThrough) {
  QLineEdit edit;
  edit.show();
  struct Closing : QWidget {
    std::atomic<int> closes{0};
    void closeEvent(QCloseEvent* event) override {
      ++closes;
      event->ignore();
    }
  } window;
  window.show();
  bool typed = false;
  QObject::connect(&edit, &QLineEdit::textEdited, [&] { typed = true; });
  QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
  RunWhileWindowsPaint([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (window.closes == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  });
  EXPECT_EQ(window.closes, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text(), QString());
  EXPECT_FALSE(typed);
  // Afterwards, input goes through again.
  QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text(), QStringLiteral("a"));
}

// A modal window that something else opens while the work runs (a message
// box) takes input, or nobody could close it.
TEST(BackgroundWork, AModalWindowOpenedMeanwhileTakesInput) {
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> closed{false};
  QString typed;
  QTimer::singleShot(0, [&] {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    QTimer::singleShot(0, edit, [&] {
      QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
      QCoreApplication::postEvent(&dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    QTimer::singleShot(5000, &dialog, &QDialog::reject);  // should the keys not get through
    dialog.exec();
    typed = edit->text();
    closed = true;
  });
  RunWhileWindowsPaint([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!closed && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(typed, QStringLiteral("a"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "closed by its Escape key";
}

TEST(BackgroundWork, PausedTimersWaitThenGoOn) {
  struct Ticking : QObject {
    int ticks = 0;
    void timerEvent(QTimerEvent*) override { ++ticks; }
  } object;
  object.startTimer(0);
  {
    const TimerPause pause(&object);
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(object.ticks, 0);
  }
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  EXPECT_GT(object.ticks, 0);
}

}  // namespace
}  // namespace quillet::ui
