// Reading another client's part of the X window tree: children, properties, the top-level window that
// holds a window. Only the X11 backend includes this. UI thread only.
#pragma once

#include <X11/Xlib.h>
#include <vector>

namespace platform {

// The children of `parent`, bottom first; empty when it is gone.
[[nodiscard]] std::vector<::Window> Children(Display* d, ::Window parent);
[[nodiscard]] bool HasProperty(Display* d, ::Window window, Atom property);
// The process id a window names in _NET_WM_PID (`netWmPid`), or -1.
[[nodiscard]] long WindowPid(Display* d, ::Window window, Atom netWmPid);
// The state a window manager gives a window it manages (WM_STATE, `wmState`: NormalState, IconicState or
// WithdrawnState), or -1 when it gives none.
[[nodiscard]] long WindowManagerState(Display* d, ::Window window, Atom wmState);
// Whether a window manager gave a window `state` among the ones it lists in _NET_WM_STATE (`netWmState`).
[[nodiscard]] bool HasWindowState(Display* d, ::Window window, Atom netWmState, Atom state);
// The top-level windows of the display's programs: the root's client list (`netClientList`) where a window
// manager publishes one; else each child of the root and, inside one that is not a client itself (a window
// manager's frame), the clients it marks (`wmState`) at any depth below.
[[nodiscard]] std::vector<::Window> ClientWindows(Display* d, Atom netClientList, Atom wmState);
// The outermost window holding `window` that a window manager manages (it carries `wmState`); without one,
// the child of the root that holds it; 0 when the window is gone.
[[nodiscard]] ::Window ManagedTopLevel(Display* d, ::Window window, Atom wmState);

} // namespace platform
