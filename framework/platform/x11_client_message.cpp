/*
 * Builds a 32-bit ClientMessage that carries five longs about a window and sends it either to that
 * window or to the root.
 */
#include "framework/platform/x11_client_message.h"

#include <algorithm>

namespace platform {
namespace {

void Send(Display* d, ::Window destination, long mask, ::Window window, Atom type,
          const ClientMessageData& data) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  std::copy(data.begin(), data.end(), e.xclient.data.l);
  XSendEvent(d, destination, False, mask, &e);
}

} // namespace

void SendToWindowMaker(Display* d, ::Window window, Atom type, const ClientMessageData& data) {
  // No mask: the event goes to the client that made the window.
  Send(d, window, NoEventMask, window, type, data);
}

// Sent to the root with the substructure masks, the event reaches a client that selects them
// there, which is where a window manager listens.
void SendToWindowManager(Display* d, ::Window window, Atom type, const ClientMessageData& data) {
  Send(d, DefaultRootWindow(d), SubstructureRedirectMask | SubstructureNotifyMask, window, type, data);
}

} // namespace platform
