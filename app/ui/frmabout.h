// The about window: logo, name, version, notices and scrolling credits.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/controls.h"

namespace quillet::ui {

// A modal dialog that the main window builds on the stack for each opening, calls Load on, then
// runs, so no state carries over between openings.
class FrmAbout : public QDialog {
 public:
  FrmAbout();
  void Load();
  void Form_Load();
  void Timer1_Timer();
  void CmdYes_Click();

  platform::PictureBox* Pic1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  platform::PictureBox* Pic2;
  platform::PictureBox* Pic3;
  platform::LineControl* Line1;
  platform::LineControl* Line2;
  QLabel* Label5;
  QPushButton* CmdYes;
  QLabel* Label9;
  QLabel* Label4;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  // Held by value, unlike the controls: its destructor stops the ticking when the dialog goes.
  QTimer Timer1;
};

}  // namespace quillet::ui
