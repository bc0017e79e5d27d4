// Starting the program means loading the splash window.
#include <QApplication>
#include <csignal>
#include <cstdio>

#include "app/ui/frmface.h"
#include "platform/painting_threads.h"
#include "platform/qt_chinese_texts.h"

int main(int argc, char** argv) {
  // A file size limit is reported as a failed write, not a killed program.
  std::signal(SIGXFSZ, SIG_IGN);
  // So is a FIFO whose reader goes away while the document is written.
  std::signal(SIGPIPE, SIG_IGN);
  platform::BoundThreadHeaps();
  QApplication app(argc, argv);
  // Without a thread to paint with, the first window would wait for ever.
  if (!platform::StartPaintingThreads()) {
    std::fputs("quillet: 内存不足，程序未能启动。\n", stderr);
    return 1;
  }
  if (!platform::UseChineseQtTexts())
    qWarning("qtbase_zh_CN.qm not found (package qt6-translations-l10n): Qt's dialogs stay English");
  app.setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
  auto* splash = new quillet::ui::Frmface;
  splash->Load();
  splash->show();
  return app.exec();
}
