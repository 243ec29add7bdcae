// Every atom the X11 backend uses, in one struct, interned once per display in one round trip. Only the X11
// backend and its tests use this. Interning: UI thread; the struct itself any thread.
#pragma once

// Xlib's display type, declared as Xlib declares it, so that this header does not bring Xlib's macros in.
typedef struct _XDisplay Display;

namespace platform {

// Each member is an X atom (Xlib's Atom); every one has its name in the table that InternAtoms reads.
struct X11Atoms {
  unsigned long wmDeleteWindow = 0; // the window manager's close request (WM_DELETE_WINDOW)
  unsigned long wmProtocols = 0;
  unsigned long wmState = 0; // set by a window manager on the windows it manages
  unsigned long netActiveWindow = 0;
  unsigned long netWmName = 0;
  unsigned long utf8String = 0;
  unsigned long xembed = 0;
  unsigned long xembedInfo = 0;
  unsigned long netWmPid = 0;
  unsigned long netWmWindowType = 0;
  unsigned long netWmWindowTypeNormal = 0;
  unsigned long netWmWindowTypeDialog = 0;
  unsigned long netWmState = 0;
  unsigned long netWmStateModal = 0;
  unsigned long netWmStateFullscreen = 0;
  unsigned long netClientList = 0; // the windows a window manager manages, published on the root
};

// The atoms of `display`, created where the server does not know them yet. UI thread.
[[nodiscard]] X11Atoms InternAtoms(Display* display);

} // namespace platform
