/*
 * Keeps the windows painted during long work by moving the work to a second thread and running an
 * event loop on the first. RunWhileWindowsPaint holds an InputBlock throughout, and the worker
 * ends the loop with a posted call. ProgressRelay carries values from the reporting thread to the
 * bar through a State it shares with the calls it posts, so a call that arrives after the relay is
 * gone still finds valid state.
 */
#include "app/ui/background_work.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/controls.h"

namespace quillet::ui {

InputBlock::~InputBlock() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

namespace {

// Whether the target is part of a modal window opened meanwhile (a message
// box that something else shows), which must take input to be closed.
bool InOpenedModalWindow(QObject* target) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  if (const auto* widget = qobject_cast<QWidget*>(target)) return widget->window() == modal;
  return target == modal->windowHandle();
}

}  // namespace

InputBlock::InputBlock() : modalAtStart_(QApplication::activeModalWidget()) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool InputBlock::eventFilter(QObject* target, QEvent* event) {
  bool input = event->isInputEvent();
  switch (event->type()) {
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
      input = true;
      break;
    default:
      break;
  }
  if (!input) return false;
  // Input passes only when a modal window other than the one at the start is active and the event
  // is for it; true drops the event.
  return QApplication::activeModalWidget() == modalAtStart_ || !InOpenedModalWindow(target);
}

void RunWhileWindowsPaint(const std::function<void()>& work) {
  const InputBlock noInput;
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      // Queued, so that a quit sent before exec() starts waits for the loop instead of being lost.
      QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    work();
    return;
  }
  loop.exec();
  // Joined before failure is read and before the loop the worker posts to goes away.
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

TimerPause::TimerPause(QObject* target) : target_(target) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!target_ || !dispatcher) return;
  timers_ = dispatcher->registeredTimers(target_);
  if (!timers_.isEmpty()) dispatcher->unregisterTimers(target_);
}

TimerPause::~TimerPause() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // The object may have been destroyed meanwhile; the QPointer is then null.
  if (!target_ || !dispatcher) return;
  for (const auto& timer : timers_) {
    dispatcher->registerTimer(timer.timerId, timer.interval, timer.timerType, target_);
  }
}

// A range of 5000 gives steps of 5; below 2000 the step is 1.
ProgressRelay::ProgressRelay(platform::ProgressBar* bar)
    : bar_(bar),
      step_(std::max(1, static_cast<int>((bar->Max() - bar->Min()) / 1000))),
      state_(std::make_shared<State>()) {
  state_->passedOn = static_cast<int>(bar->Value());
  state_->latest.store(state_->passedOn);
}

ProgressRelay::~ProgressRelay() { state_->stopped = true; }

void ProgressRelay::Finish() {
  state_->stopped = true;
  bar_->SetValue(static_cast<float>(state_->latest.load()));
}

void ProgressRelay::Report(int value) {
  state_->latest.store(value);
  // A smaller move stays in latest, where the next call to run or Finish picks it up.
  if (std::abs(value - state_->passedOn) < step_) return;
  state_->passedOn = value;
  if (state_->posted.exchange(true)) return;  // the one on its way takes this value too
  platform::ProgressBar* bar = bar_;
  QMetaObject::invokeMethod(
      bar,
      [bar, state = state_] {
        // Cleared before latest is read: the other way round, a value reported in between would
        // find posted still set and send no call of its own.
        state->posted.store(false);
        if (!state->stopped) bar->SetValue(static_cast<float>(state->latest.load()));
      },
      Qt::QueuedConnection);
}

}  // namespace quillet::ui
