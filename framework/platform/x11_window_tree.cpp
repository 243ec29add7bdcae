#include "framework/platform/x11_window_tree.h"

#include <X11/Xatom.h>
#include <cstddef>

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

namespace {

std::vector<::Window> PublishedClients(Display* d, ::Window root, Atom netClientList) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<::Window> clients;
  if (XGetWindowProperty(d, root, netClientList, 0, 1 << 16, False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && data != nullptr) {
    const auto* ids = reinterpret_cast<const long*>(data);
    clients.assign(ids, ids + items);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return clients;
}

// A window manager's frames are a few windows each; the bound keeps a strange tree from costing much.
constexpr std::size_t kMaxWindowsWalked = 4096;

void CollectMarkedClients(Display* d, ::Window parent, Atom wmState, std::size_t& walked,
                          std::vector<::Window>& clients) {
  for (const ::Window child : Children(d, parent)) {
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
