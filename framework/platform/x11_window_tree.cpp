/*
 * Reads the X window tree and window properties over a given connection, for windows of any
 * client. Children and HasProperty are the base queries. ReadItems fetches the 32-bit items of a
 * property of one expected type, and WindowPid, WindowManagerState and HasWindowState take its
 * first item or search it. ClientWindows prefers the root's published client list and otherwise
 * walks below the root's children with a bounded count. ManagedTopLevel climbs parent by parent
 * from a window toward the root. Each query is a round trip to the server, and each buffer Xlib
 * returns is freed here.
 */
#include "framework/platform/x11_window_tree.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <cstddef>

namespace platform {

std::vector<::Window> Children(Display* d, ::Window parent) {
  ::Window root = 0;
  ::Window up = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<::Window> list;
  // XQueryTree returns zero when it fails, as when `parent` is gone; the list then stays empty,
  // and `children` is freed whether or not the query succeeded.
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
  // Asking for zero items of any type still reports the property's type (None when it is absent)
  // without sending its data.
  const int status = XGetWindowProperty(d, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                        &items, &after, &data);
  if (data != nullptr) {
    XFree(data);
  }
  return status == Success && type != None;
}

namespace {

// The 32-bit items of `window`'s `property` when it has `type` (at most `maxItems`); empty otherwise.
std::vector<long> ReadItems(Display* d, ::Window window, Atom property, Atom type, long maxItems) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // Asking for exactly `type` makes a property of another type come back with its real type and no
  // items, so the checks below leave `values` empty.
  if (XGetWindowProperty(d, window, property, 0, maxItems, False, type, &actualType, &format, &items, &after,
                         &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    // Xlib hands 32-bit items over as longs.
    const auto* first = reinterpret_cast<const long*>(data);
    // `items` is at most `maxItems`, since the request asked for that many 32-bit units.
    values.assign(first, first + items);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return values;
}

long FirstItem(const std::vector<long>& items) {
  // An empty list, from a missing, mistyped or non-32-bit property, gives -1.
  return items.empty() ? -1 : items.front();
}

} // namespace

long WindowPid(Display* d, ::Window window, Atom netWmPid) {
  return FirstItem(ReadItems(d, window, netWmPid, XA_CARDINAL, 1));
}

long WindowManagerState(Display* d, ::Window window, Atom wmState) {
  // WM_STATE's type is the WM_STATE atom itself; its first item is the state, hence the same atom
  // twice.
  return FirstItem(ReadItems(d, window, wmState, wmState, 2));
}

bool HasWindowState(Display* d, ::Window window, Atom netWmState, Atom state) {
  // Only the first 64 atoms of _NET_WM_STATE are searched.
  const std::vector<long> states = ReadItems(d, window, netWmState, XA_ATOM, 64);
  return std::find(states.begin(), states.end(), static_cast<long>(state)) != states.end();
}

namespace {

std::vector<::Window> PublishedClients(Display* d, ::Window root, Atom netClientList) {
  // A root without the list gives none, and ClientWindows then falls back to walking the tree.
  const std::vector<long> ids = ReadItems(d, root, netClientList, XA_WINDOW, 1 << 16);
  return std::vector<::Window>(ids.begin(), ids.end());
}

// A window manager's frames are a few windows each; the bound keeps a strange tree from costing much.
constexpr std::size_t kMaxWindowsWalked = 4096;

void CollectMarkedClients(Display* d, ::Window parent, Atom wmState, std::size_t& walked,
                          std::vector<::Window>& clients) {
  for (const ::Window child : Children(d, parent)) {
    // `walked` is shared by every call of one ClientWindows, so the bound holds for the whole
    // walk; once it is passed, each level returns at its next child.
    if (++walked > kMaxWindowsWalked) {
      return;
    }
    if (HasProperty(d, child, wmState)) {
      clients.push_back(child); // a client's own subwindows are not top-level windows
    } else {
      CollectMarkedClients(d, child, wmState, walked, clients);
    }
  }
}

} // namespace

std::vector<::Window> ClientWindows(Display* d, Atom netClientList, Atom wmState) {
  const ::Window root = DefaultRootWindow(d);
  std::vector<::Window> clients = PublishedClients(d, root, netClientList);
  if (!clients.empty()) {
    return clients;
  }
  std::size_t walked = 0;
  for (const ::Window top : Children(d, root)) {
    // Each child of the root is listed, marked or not (without a window manager none is marked),
    // and only unmarked ones are searched below.
    clients.push_back(top);
    if (!HasProperty(d, top, wmState)) {
      CollectMarkedClients(d, top, wmState, walked, clients);
    }
  }
  return clients;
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
    // XQueryTree names `current` as the root only when it is the root, so `topmost` holds the
    // root's child from the step before.
    if (current == root) {
      break;
    }
    topmost = current;
    if (HasProperty(d, current, wmState)) {
      // Overwritten at each higher marked window, so the outermost marked one wins.
      managed = current;
    }
    current = parent;
  }
  // Example: our window inside a host's marked window W, inside a frame F under the root, gives
  // managed W and topmost F, so W is returned; a window already gone leaves both at 0.
  return managed != 0 ? managed : topmost;
}

} // namespace platform
