#include "framework/platform/x11_system.h"

#include "framework/platform/x11_native.h"
#include "framework/platform/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {
namespace {

// Xlib has one error handler per process, and its default ends the process. Another client may destroy a
// window of ours at any time (a host closing the window the editor sits in, a tool closing the standalone's
// window), and the requests we sent for it before we heard of it then fail. On our own connections those
// failures are expected and dropped; every other error, and every error on a host's connections, goes to
// the handler that was there before ours.
std::vector<Display*> gOurDisplays;
XErrorHandler gPreviousHandler = nullptr;

bool IsGoneWindowError(const XErrorEvent& e) {
  return e.error_code == BadWindow || e.error_code == BadDrawable || e.error_code == BadMatch;
}

int HandleXError(Display* d, XErrorEvent* e) {
  if (std::find(gOurDisplays.begin(), gOurDisplays.end(), d) != gOurDisplays.end() && IsGoneWindowError(*e)) {
    return 0;
  }
  return gPreviousHandler != nullptr ? gPreviousHandler(d, e) : 0;
}

void AdoptDisplay(Display* d) {
  if (gOurDisplays.empty()) {
    gPreviousHandler = XSetErrorHandler(HandleXError);
  }
  gOurDisplays.push_back(d);
}

void ReleaseDisplay(Display* d) {
  std::erase(gOurDisplays, d);
  if (!gOurDisplays.empty()) {
    return;
  }
  // A plug-in's code may be unloaded after this: the process must not keep calling into it. A handler
  // set after ours stays where it is.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != HandleXError) {
    XSetErrorHandler(current);
  }
  gPreviousHandler = nullptr;
}

} // namespace

X11System::X11System() : mNative(std::make_unique<Native>()), mLoop(std::make_unique<X11Loop>(*this)) {}

std::unique_ptr<X11System> X11System::Open(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (!display) {
    return nullptr;
  }
  std::unique_ptr<X11System> system(new X11System());
  system->mNative->display = display;
  AdoptDisplay(display);
  system->mNative->atoms = InternAtoms(display);
  return system;
}

X11System::~X11System() {
  DetachFromExternalLoop();
  if (mNative->display) {
    XCloseDisplay(mNative->display);
    ReleaseDisplay(mNative->display);
  }
}

std::unique_ptr<Window> X11System::CreateWindow(const WindowOptions& options) {
  return std::make_unique<X11Window>(*this, options);
}

RunLoop& X11System::Loop() {
  return *mLoop;
}

void X11System::SetProgramName(std::string name) {
  mProgramName = std::move(name);
}

std::string X11System::ProgramName() const {
  // The name the program was started by stands in for one never given.
  return mProgramName.empty() ? std::string(program_invocation_short_name) : mProgramName;
}

int X11System::ConnectionFd() const {
  return ConnectionNumber(mNative->display);
}

std::vector<std::uint32_t> X11System::CaptureWindow(const Window& window, int& width, int& height) const {
  std::vector<std::uint32_t> out;
  width = height = 0;
  Display* d = mNative->display;
  const auto id = static_cast<::Window>(window.NativeHandle());
  XWindowAttributes attributes;
  if (!id || !XGetWindowAttributes(d, id, &attributes) || attributes.map_state != IsViewable) {
    return out;
  }
  XImage* image = XGetImage(d, id, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) {
    return out;
  }
  width = attributes.width;
  height = attributes.height;
  out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return out;
}

} // namespace platform
