// The controls the windows are built from, as thin layers over Qt widgets.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QString>
#include <QToolBar>
#include <vector>

class QAction;
class QMovie;

namespace platform {

// Images addressed by position 1..n; a mask colour is not drawn.
QPixmap MaskedPixmap(const QString& file, QRgb maskColor);

// A toolbar whose buttons are addressed by position (1..n, separators
// included) and by key.
class Toolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit Toolbar(QWidget* parent = nullptr);
  void SetImageList(std::vector<QPixmap> images);
  void AddButton(const QString& key, int image, const QString& tooltip);
  void AddSeparator();
  int Count() const { return static_cast<int>(buttons_.size()); }
  QString Key(int position) const;
  bool IsSeparator(int position) const;
  QAction* Button(int position) const;
  void SetButtonEnabled(int position, bool enabled);
  bool ButtonEnabled(int position) const;

 signals:
  void ButtonClick(const QString& key);

 private:
  struct Entry {
    QString key;
    QAction* action = nullptr;  // the separator's too
    bool separator = false;
  };
  std::vector<Entry> buttons_;
  std::vector<QPixmap> images_;
};

// A progress bar whose properties are single-precision numbers.
class ProgressBar : public QProgressBar {
 public:
  explicit ProgressBar(QWidget* parent = nullptr);
  void SetMin(float v);
  void SetMax(float v);
  void SetValue(float v);
  float Min() const { return min_; }
  float Max() const { return max_; }
  float Value() const { return value_; }

 private:
  float min_ = 0, max_ = 100, value_ = 0;
};

// A picture box: an optional picture drawn at its natural size from the top
// left corner, cut off at the edges.
class PictureBox : public QFrame {
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& picture);
  void SetSunkenBorder(bool on);
  void SetBackColor(const QColor& color);
  // The area inside the border, where contained controls are placed.
  QWidget* Client();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPixmap picture_;
  QWidget* client_ = nullptr;
};

// A drawn line between two points given in twips of the parent.
class LineControl : public QWidget {
 public:
  LineControl(QWidget* parent, double x1, double y1, double x2, double y2, QPalette::ColorRole role);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPalette::ColorRole role_;
};

// A label that reports clicks.
class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(const QString& caption = {}, QWidget* parent = nullptr);
 signals:
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Plays an animated GIF file.
class AnimatedGif : public QLabel {
 public:
  explicit AnimatedGif(QWidget* parent = nullptr);
  bool SetFile(const QString& path);  // false: missing or unreadable; the area stays empty
  void Play();
  bool Playing() const;

 private:
  QMovie* movie_ = nullptr;
};

}  // namespace platform
