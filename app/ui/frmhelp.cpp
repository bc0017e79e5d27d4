/*
 * Keeps at most one help window on record and fills it from data/readme.rtf under the program's
 * folder. ShowHelpWindow creates and loads the window when there is none, and otherwise brings the
 * existing one to the front with its text as it stands.
 */
#include "app/ui/frmhelp.h"

#include <QPointer>

#include "app/ui/resources.h"
#include "platform/forms.h"
#include "platform/window_room.h"

namespace quillet::ui {

namespace {

// The QPointer turns null by itself when WA_DeleteOnClose has the closed window destroyed, so the
// next ShowHelpWindow builds a new one.
QPointer<FrmHelp>& Instance() {
  static QPointer<FrmHelp> window;
  return window;
}

}  // namespace

FrmHelp::FrmHelp()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  EnsureResources();
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("使用帮助"));
  setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
  platform::SetFixedClientSize(this, 6420, 4860);
  Command1 = new QPushButton(QStringLiteral("确 定(Y)"), this);
  platform::Place(Command1, 4635, 4410, 1320, 330);
  RTB1 = new platform::RichTextBox(this);
  RTB1->setReadOnly(true);
  platform::Place(RTB1, 135, 90, 6135, 4200);
  setTabOrder(Command1, RTB1);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void FrmHelp::Load() {
  Form_Load();
  platform::CenterOnScreen(this);
}

void FrmHelp::Form_Load() {
  const QString path = platform::InFolder(platform::InFolder(platform::ProgramFolder(), QStringLiteral("data")),
                                          QStringLiteral("readme.rtf"));
  // An empty string means the document was loaded. A failure is only reported, and the window
  // still opens.
  const QString error = RTB1->LoadFile(path);
  if (!error.isEmpty())
    platform::MsgBox(QStringLiteral("帮助文件未能打开：") + path + QStringLiteral("\n") + error,
                     platform::MsgIcon::Exclamation);
}

void FrmHelp::Command1_Click() { close(); }

FrmHelp* HelpWindow() { return Instance().data(); }

void ShowHelpWindow() {
  QPointer<FrmHelp>& window = Instance();
  if (!window) {
    if (!platform::WindowMayOpen()) return;
    // Stored before Load, so a call arriving while Load shows its message finds this window and
    // makes no second one.
    window = new FrmHelp;
    window->Load();
  }
  window->show();
  window->raise();
  window->activateWindow();
  window->Command1->setFocus();
}

}  // namespace quillet::ui
