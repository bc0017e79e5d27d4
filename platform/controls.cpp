/*
 * Thin layers that turn calls by position, float or twips into Qt ones. A Toolbar needs its
 * pictures before its buttons, as AddButton takes the icon from the image list at that moment;
 * buttons and separators then share one list, which the positions index. PictureBox keeps an
 * optional child fitted inside its frame, and AnimatedGif loads in one call and starts in another.
 */
#include "platform/controls.h"

#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include "platform/forms.h"

namespace platform {

QPixmap MaskedPixmap(const QString& file, QRgb maskColor) {
  QImage image(file);
  if (image.isNull()) return {};
  // With 32 bits a pixel, a scan line can be walked as QRgb values.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Alpha is left out of the comparison: for the mask 0xffc0c0c0 a pixel 0x80c0c0c0 matches too,
    // and becomes 0, fully transparent.
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xffffff) == (maskColor & 0xffffff)) line[x] = 0;
  }
  return QPixmap::fromImage(image);
}

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(20, 20));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void Toolbar::SetImageList(std::vector<QPixmap> images) { images_ = std::move(images); }

void Toolbar::AddButton(const QString& key, int image, const QString& tooltip) {
  QAction* action = addAction(QString());
  // Image 1 is images_[0]; 0 or a number past the list leaves the button without an icon.
  if (image >= 1 && image <= static_cast<int>(images_.size())) action->setIcon(images_[image - 1]);
  action->setToolTip(tooltip);
  if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
    button->setFixedSize(27, 26);
    // A click must not take the keyboard focus from the control being used.
    button->setFocusPolicy(Qt::NoFocus);
  }
  buttons_.push_back({key, action, false});
  connect(action, &QAction::triggered, this, [this, key] { emit ButtonClick(key); });
}

// A separator uses up a position: after a button and a separator, the next button is number 3.
void Toolbar::AddSeparator() { buttons_.push_back({{}, addSeparator(), true}); }

QString Toolbar::Key(int position) const {
  return position >= 1 && position <= Count() ? buttons_[position - 1].key : QString();
}

bool Toolbar::IsSeparator(int position) const {
  return position >= 1 && position <= Count() && buttons_[position - 1].separator;
}

// Null outside 1..Count(), which SetButtonEnabled and ButtonEnabled rely on for their own range
// check.
QAction* Toolbar::Button(int position) const {
  return position >= 1 && position <= Count() ? buttons_[position - 1].action : nullptr;
}

void Toolbar::SetButtonEnabled(int position, bool enabled) {
  if (QAction* action = Button(position)) action->setEnabled(enabled);
}

bool Toolbar::ButtonEnabled(int position) const {
  QAction* action = Button(position);
  return action && action->isEnabled();
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 100);
}

void ProgressBar::SetMin(float v) {
  min_ = v;
  setMinimum(static_cast<int>(v));
}
void ProgressBar::SetMax(float v) {
  max_ = v;
  setMaximum(static_cast<int>(v));
}
// The bar gets the whole part, the getter the exact number: 33.9 draws as 33 and Value() gives
// 33.9.
void ProgressBar::SetValue(float v) {
  value_ = v;
  setValue(static_cast<int>(v));
}

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {}

void PictureBox::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureBox::SetSunkenBorder(bool on) {
  setFrameStyle(on ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
  setLineWidth(2);
  // A new frame changes contentsRect() without a resize event, so the client is refitted here too.
  if (client_) client_->setGeometry(contentsRect());
}

void PictureBox::SetBackColor(const QColor& color) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
}

QWidget* PictureBox::Client() {
  if (!client_) {
    client_ = new QWidget(this);
    client_->setGeometry(contentsRect());
    // A child added to a parent already on screen stays hidden until shown.
    client_->show();
  }
  return client_;
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (client_) client_->setGeometry(contentsRect());
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (picture_.isNull()) return;
  QPainter painter(this);
  const QRect inner = contentsRect();
  painter.setClipRect(inner);
  painter.drawPixmap(inner.topLeft(), picture_);
}

// The points may come in either order. From (0, 300) to (1500, 300) the height 0 is raised to 15
// twips, giving 100 by 1 pixels.
LineControl::LineControl(QWidget* parent, double x1, double y1, double x2, double y2,
                         QPalette::ColorRole role)
    : QWidget(parent), role_(role) {
  // A horizontal or vertical rule, one pixel thick.
  Place(this, std::min(x1, x2), std::min(y1, y2), std::max(std::abs(x2 - x1), kTwipsPerPixel),
        std::max(std::abs(y2 - y1), kTwipsPerPixel));
}

void LineControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(role_));
}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

void Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Releasing the button outside the label cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

AnimatedGif::AnimatedGif(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignLeft | Qt::AlignTop); }

bool AnimatedGif::SetFile(const QString& path) {
  auto* movie = new QMovie(path, QByteArray(), this);
  // The new movie is checked before the old one goes, so a failed call keeps what was shown.
  if (!movie->isValid()) {
    delete movie;
    return false;
  }
  delete movie_;
  movie_ = movie;
  setMovie(movie_);
  return true;
}

void AnimatedGif::Play() {
  if (movie_) movie_->start();
}

bool AnimatedGif::Playing() const { return movie_ && movie_->state() == QMovie::Running; }

}  // namespace platform
