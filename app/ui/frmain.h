// The main window: editor, options, toolbar, menus and every command.
#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <map>
#include <string>

#include "app/core/dictionary_table.h"
#include "app/core/files/converted_document.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/rich_text_box.h"

class QAction;

namespace quillet::ui {

class Frmain : public QMainWindow {
 public:
  Frmain();
  // Runs Form_Load; the window is shown only afterwards.
  void Load();

  // Event procedures.
  void Form_Load();
  void Tbar_ButtonClick(const QString& key);
  void MenuOpen_Click();
  void MenuSave_Click();
  void MenuExit_Click();
  void MuFont_Click();
  void MenuVell_Click();
  void Menuhlp_Click();
  void MenuAbout_Click();
  void CmdCopy_Click();
  void RTB_MouseUp(int button, int shift, int x, int y);
  void MenuSelAll_Click();
  void MenuCopy_Click();
  void MenuCut_Click();
  void MenuPaste_Click();
  void Lblsb_Click();

  // The menu item that carries a command number.
  QAction* MenuItem(int number) const;

  // Controls.
  platform::Toolbar* Tbar;
  QPushButton* CmdCopy;
  platform::RichTextBox* RTB;
  platform::PictureBox* Pic1;
  platform::AnimatedGif* Gif1;
  platform::ProgressBar* PB1;
  QRadioButton* Option1;
  QRadioButton* Option2;
  platform::Label* Lblsb;
  platform::CommonDialog CDlg;

  QMenu* MenuFile;
  QAction* MenuOpen;
  QAction* MenuSave;
  QAction* MenuExit;
  QAction* MuFont;
  QAction* MenuVell;
  QMenu* MenuHelp;
  QAction* Menuhlp;
  QAction* MenuAbout;
  QMenu* MenuPopout;
  QAction* MenuSelAll;
  QAction* MenuCopy;
  QAction* MenuCut;
  QAction* MenuPaste;

  // The converted document, kept for the copy button and save-as.
  ConvertedDocument OutText;
  QString ActiveBox;

 protected:
  // A close request while a conversion or save-as runs stops it; the window
  // closes once it has stopped, or, when the new file already stands in the
  // earlier one's place, once the message that says so is closed.
  void closeEvent(QCloseEvent* event) override;

 private:
  // What save-as left: why it failed (none: saved; kResultChanged: the
  // kept file was changed), and whether the file stands at the path even so.
  struct SaveOutcome {
    FileError error;
    bool placed = false;
  };
  SaveOutcome SaveTextLines(const ConvertedDocument& text, const QString& fileName);
  // Why OutText cannot be used (`use`: what the user wanted to do with it),
  // or empty.
  QString WhyNoResult(const QString& use) const;
  // The message for a kept file that another program has written to.
  QString ChangedResult() const;
  void BuildMenus();
  void BuildToolbar();

  std::map<int, QAction*> commandNumbers_;
  const DictionaryTable* table_ = nullptr;
  bool working_ = false;  // a conversion (until its message is closed) or save-as runs
  std::atomic<bool> closeRequested_{false};  // read on the conversion's thread
};

}  // namespace quillet::ui
