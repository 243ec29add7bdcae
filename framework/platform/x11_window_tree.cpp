#include "framework/platform/x11_window_tree.h"

#include <X11/Xatom.h>

namespace platform {

std::vector<::Window> Children(Display* d, ::Window parent) {
  ::Window root = 0;
  ::Window up = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<::Window> list;
  if (XQueryTree(d, parent, &root, &up, &children, &count) && children != nullptr) {
    list.assign(children, children + count);
  }
  if (children != nullptr) {
    XFree(children);
  }
  return list;
}

bool HasProperty(Display* d, ::Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(d, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                        &items, &after, &data);
  if (data != nullptr) {
    XFree(data);
  }
  return status == Success && type != None;
}

long WindowPid(Display* d, ::Window window, Atom netWmPid) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && items == 1 && data != nullptr) {
    pid = *reinterpret_cast<const long*>(data);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return pid;
}

long WindowManagerState(Display* d, ::Window window, Atom wmState) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long state = -1;
  if (XGetWindowProperty(d, window, wmState, 0, 2, False, wmState, &type, &format, &items, &after, &data) ==
          Success &&
      type == wmState && format == 32 && items >= 1 && data != nullptr) {
    state = *reinterpret_cast<const long*>(data);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return state;
}

::Window ManagedTopLevel(Display* d, ::Window window, Atom wmState) {
  ::Window current = window;
  ::Window topmost = 0;
  ::Window managed = 0;
  // Bounded: window trees are shallow, and a server that answers strangely must not hang us.
  for (int depth = 0; current != 0 && depth < 64; ++depth) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, current, &root, &parent, &children, &count)) {
      break;
    }
    if (children != nullptr) {
      XFree(children);
    }
    if (current == root) {
      break;
    }
    topmost = current;
    if (HasProperty(d, current, wmState)) {
      managed = current;
    }
    current = parent;
  }
  return managed != 0 ? managed : topmost;
}

} // namespace platform
