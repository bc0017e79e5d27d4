// Driving the real windows in tests: a seam that answers every dialog and
// message box, and a program folder of the test's own.
#pragma once

#include <QDialog>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"

namespace quillet::ui {
class Frmain;
}  // namespace quillet::ui

namespace quillet::testing {

struct ShownMessage {
  QString text;
  platform::MsgIcon icon;
  QString title;
};

class ScriptedDialogs : public platform::DialogSeam {
 public:
  void MessageBox(const QString& text, platform::MsgIcon icon, const QString& title) override;
  QString OpenFileName(const QString& filter) override;
  QString SaveFileName(const QString& filter) override;
  platform::FontChoice ChooseFont(int flags, const QString& name, float size) override;
  void RunModal(QDialog& dialog) override;

  std::vector<ShownMessage> messages;
  std::function<void(const ShownMessage&)> onMessage;  // runs while the box is "open"
  std::deque<QString> openAnswers;                     // "" or none left: cancel
  std::deque<QString> saveAnswers;
  std::vector<QString> openFilters;
  std::vector<QString> saveFilters;
  std::deque<platform::FontChoice> fontAnswers;  // none left: cancel
  std::vector<int> fontFlags;
  std::function<void(QDialog&)> onModal;  // runs while the window is "open"; then it is closed
  std::vector<QString> modalTitles;
};

// Installs a fresh seam and a fresh program folder (with data/, face.gif and
// a settings file naming no folder) for each test. A child that the test
// program is started again for makes its folder inside its parent's, which
// takes it away however the child ended.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString Folder() const { return folder_->path(); }
  QString InFolder(const QString& name) const;
  static void WriteBytes(const QString& path, const std::string& bytes);
  static std::string ReadBytes(const QString& path);
  // A main window, loaded and shown.
  static ui::Frmain* OpenMainWindow();
  // Lets deferred deletions and other posted events run.
  static void Settle();

  ScriptedDialogs dialogs;

 private:
  std::unique_ptr<QTemporaryDir> folder_;
};

// Code page 936 bytes of a UTF-8 text.
std::string Cp936(std::string_view utf8);

// A key pressed and released on a widget, with the text it types.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});

// A click of the left button at a point of a widget.
void Click(QWidget* widget, const QPoint& point);

// A double click of the left button at a point of a widget.
void DoubleClick(QWidget* widget, const QPoint& point);

}  // namespace quillet::testing
