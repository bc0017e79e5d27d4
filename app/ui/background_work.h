// Long work off the window thread: the windows stay painted while it runs,
// but take no input, so no other command can start meanwhile.
#pragma once

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class ProgressBar;
}

namespace quillet::ui {

// While it lives, the program's windows take no input: keys, the mouse,
// touch, shortcuts, drops and input methods are dropped as they come, while
// painting, timers and a request to close a window go on. (Holding input
// back instead would hold a window manager's close request too, which the
// window system counts as input.) A modal window that opens meanwhile takes
// its input, so that it can be closed.
class InputBlock : public QObject {
 public:
  InputBlock();
  ~InputBlock() override;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  QPointer<QWidget> modalAtStart_;
};

// Runs `work` on a thread of its own while this thread goes on handling
// painting, timers, posted events and close requests, with input blocked,
// and returns once it has ended; an exception it throws is thrown again
// here. When no thread can be had, the work runs here.
void RunWhileWindowsPaint(const std::function<void()>& work);

// Stops an object's timers while it lives and starts them again, with the
// same ids and intervals, when it goes: work those timers drive (the editor
// laying out a long text a step at a time) waits, and the window thread stays
// free to paint. The object must not start or stop timers meanwhile.
class TimerPause {
 public:
  explicit TimerPause(QObject* target);
  ~TimerPause();
  TimerPause(const TimerPause&) = delete;
  TimerPause& operator=(const TimerPause&) = delete;

 private:
  QPointer<QObject> target_;
  QList<QAbstractEventDispatcher::TimerInfo> timers_;
};

// Hands values from any thread to a progress bar on the window thread: the
// bar takes the latest one whenever the window thread gets to it, and a
// value is passed on only once it has moved by a thousandth of the bar's
// range, so a fast reporter never keeps the window thread busy.
class ProgressRelay {
 public:
  explicit ProgressRelay(platform::ProgressBar* bar);
  // Values still on their way are dropped.
  ~ProgressRelay();
  ProgressRelay(const ProgressRelay&) = delete;
  ProgressRelay& operator=(const ProgressRelay&) = delete;
  // From any one thread at a time.
  void Report(int value);
  // On the window thread, once the reporting has ended: the bar shows the
  // last value reported, and values still on their way are dropped.
  void Finish();

 private:
  struct State {
    std::atomic<int> latest{0};
    std::atomic<bool> posted{false};
    int passedOn = 0;  // on the reporting thread
    bool stopped = false;  // read and written on the window thread only
  };
  platform::ProgressBar* bar_;
  int step_;
  std::shared_ptr<State> state_;
};

}  // namespace quillet::ui
