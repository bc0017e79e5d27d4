// The program as it starts (RunProgram), watched for the tests of its start
// under an address-space limit: it exits with 0 once start-up has ended, the
// main window shown and painted; a message box that shows meanwhile is
// written to the error stream ("box: " and its text) and closed, as a user
// would close it.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/ui/start_up.h"

namespace {

void Watch() {
  auto* look = new QTimer(QCoreApplication::instance());
  QObject::connect(look, &QTimer::timeout, [] {
    if (quillet::ui::StartedUp()) {
      std::fflush(stderr);
      std::_Exit(0);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(window);
      if (!box || !box->isVisible()) continue;
      std::fprintf(stderr, "box: %s\n", box->text().toUtf8().constData());
      box->reject();
    }
  });
  look->start(20);
}

}  // namespace

// Run as the application is made, before the program's own start goes on.
Q_COREAPP_STARTUP_FUNCTION(Watch)

int main(int argc, char** argv) { return quillet::ui::RunProgram(argc, argv); }
