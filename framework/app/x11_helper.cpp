#include "framework/app/x11_helper.h"

#include <X11/Xlib.h>

namespace iplug {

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
  return helper;
}

X11Helper::~X11Helper() {
  if (mNative && mNative->display != nullptr) {
    XCloseDisplay(mNative->display);
  }
}

void X11Helper::MoveWindow(std::uintptr_t window, int x, int y) {
  XMoveWindow(mNative->display, static_cast<::Window>(window), x, y);
  XFlush(mNative->display);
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
  XFlush(d);
}

} // namespace iplug
