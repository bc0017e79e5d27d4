// Start-up: the splash window, the settings file and the tenth tick.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

#include "app/ui/frmain.h"
#include "app/ui/frmface.h"
#include "app/ui/mod_parameter.h"
#include "platform/forms.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using ui::Frmface;

// Start leaves the splash on the heap: it is deleted after its tenth tick, or by TearDown if the
// test ends sooner.
class Startup : public UiTest {
 protected:
  Frmface* Start() {
    auto* splash = new Frmface;
    splash->Load();
    splash->show();
    return splash;
  }
  void Settings(const std::string& bytes) { WriteBytes(InFolder("data/sysset.dat"), bytes); }
};

TEST_F(Startup, SplashIsSizedFromItsPicture) {
  Frmface* splash = Start();
  // The platform sizes run at 15 units to a pixel: 4610 / 15 = 307.33 and 3485 / 15 = 232.33,
  // hence the 307 by 232 window. Width must still give 4610, not 307 * 15 = 4605.
  EXPECT_EQ(platform::Width(splash), 4610);
  EXPECT_EQ(platform::Height(splash), 3485);
  EXPECT_EQ(splash->size(), QSize(307, 232));
  EXPECT_EQ(platform::Left(splash->Picture1), 30);
  EXPECT_EQ(platform::Top(splash->Picture1), 30);
  EXPECT_EQ(platform::Width(splash->Picture1), 4560);
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash->Timer1.interval(), 100);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Startup, MissingSettingsFileIsReportedAndStartUpGoesOn) {
  QFile::remove(InFolder("data/sysset.dat"));
  bool tickedDuringMessage = false;
  Frmface* splash = nullptr;
  dialogs.onMessage = [&](const ShownMessage&) {
    // Lets a running timer fire while the box is open, as a real message box would.
    QCoreApplication::processEvents();
    tickedDuringMessage = splash && splash->ticks > 0;
  };
  // Start is not used here because the handler needs splash to be set before Load runs, and
  // because the splash must stay hidden.
  splash = new Frmface;
  splash->Load();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("系统已损坏，请和软件供应赏联系！"));
  EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("系统提示"));
  EXPECT_FALSE(tickedDuringMessage);
  EXPECT_FALSE(splash->isVisible());  // the message comes before the splash
  EXPECT_EQ(S(ui::OutputDir), "");
}

// The folder is what follows the first nine characters of line two, so eight or nine characters
// give an empty one. Characters count, not bytes: the nine Chinese ones take 18 bytes in code page
// 936. A lone CR ends a line but a lone LF does not, so the lone-lf text has no line two.
TEST_F(Startup, OutputFolderComesFromLineTwo) {
  struct Case {
    std::string file;
    std::string outputDir;
  } cases[] = {
      {"line one\r\n123456789/out/dir\r\nline three\r\n", "/out/dir"},
      {"\r\nOUTPUTDIR\r\n", ""},
      {"x\r\n12345678\r\n", ""},
      {"x\r\n\r\n", ""},
      {"x\r\n123456789 /a b \r\n", " /a b "},
      {"x\r\n" + Cp936("输出文件夹的路径是/中文") + "\r\n", "/中文"},
      {"x\r123456789/lone-cr", "/lone-cr"},
      {"x\n123456789/lone-lf\r\n", ""},
      {"", ""},
      {"only one line", ""},
  };
  for (const Case& c : cases) {
    Settings(c.file);
    // A leftover value shows that loading overwrites the folder even when the file names none.
    ui::OutputDir = u"before";
    Frmface splash;
    splash.Form_Load();
    EXPECT_EQ(S(ui::OutputDir), c.outputDir) << c.file;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Startup, TenthTickLoadsTheMainWindowOnceAndClosesTheSplash) {
  QPointer<Frmface> splash = Start();
  for (int tick = 1; tick <= 9; ++tick) splash->Timer1_Timer();
  EXPECT_EQ(splash->loadedMain, nullptr);
  EXPECT_TRUE(splash->Timer1.isActive());
  splash->Timer1_Timer();
  // Read before Settle, which deletes the splash and turns the QPointer null.
  ui::Frmain* main = splash->loadedMain;
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(splash->Timer1.isActive());  // no eleventh tick can come
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(splash->isVisible());
  Settle();
  EXPECT_TRUE(splash.isNull());
  int mains = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) mains += dynamic_cast<ui::Frmain*>(w) != nullptr;
  EXPECT_EQ(mains, 1);
}

TEST_F(Startup, TimerDrivesStartUpInRealTime) {
  QPointer<Frmface> splash = Start();
  // Ten ticks of 100 ms need about a second; 300 passes sleeping 10 ms each allow at least three,
  // and the loop stops once the splash is gone.
  for (int i = 0; i < 300 && splash; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
    Settle();
  }
  EXPECT_TRUE(splash.isNull());
  int mains = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) mains += dynamic_cast<ui::Frmain*>(w) && w->isVisible();
  EXPECT_EQ(mains, 1);
}

}  // namespace
}  // namespace quillet::testing
