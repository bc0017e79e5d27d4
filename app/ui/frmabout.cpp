/*
 * Shows a fixed-size dialog with the logo, the version and credits that scroll in a loop. The
 * constructor builds the controls and sets up the timer but leaves it stopped; Load puts the
 * credits panel at its start, starts the timer and centres the window. Each tick moves Pic3 up
 * inside the smaller Pic2, and the button stops the timer and accepts the dialog.
 */
#include "app/ui/frmabout.h"


#include "app/ui/resources.h"
#include "platform/forms.h"

namespace quillet::ui {

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, double left, double top, double width, double height) {
  auto* label = new QLabel(text, parent);
  platform::Place(label, left, top, width, height);
  return label;
}

QLabel* Credit(QWidget* panel, const QString& text, double left, double top, double width, double height) {
  QLabel* label = MakeLabel(panel, text, left, top, width, height);
  // A copy, changed and set back, so that only this label takes the colour.
  QPalette p = label->palette();
  // Deep blue in place of the system desktop colour, which this platform has no name for.
  p.setColor(QPalette::WindowText, QColor(0x1f, 0x4e, 0x79));
  label->setPalette(p);
  return label;
}

}  // namespace

FrmAbout::FrmAbout()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  EnsureResources();
  setWindowTitle(QStringLiteral("关于..."));
  setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
  platform::SetFixedClientSize(this, 5490, 3600);

  Pic1 = new platform::PictureBox(this);
  Pic1->SetPicture(QPixmap(QStringLiteral(":/images/logo.png")));
  platform::Place(Pic1, 180, 90, 1365, 2580);
  Label1 = MakeLabel(this, QStringLiteral("Quillet 汉字拼音注音工具"), 1800, 180, 2640, 240);
  Label2 = MakeLabel(this, QStringLiteral("版本 1.0"), 1800, 697, 2040, 240);
  Label3 = MakeLabel(this, QStringLiteral("© 2026 Quillet 开发组"), 1800, 1215, 2040, 240);

  Pic2 = new platform::PictureBox(this);
  Pic2->SetSunkenBorder(true);
  platform::Place(Pic2, 1800, 1665, 3345, 1000);
  // A child of Pic2's client area, which clips it: of its height of 3800 no more than 1000 shows
  // at a time.
  Pic3 = new platform::PictureBox(Pic2->Client());
  Pic3->SetBackColor(palette().color(QPalette::ToolTipBase));
  platform::Place(Pic3, 0, 0, 3345, 3800);
  // The credits are children of Pic3, so moving that panel alone scrolls them all.
  Label9 = Credit(Pic3, QStringLiteral("软件开发成员："), 90, 945, 1455, 195);
  Label4 = Credit(Pic3, QStringLiteral("前期调研：Quillet 开发组"), 630, 1260, 2265, 240);
  Label6 = Credit(Pic3, QStringLiteral("软件设计：Quillet 开发组"), 630, 1740, 2265, 240);
  Label7 = Credit(Pic3, QStringLiteral("代码编写：Quillet 开发组"), 630, 2220, 2265, 240);
  Label8 = Credit(Pic3, QStringLiteral("程序测试：Quillet 开发组"), 630, 2700, 2265, 240);

  Line1 = new platform::LineControl(this, 90, 2790, 5310, 2790, QPalette::Light);
  Line2 = new platform::LineControl(this, 90, 2835, 5310, 2835, QPalette::WindowText);
  Label5 = MakeLabel(this,
                     QStringLiteral("本软件受著作权法保护。可自由使用与复制，"
                                    "但不得修改后冒名发布或用于出售。"),
                     180, 2970, 3750, 780);
  Label5->setWordWrap(true);
  Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  CmdYes = new QPushButton(QStringLiteral("确 定(&Y)"), this);
  platform::Place(CmdYes, 4140, 3150, 1050, 330);
  // Enter in the dialog presses this button.
  CmdYes->setDefault(true);

  Timer1.setInterval(10);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  connect(CmdYes, &QPushButton::clicked, this, [this] { CmdYes_Click(); });
}

void FrmAbout::Load() {
  Form_Load();
  Timer1.start();
  platform::CenterOnScreen(this);
}

void FrmAbout::Form_Load() {
  platform::SetWidth(Pic3, platform::Width(Pic2));
  platform::SetHeight(Pic3, 3800);
  // Starts 200 up, so the heading placed at 945 stands at 745, already inside the 1000 that shows.
  platform::SetTop(Pic3, -200);
  platform::SetLeft(Pic3, 0);
  platform::SetHeight(Pic2, 1000);
}

void FrmAbout::Timer1_Timer() {
  platform::SetTop(Pic3, platform::Top(Pic3) - 20);
  const float bottomTop = platform::Height(Pic2) - platform::Height(Pic3);
  // Once the two bottom edges meet, the panel goes back to 0. Only an exact match does this, so
  // start, heights and step must fit together: 1000 - 3800 = -2800 is 130 steps of 20 from -200,
  // and 140 from 0.
  if (bottomTop == platform::Top(Pic3)) platform::SetTop(Pic3, 0);
}

void FrmAbout::CmdYes_Click() {
  Timer1.stop();
  accept();
}

}  // namespace quillet::ui
