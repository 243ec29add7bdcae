#include "framework/app/x11_helper.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <thread>

namespace iplug {

namespace {

Display* gHelperDisplay = nullptr;
XErrorHandler gPreviousHandler = nullptr;

// Errors on the helper's own connection (a window that is not there yet, or gone) are expected and
// harmless; Xlib's default handler would end the process. Others go where they went before.
int IgnoreHelperErrors(Display* display, XErrorEvent* error) {
  if (display == gHelperDisplay) {
    return 0;
  }
  return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

// The window was created on another connection: the server may not have seen that request yet.
bool WaitUntilKnown(Display* d, ::Window id) {
  XWindowAttributes attributes;
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (XGetWindowAttributes(d, id, &attributes) != 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

} // namespace

struct X11Helper::Native {
  Display* display = nullptr;
};

std::unique_ptr<X11Helper> X11Helper::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return nullptr;
  }
  std::unique_ptr<X11Helper> helper(new X11Helper());
  helper->mNative = std::make_unique<Native>();
  helper->mNative->display = display;
  gHelperDisplay = display;
  XErrorHandler previous = XSetErrorHandler(&IgnoreHelperErrors);
  if (previous != &IgnoreHelperErrors) {
    gPreviousHandler = previous;
  }
  return helper;
}

X11Helper::~X11Helper() {
  if (mNative && mNative->display != nullptr) {
    XCloseDisplay(mNative->display);
    gHelperDisplay = nullptr;
  }
}

void X11Helper::MoveWindow(std::uintptr_t window, int x, int y) {
  const auto id = static_cast<::Window>(window);
  if (WaitUntilKnown(mNative->display, id)) {
    XMoveWindow(mNative->display, id, x, y);
    XSync(mNative->display, False);
  }
}

void X11Helper::Raise(std::uintptr_t window) {
  Display* d = mNative->display;
  const auto id = static_cast<::Window>(window);
  XMapRaised(d, id);
  XEvent activate{};
  activate.xclient.type = ClientMessage;
  activate.xclient.window = id;
  activate.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  activate.xclient.format = 32;
  activate.xclient.data.l[0] = 2; // from a pager-like source: window managers honour it
  activate.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
  XSync(d, False);
}

void X11Helper::SetTitle(std::uintptr_t window, const std::string& title) {
  Display* d = mNative->display;
  const auto id = static_cast<::Window>(window);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.c_str());
  const int length = static_cast<int>(title.size());
  XChangeProperty(d, id, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, bytes, length);
  XChangeProperty(d, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
  XSync(d, False);
}

} // namespace iplug
