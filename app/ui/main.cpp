// Starting the program means loading the splash window.
#include <QApplication>

#include "app/ui/frmface.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
  auto* splash = new quillet::ui::Frmface;
  splash->Load();
  splash->show();
  return app.exec();
}
