// How the X11 backend meets X errors. Xlib has one error handler per process, and its default ends the
// process; the backend installs its own while it has a display open, and this file alone touches it. Only
// the X11 backend includes this. UI thread only.
#pragma once

#include <X11/Xlib.h>

namespace platform {

// `display` is one of ours from now until it is released: its errors for windows already gone are dropped
// (see x11_errors.cpp), and the first one adopted installs the handler.
void AdoptDisplay(Display* display);
// The last one released puts back the handler that was there before ours.
void ReleaseDisplay(Display* display);

// While it lives, the errors on one of our displays are caught here instead of handled: for a request whose
// failure is its answer (a server that cannot attach our shared memory). Sync the display before it ends.
class XErrorCatcher {
public:
  explicit XErrorCatcher(Display* display);
  ~XErrorCatcher();
  XErrorCatcher(const XErrorCatcher&) = delete;
  XErrorCatcher& operator=(const XErrorCatcher&) = delete;

  // Whether an error on the display arrived since the catcher was made.
  [[nodiscard]] bool Caught() const { return mCaught; }

private:
  bool mCaught = false;
};

} // namespace platform
