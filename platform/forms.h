// The window side of the platform: positions in twips, the program's folder,
// letting pending events run, the clipboard, and the one seam through which
// every modal dialog and message box passes.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace platform {

// 15 twips make one pixel.
constexpr double kTwipsPerPixel = 15.0;
int Px(double twips);

// Places a control in twips within its parent's client area. The twips are
// kept on the control so that reading a position gives back what was set.
void Place(QWidget* control, double left, double top, double width, double height);
void SetLeft(QWidget* control, double left);
void SetTop(QWidget* control, double top);
void SetWidth(QWidget* control, double width);
void SetHeight(QWidget* control, double height);
float Left(const QWidget* control);
float Top(const QWidget* control);
float Width(const QWidget* control);
float Height(const QWidget* control);
// Centres a window on the screen at its present size.
void CenterOnScreen(QWidget* window);
// Sizes a window's client area in twips and keeps the user from resizing it.
void SetFixedClientSize(QWidget* window, double width, double height);

// The folder that holds the program (or a test's, test_seams.h).
QString ProgramFolder();
// Joins a folder and a name with the native separator.
QString InFolder(const QString& folder, const QString& name);

// Lets pending events run, then returns.
void DoEvents();

// Message boxes: icon values as the window system numbers them.
enum class MsgIcon { Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
inline constexpr char16_t kMessageTitle[] = u"系统提示";

struct FontChoice {
  bool accepted = false;
  QString name;
  float size = 0;
};

// Every modal dialog and message box of the program goes through here, so
// that tests can answer them (test_seams.h).
class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  virtual void MessageBox(const QString& text, MsgIcon icon, const QString& title) = 0;
  // Filters in the "name|pattern|name|pattern" form; "" when cancelled.
  virtual QString OpenFileName(const QString& filter) = 0;
  virtual QString SaveFileName(const QString& filter) = 0;
  virtual FontChoice ChooseFont(int flags, const QString& name, float size) = 0;
  // Shows the window modal and returns when it has been closed.
  virtual void RunModal(QDialog& dialog) = 0;
};
DialogSeam& Dialogs();

// A message box with the program's title and an OK button.
void MsgBox(const QString& text, MsgIcon icon);

// "name|pattern|..." as the file dialogs of the window system want it.
QString QtFilter(const QString& filter);

// The clipboard, in plain text only.
void ClipboardClear();
void ClipboardSetText(const QString& text);
// Text given as its UTF-8 bytes (ASCII is UTF-8), handed to the clipboard as
// they are: no decoded copy is made, however long the text.
void ClipboardSetTextBytes(const QByteArray& utf8);
QString ClipboardGetText();

// The common dialog object a window holds for open, save-as and font.
struct CommonDialog {
  QString Filter;
  QString FileName;
  int Flags = 0;
  QString FontName;  // what the font dialog last reported
  float FontSize = 0;
  void ShowOpen();
  void ShowSave();
  void ShowFont();  // a cancel leaves FontName and FontSize as they were
};

}  // namespace platform
