/*
 * Listens to raw X11 events and calls a function when the window is asked to close. The
 * constructor looks up two atoms and installs the filter, which compares each client message with
 * them; the destructor takes the filter out again.
 */
#include "platform/close_requests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace platform {

namespace {

std::uint32_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
  // The lookup asks only for an existing atom, so an unknown name gives 0, as a failed request
  // does. The reply belongs to the caller and must be freed.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return 0;
  const std::uint32_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

CloseRequests::CloseRequests(QWidget* window, std::function<void()> requested)
    : window_(window), requested_(std::move(requested)) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Without an X11 connection no filter is installed.
  if (!x11 || !x11->connection()) return;
  protocols_ = Atom(x11->connection(), "WM_PROTOCOLS");
  deleteWindow_ = Atom(x11->connection(), "WM_DELETE_WINDOW");
  QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseRequests::~CloseRequests() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool CloseRequests::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || !window_ || protocols_ == 0) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client: 0xA1 & 0x7f = 0x21, a client message.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  if (client->format == 32 && client->type == protocols_ && client->data.data32[0] == deleteWindow_ &&
      client->window == static_cast<xcb_window_t>(window_->winId()))
    requested_();
  return false;  // Qt goes on with it as ever
}

}  // namespace platform
