#include "framework/platform/x11_window.h"

#include "framework/platform/x11_window_tree.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <vector>

namespace platform {

void X11Window::WatchHolder() {
  Display* d = XDisplay();
  const ::Window holder = ManagedTopLevel(d, mId, Atoms().wmState);
  if (holder == mHolder) {
    return;
  }
  StopWatchingHolder();
  if (holder == 0) {
    return;
  }
  // Our connection's own selection on that window: the host's stays as it is.
  XSelectInput(d, holder, StructureNotifyMask | PropertyChangeMask);
  mHolder = holder;
  mSystem.mHolders.emplace(holder, this);
  mSystem.RequestsSent();
}

void X11Window::StopWatchingHolder() {
  if (mHolderCheck != 0) {
    mSystem.Loop().RemoveTimer(mHolderCheck);
    mHolderCheck = 0;
  }
  if (mHolder == 0) {
    return;
  }
  auto& holders = mSystem.mHolders;
  for (auto [it, end] = holders.equal_range(mHolder); it != end; ++it) {
    if (it->second == this) {
      holders.erase(it);
      break;
    }
  }
  if (holders.count(mHolder) == 0) {
    XSelectInput(XDisplay(), mHolder, NoEventMask);
    mSystem.RequestsSent();
  }
  mHolder = 0;
}

void X11Window::HolderChanged() {
  // Looked at a moment later: a window manager updates the state of a window it unmaps, or that its client
  // withdrew, right after the unmapping, and one that takes a shown window in (a window manager starting)
  // unmaps and maps it again.
  if (mHolderCheck == 0) {
    mHolderCheck = mSystem.Loop().AddTimer(kHolderSettle, [this] { CheckHolderWithdrawn(); });
  }
}

void X11Window::CheckHolderWithdrawn() {
  mSystem.Loop().RemoveTimer(mHolderCheck);
  mHolderCheck = 0;
  Display* d = XDisplay();
  XWindowAttributes attributes{};
  if (mHolder == 0 || !XGetWindowAttributes(d, mHolder, &attributes) || attributes.map_state != IsUnmapped) {
    return;
  }
  // A window manager that hides a window it manages (minimised, on another workspace) keeps it normal or
  // iconic, and a prompt's window goes and comes back with it. A window its program hid is withdrawn: no
  // longer marked at all, or marked withdrawn; without a window manager it was never marked.
  const long state = WindowManagerState(d, mHolder, Atoms().wmState);
  if (state == NormalState || state == IconicState) {
    return;
  }
  WindowRegistry::Instance().NotifyOwnerHidden(this);
}

void X11System::HolderChanged(unsigned long holder) {
  // Copy: a window cancelled may close others, or itself.
  std::vector<X11Window*> held;
  for (auto [it, end] = mHolders.equal_range(holder); it != end; ++it) {
    held.push_back(it->second);
  }
  for (X11Window* window : held) {
    const auto [first, end] = mHolders.equal_range(holder);
    if (std::any_of(first, end, [window](const auto& entry) { return entry.second == window; })) {
      window->HolderChanged();
    }
  }
}

} // namespace platform
