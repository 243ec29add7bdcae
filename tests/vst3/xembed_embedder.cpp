/*
 * Runs the embedder side of XEmbed on its own X connection. The constructor makes and maps the
 * socket window. FindClient and ReadInfo then pick up the socket's first child and its
 * _XEMBED_INFO, and Embed sends EMBEDDED_NOTIFY through Send, which records each opcode in `sent`.
 * Pump drains pending events: it turns focus changes into activation messages, re-addresses key
 * events to the client and records the client's XEmbed opcodes in `received`. Send, Embed, Forward
 * and Pump all address `client`, so FindClient has to have found it first.
 */
#include "xembed_embedder.h"

#include "x11_children.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace vst3test {

XEmbedEmbedder::XEmbedEmbedder(int width, int height, Behaviour hostBehaviour)
    : connection(XOpenDisplay(nullptr)), behaviour(hostBehaviour) {
  // When the display cannot be opened, the window and atoms stay 0 and the destructor skips all
  // cleanup.
  if (connection == nullptr) {
    return;
  }
  // With only_if_exists False the atoms are created if absent, so the client's property and
  // messages can always be matched by atom.
  xembed = XInternAtom(connection, "_XEMBED", False);
  xembedInfo = XInternAtom(connection, "_XEMBED_INFO", False);
  socket = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, 0, 0);
  // A forwarding host takes the keys typed while it has the focus; a reacting one watches its focus. The
  // client's messages come as client messages, which need no mask.
  XSelectInput(connection, socket,
               SubstructureNotifyMask |
                   (behaviour == Behaviour::Forwarding ? KeyPressMask | KeyReleaseMask : FocusChangeMask));
  XMapWindow(connection, socket);
  // XSync waits until the server has created and mapped the window, so its id can be used from
  // another connection at once.
  XSync(connection, False);
}

XEmbedEmbedder::~XEmbedEmbedder() {
  if (connection != nullptr) {
    XDestroyWindow(connection, socket);
    XCloseDisplay(connection);
  }
}

Window XEmbedEmbedder::FindClient() {
  // Takes the lowest child in stacking order, or 0 while there is none, and overwrites any client
  // found earlier.
  client = FirstChild(connection, socket);
  return client;
}

std::optional<XEmbedEmbedder::Info> XEmbedEmbedder::ReadInfo() const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Asks for at most 2 items from offset 0 of type _XEMBED_INFO; when there is no client or the
  // request fails, there is no info.
  if (client == 0 || XGetWindowProperty(connection, client, xembedInfo, 0, 2, False, xembedInfo, &type,
                                        &format, &items, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<Info> info;
  if (type == xembedInfo && format == 32 && items >= 2) {
    // Xlib hands format-32 property data back as an array of C long, so indexing as unsigned long
    // is right on 64-bit too.
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    info = Info{words[0], words[1]};
  }
  // Data can come back even when the type or length check failed, so it is freed in every case.
  if (data != nullptr) {
    XFree(data);
  }
  return info;
}

void XEmbedEmbedder::Send(long opcode, long detail, long data1, long data2) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = client;
  e.xclient.message_type = xembed;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = opcode;
  e.xclient.data.l[2] = detail;
  e.xclient.data.l[3] = data1;
  e.xclient.data.l[4] = data2;
  XSendEvent(connection, client, False, NoEventMask, &e);
  XFlush(connection);
  sent.push_back(opcode);
}

void XEmbedEmbedder::Embed(const Info& info) {
  if ((info.flags & kMapped) != 0) {
    XMapWindow(connection, client);
  }
  // EMBEDDED_NOTIFY carries the socket in data1 and echoes the client's version in data2.
  Send(kEmbeddedNotify, 0, static_cast<long>(socket), static_cast<long>(info.version));
  // Set before the activation messages; Pump only reports focus changes once this is true.
  embedded = true;
  if (behaviour == Behaviour::ReactingToItsFocus) {
    Send(kWindowActivate);
    Send(kFocusIn, kFocusCurrent);
  }
}

void XEmbedEmbedder::EmbedOnceThere() {
  if (FindClient() == 0) {
    return;
  }
  if (const std::optional<Info> info = ReadInfo()) {
    Embed(*info);
  }
}

void XEmbedEmbedder::Focus() {
  XSetInputFocus(connection, socket, RevertToParent, CurrentTime);
  XSync(connection, False);
}

void XEmbedEmbedder::Forward(unsigned long keysym) {
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = connection;
  e.xkey.window = client;
  e.xkey.root = DefaultRootWindow(connection);
  e.xkey.keycode = XKeysymToKeycode(connection, keysym);
  e.xkey.same_screen = True;
  XSendEvent(connection, client, False, NoEventMask, &e);
  e.xkey.type = KeyRelease;
  XSendEvent(connection, client, False, NoEventMask, &e);
  XFlush(connection);
}

void XEmbedEmbedder::Pump() {
  // A reacting host polls for the client on every pump until it is embedded; a forwarding host
  // embeds only when the test calls Embed.
  if (behaviour == Behaviour::ReactingToItsFocus && !embedded) {
    EmbedOnceThere();
  }
  while (XPending(connection) > 0) {
    XEvent e;
    XNextEvent(connection, &e);
    // Focus events only arrive in reacting mode, because only that mode selected FocusChangeMask.
    if ((e.type == FocusIn || e.type == FocusOut) && e.xfocus.window == socket && embedded) {
      Send(e.type == FocusIn ? kWindowActivate : kWindowDeactivate);
    } else if ((e.type == KeyPress || e.type == KeyRelease) && client != 0) {
      // The protocol's way: the same event, addressed to the client, sent without a mask.
      e.xkey.window = client;
      XSendEvent(connection, client, False, NoEventMask, &e);
      ++forwardedKeys;
    } else if (e.type == ClientMessage && e.xclient.message_type == xembed) {
      received.push_back(e.xclient.data.l[1]);
      // data.l[1] holds the opcode; REQUEST_FOCUS is answered with FOCUS_IN whatever the
      // behaviour.
      if (e.xclient.data.l[1] == kRequestFocus) {
        Send(kFocusIn, kFocusCurrent);
      }
    }
  }
  XFlush(connection);
}

} // namespace vst3test
