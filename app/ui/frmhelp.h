// The help window: the help document shown in a rich-text box.
#pragma once

#include <QPushButton>
#include <QWidget>

#include "platform/rich_text_box.h"

namespace quillet::ui {

class FrmHelp : public QWidget {
 public:
  FrmHelp();
  void Load();
  void Form_Load();
  void Command1_Click();

  platform::RichTextBox* RTB1;
  QPushButton* Command1;
};

// The help window while it exists, else nullptr.
FrmHelp* HelpWindow();
// Creates the help window if it does not exist (loading the document) and
// shows it modeless, in front.
void ShowHelpWindow();

}  // namespace quillet::ui
