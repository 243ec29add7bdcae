// A frame-sized image in memory shared with the X server (MIT-SHM), where the server offers it: an area is
// copied into it and the server reads it from there, instead of every pixel crossing the socket. Part of the
// X11 backend. UI thread only.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace platform {

class SharedImage {
public:
  // True when the image of this size exists or could be made; false (for good, once it fails) when the
  // server has no MIT-SHM or cannot reach our memory (a remote display).
  bool Ensure(Display* d, Visual* visual, int width, int height);
  // Copies the area (x, y, w, h) of the frame `pixels` into the image and has the server draw it.
  void Put(Display* d, ::Window window, GC gc, const unsigned char* pixels, int stride, int x, int y, int w,
           int h);
  void Release(Display* d);

private:
  void Fail(Display* d);

  XImage* mImage = nullptr;
  XShmSegmentInfo mInfo{};
  bool mAttached = false;
  bool mInFlight = false;
  bool mUnavailable = false;
};

} // namespace platform
