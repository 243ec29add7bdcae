// The child windows of an X11 window, as the checks that embed the editor look for the editor's window.
#pragma once

#include <X11/Xlib.h>

namespace vst3test {

// How many children `parent` has; the first (the lowest in stacking order) goes to `first` when asked for.
inline unsigned ChildCount(Display* display, Window parent, Window* first) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, parent, &root, &up, &children, &count);
  if (count > 0 && first != nullptr) {
    *first = children[0];
  }
  if (children != nullptr) {
    XFree(children);
  }
  return count;
}

// The first child of `parent`, or 0.
inline Window FirstChild(Display* display, Window parent) {
  Window first = 0;
  ChildCount(display, parent, &first);
  return first;
}

} // namespace vst3test
