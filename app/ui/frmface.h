// The splash window: the program starts by loading it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "platform/controls.h"

namespace quillet::ui {

class Frmain;

class Frmface : public QWidget {
 public:
  Frmface();
  // Runs Form_Load, then lets the timer tick.
  void Load();

  void Form_Load();
  void Timer1_Timer();

  platform::PictureBox* Picture1;
  QTimer Timer1;
  std::int16_t ticks = 0;
  // The main window this splash loaded, once it has.
  Frmain* loadedMain = nullptr;
};

}  // namespace quillet::ui
