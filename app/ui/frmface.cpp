/*
 * Shows a splash picture while the program starts, takes the output folder from the settings, then
 * hands over to the main window. The constructor only builds the picture and the timer. Load has
 * to follow it, to size the window and start the ticks that bring up the main window.
 */
#include "app/ui/frmface.h"


#include "app/core/settings_file.h"
#include "app/ui/frmain.h"
#include "app/ui/mod_parameter.h"
#include "app/ui/resources.h"
#include "app/ui/start_up.h"
#include "platform/forms.h"
#include "platform/window_room.h"

namespace quillet::ui {

Frmface::Frmface() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  EnsureResources();
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
  Picture1 = new platform::PictureBox(this);
  Picture1->SetSunkenBorder(true);
  Picture1->SetPicture(QPixmap(QStringLiteral(":/images/splash.png")));
  platform::Place(Picture1, 0, 0, 4560, 3435);
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

void Frmface::Load() {
  Form_Load();
  // Started only after Form_Load, so OutputDir is settled before a tick can load the main window.
  Timer1.start();
}

void Frmface::Form_Load() {
  platform::SetFixedClientSize(this, platform::Width(Picture1) + 50, platform::Height(Picture1) + 50);
  platform::SetTop(Picture1, 30);
  platform::SetLeft(Picture1, 30);
  platform::CenterOnScreen(this);
  const SettingsFile settings = ReadSettingsFile(SettingsPath(platform::ProgramFolder().toStdU16String()));
  if (!settings.found) {
    platform::MsgBox(QStringLiteral("系统已损坏，请和软件供应赏联系！"), platform::MsgIcon::Exclamation);
    return;
  }
  OutputDir = settings.outputDir;
}

void Frmface::Timer1_Timer() {
  ++ticks;
  // Ticks come every 100 ms, so the tenth falls about one second after Load.
  if (ticks != 10) return;
  Timer1.stop();
  // Without the room for the main window the program cannot start: it ends
  // here, with the message (closing the splash alone left it running with
  // no window).
  if (!platform::HasRoomForWindow(platform::kWindowRoom)) CouldNotStart();
  loadedMain = new Frmain;
  loadedMain->Load();
  loadedMain->show();
  loadedMain->activateWindow();
  loadedMain->RTB->setFocus();
  // Only paints after this call can end start-up, as StartingApplication compares each receiver
  // with this window.
  StartUpShows(loadedMain);
  close();
}

}  // namespace quillet::ui
