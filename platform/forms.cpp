/*
 * Keeps window positions in twips on top of Qt's pixels, and leads the dialogs through one
 * replaceable object. Place stores the twips as properties of the widget and Apply turns them into
 * pixels; the getters read the properties first and fall back on the pixels. MsgBox and
 * CommonDialog call Dialogs(), which picks the test's seam if one is set and the real dialogs
 * otherwise.
 */
#include "platform/forms.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cmath>

#include "platform/test_seams.h"
#include "platform/window_room.h"

namespace platform {

namespace {

const char* const kLeft = "twipsLeft";
const char* const kTop = "twipsTop";
const char* const kWidth = "twipsWidth";
const char* const kHeight = "twipsHeight";

// A control that was never placed answers from its pixels: x = 10 reads as 150 twips.
float Get(const QWidget* control, const char* name, int pixels) {
  const QVariant v = control->property(name);
  return v.isValid() ? v.toFloat() : static_cast<float>(pixels * kTwipsPerPixel);
}

// Reads through the getters, so the properties must be stored before this is called.
void Apply(QWidget* control) {
  control->setGeometry(Px(Left(control)), Px(Top(control)), Px(Width(control)),
                       Px(Height(control)));
}

class WindowSystemDialogs : public DialogSeam {
 public:
  // Every window opens through the check of window_room.h.
  void MessageBox(const QString& text, MsgIcon icon, const QString& title) override {
    // A message still has to reach the user when no window can open, so it takes another way out;
    // the other dialogs then answer as if cancelled.
    if (!HasRoomForWindow(kMessageRoom)) {
      MessageWithoutRoom(text);
      return;
    }
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    if (icon == MsgIcon::Critical) qtIcon = QMessageBox::Critical;
    if (icon == MsgIcon::Question) qtIcon = QMessageBox::Question;
    if (icon == MsgIcon::Exclamation) qtIcon = QMessageBox::Warning;
    QMessageBox box(qtIcon, title, text, QMessageBox::Ok);
    box.exec();
  }
  QString OpenFileName(const QString& filter) override {
    if (!WindowMayOpen(kFileDialogRoom)) return {};
    return QFileDialog::getOpenFileName(nullptr, {}, {}, QtFilter(filter));
  }
  QString SaveFileName(const QString& filter) override {
    if (!WindowMayOpen(kFileDialogRoom)) return {};
    return QFileDialog::getSaveFileName(nullptr, {}, {}, QtFilter(filter));
  }
  FontChoice ChooseFont(int, const QString& name, float size) override {
    if (!WindowMayOpen()) return {};
    bool ok = false;
    QFont initial(name);
    // A size of 0, as in a CommonDialog not used yet, keeps the default size of QFont.
    if (size > 0) initial.setPointSizeF(size);
    const QFont font = QFontDialog::getFont(&ok, initial);
    if (!ok) return {};
    return {true, font.family(), static_cast<float>(font.pointSizeF())};
  }
  // Its maker asked WindowMayOpen before making it.
  void RunModal(QDialog& dialog) override { dialog.exec(); }
};

}  // namespace

// Null means the real dialogs. Dialogs() looks at it on each call, so a change takes effect at
// once.
DialogSeam* test_seams::dialogs = nullptr;
QString test_seams::programFolder;

// Rounds to the nearest pixel, halves away from zero: 22 twips give 1 pixel, 23 give 2, -23 give
// -2.
int Px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

void Place(QWidget* control, double left, double top, double width, double height) {
  // The unrounded twips are what later reads see: a left of 100 is drawn at pixel 7, which is 105
  // twips, yet Left() still gives 100. Repeated moves therefore gather no rounding error.
  control->setProperty(kLeft, static_cast<float>(left));
  control->setProperty(kTop, static_cast<float>(top));
  control->setProperty(kWidth, static_cast<float>(width));
  control->setProperty(kHeight, static_cast<float>(height));
  Apply(control);
}
// These four setters pass the other three values through the getters, so the first one used on an
// unplaced control also fixes its remaining twips from the present pixels.
void SetLeft(QWidget* c, double v) { Place(c, v, Top(c), Width(c), Height(c)); }
void SetTop(QWidget* c, double v) { Place(c, Left(c), v, Width(c), Height(c)); }
void SetWidth(QWidget* c, double v) { Place(c, Left(c), Top(c), v, Height(c)); }
void SetHeight(QWidget* c, double v) { Place(c, Left(c), Top(c), Width(c), v); }
float Left(const QWidget* c) { return Get(c, kLeft, c->x()); }
float Top(const QWidget* c) { return Get(c, kTop, c->y()); }
float Width(const QWidget* c) { return Get(c, kWidth, c->width()); }
float Height(const QWidget* c) { return Get(c, kHeight, c->height()); }

void SetFixedClientSize(QWidget* window, double width, double height) {
  // Only the size is recorded; Left() and Top() go on following the window as it moves.
  window->setProperty(kWidth, static_cast<float>(width));
  window->setProperty(kHeight, static_cast<float>(height));
  window->setFixedSize(Px(width), Px(height));
}

void CenterOnScreen(QWidget* window) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The size has to be settled before it is halved, or the window would be centred by a size it
  // does not keep.
  window->adjustSize();
  const QRect area = screen->availableGeometry();
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

QString ProgramFolder() {
  const QString& folder = test_seams::programFolder;
  return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString InFolder(const QString& folder, const QString& name) {
  return folder + QDir::separator() + name;
}

// User input is among these events, so handlers, even the caller's own, may run before this
// returns.
void DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

DialogSeam& Dialogs() {
  static WindowSystemDialogs windowSystem;
  DialogSeam* seam = test_seams::dialogs;
  return seam ? *seam : windowSystem;
}

void MsgBox(const QString& text, MsgIcon icon) {
  Dialogs().MessageBox(text, icon, QString::fromUtf16(kMessageTitle));
}

// "Text|*.txt;*.log|All (*.*)|*.*" becomes "Text (*.txt *.log);;All (*.*)". A last name without a
// pattern is dropped.
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    // A name that already ends with its patterns in brackets is used as it is.
    if (parts[i].endsWith(u'(' + patterns + u')')) {
      out << parts[i];
    } else {
      out << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
  }
  return out.join(QStringLiteral(";;"));
}

void ClipboardClear() { QGuiApplication::clipboard()->clear(); }
void ClipboardSetText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
void ClipboardSetTextBytes(const QByteArray& utf8) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), utf8);
  // The clipboard takes ownership of the data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}
QString ClipboardGetText() { return QGuiApplication::clipboard()->text(); }

// Cancelling empties FileName here and in ShowSave, whatever it held before; callers test for an
// empty name.
void CommonDialog::ShowOpen() { FileName = Dialogs().OpenFileName(Filter); }
void CommonDialog::ShowSave() { FileName = Dialogs().SaveFileName(Filter); }
void CommonDialog::ShowFont() {
  const FontChoice choice = Dialogs().ChooseFont(Flags, FontName, FontSize);
  if (!choice.accepted) return;
  FontName = choice.name;
  FontSize = choice.size;
}

}  // namespace platform
