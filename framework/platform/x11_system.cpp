/*
 * Opens and closes the X connection behind X11System and holds its plain accessors. Open creates
 * the system, adopts the display for the error handler and interns the atoms. The destructor first
 * detaches from any host loop, then closes and releases the display. CaptureWindow reads a shown
 * window's pixels back from the server.
 */
#include "framework/platform/x11_system.h"

#include "framework/platform/x11_errors.h"
#include "framework/platform/x11_native.h"
#include "framework/platform/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <utility>

namespace platform {

X11System::X11System() : mNative(std::make_unique<Native>()), mLoop(std::make_unique<X11Loop>(*this)) {}

std::unique_ptr<X11System> X11System::Open(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (!display) {
    return nullptr;
  }
  // Made with new rather than make_unique, because the constructor is private.
  std::unique_ptr<X11System> system(new X11System());
  system->mNative->display = display;
  // Adopted before the atoms are interned, so errors from that point on reach our handler.
  AdoptDisplay(display);
  system->mNative->atoms = InternAtoms(display);
  return system;
}

X11System::~X11System() {
  // The host loop's watches and timer call into this system, so they are removed before anything
  // else.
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
  // A window that is unmapped or not viewable has no contents to read, so the result is empty with
  // a size of 0 × 0.
  if (!id || !XGetWindowAttributes(d, id, &attributes) || attributes.map_state != IsViewable) {
    return out;
  }
  XImage* image = XGetImage(d, id, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) {
    return out;
  }
  width = attributes.width;
  // The size is only set once the image exists, so any failure leaves both at 0.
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
