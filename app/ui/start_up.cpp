#include "app/ui/start_up.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/ui/frmface.h"
#include "platform/forms.h"
#include "platform/painting_threads.h"
#include "platform/qt_chinese_texts.h"
#include "platform/window_room.h"

namespace quillet::ui {

namespace {

QPointer<const QWidget> shownLast;
bool startedUp = false;

// Memory that runs out in an event handler while the program starts ends
// it with the message: Qt's event loop cannot carry the exception on.
class StartingApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (startedUp) return QApplication::notify(receiver, event);
    try {
      const bool lastPaints = event->type() == QEvent::Paint && shownLast && receiver == shownLast.data();
      const bool handled = QApplication::notify(receiver, event);
      // Its children paint after it in the same pass: start-up ends after.
      if (lastPaints) QTimer::singleShot(0, [] { startedUp = true; });
      return handled;
    } catch (const std::bad_alloc&) {
      CouldNotStart();
    }
  }
};

}  // namespace

void CouldNotStart(Said said) {
  static bool saying = false;
  if (!saying) {
    saying = true;
    const QString text = QStringLiteral("内存不足，程序未能启动。");
    std::fprintf(stderr, "quillet: %s\n", text.toLocal8Bit().constData());
    if (said == Said::InABoxToo && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        platform::HasRoomForWindow(platform::kMessageRoom)) {
      try {
        platform::MsgBox(text, platform::MsgIcon::Critical);
      } catch (const std::bad_alloc&) {
      }
    }
  }
  std::fflush(stderr);
  // Nothing made so far is taken down: some of it may be half made.
  std::_Exit(kCouldNotStart);
}

void StartUpShows(const QWidget* window) { shownLast = window; }

bool StartedUp() { return startedUp; }

int RunProgram(int argc, char** argv) {
  // A file size limit is reported as a failed write, not a killed program.
  std::signal(SIGXFSZ, SIG_IGN);
  // So is a FIFO whose reader goes away while the document is written.
  std::signal(SIGPIPE, SIG_IGN);
  platform::BoundThreadHeaps();
  // Asked once, of what the program maps before anything of Qt's starts.
  const bool roomToStart = platform::HasRoomToStart(platform::kRoomToStart);
  if (!roomToStart && !platform::HasRoomToStart(platform::kRoomToSayWhy)) CouldNotStart(Said::OnTheErrorStream);
  // Kept to the end, and never taken down after memory ran out.
  StartingApplication* app = nullptr;
  try {
    app = new StartingApplication(argc, argv);
    // Without a thread to paint with, the first window would wait for ever.
    if (!platform::StartPaintingThreads()) CouldNotStart(Said::OnTheErrorStream);
  } catch (const std::bad_alloc&) {
    CouldNotStart(Said::OnTheErrorStream);
  }
  try {
    // Before the message too: its box's button is Qt's.
    if (!platform::UseChineseQtTexts())
      qWarning("qtbase_zh_CN.qm not found (package qt6-translations-l10n): Qt's dialogs stay English");
    if (!roomToStart) CouldNotStart();
    app->setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    auto* splash = new Frmface;
    splash->Load();
    splash->show();
  } catch (const std::bad_alloc&) {
    CouldNotStart();
  }
  int status = 0;
  try {
    status = app->exec();
  } catch (const std::bad_alloc&) {
    // Out of the event loop: no window can be trusted to show.
    if (StartedUp()) throw;
    CouldNotStart(Said::OnTheErrorStream);
  }
  delete app;
  return status;
}

}  // namespace quillet::ui
