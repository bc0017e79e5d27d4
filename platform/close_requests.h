// The window system's requests to close a window, seen also while a modal
// window (a message box) blocks it: Qt drops those, so that a close asked
// as the message comes up would be lost.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace platform {

// While it lives, calls `requested` for every request to close `window`
// that the window system sends (its close button, Alt+F4, the window
// manager's close), before Qt delivers or drops it. On the X Window System
// only; elsewhere the window's close events are all there is.
class CloseRequests : public QAbstractNativeEventFilter {
 public:
  CloseRequests(QWidget* window, std::function<void()> requested);
  ~CloseRequests() override;
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> requested_;
  std::uint32_t protocols_ = 0;  // the atoms WM_PROTOCOLS and WM_DELETE_WINDOW, 0 off X
  std::uint32_t deleteWindow_ = 0;
};

}  // namespace platform
