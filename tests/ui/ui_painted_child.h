// A child of a test that paints: this test program started again, with a
// QApplication and painting threads of its own (a forked child has none of
// the threads its parent painted with), run under a room of address space.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QTextEdit;
class QTimer;

namespace quillet::testing {

// How a child ends: its exit status.
enum Ending { kDone = 0, kRefused = 1, kNeither = 2 };

// Runs a child as above: it makes its painting threads as the program does
// as it starts, runs `prepare`, then `act` with `room` bytes of address
// space left beyond what it maps, and, with the limit lifted, exits with
// what `judge` says (kNeither where memory ran out in `act`). The test
// fails where `expected` does not hold of its wait status (an alarm ends a
// child that hangs), with what the child wrote to its error stream; the
// status is returned.
int StatusOfChild(std::uint64_t room, const std::function<void()>& prepare, const std::function<void()>& act,
                  const std::function<Ending()>& judge, const std::function<bool(int status)>& expected);

// The same, where a child must end done or refused: which.
Ending EndingInChild(std::uint64_t room, const std::function<void()>& prepare, const std::function<void()>& act,
                     const std::function<Ending()>& judge);

// Lets events run until the box's layout has not changed for a while.
void Settled(const QTextEdit& box);

// Windows other than `main` that opened while it ran: each is noted (its
// class and title, and a message box's text) once it has shown for a while, and then
// closed, as a user would close it.
class WindowsClosed {
 public:
  explicit WindowsClosed(const QWidget* main = nullptr);
  ~WindowsClosed();
  // Lets events run until a window has been closed, or a second has passed.
  void Wait();
  QStringList seen;

 private:
  void Look();
  const QWidget* main_;
  QTimer* timer_;
  int closed_ = 0;
  std::vector<std::pair<QPointer<QWidget>, int>> showing_;  // and the looks it has shown for
};

}  // namespace quillet::testing
