#include "framework/platform/x11_window_holder.h"

#include "framework/platform/x11_native.h"
#include "framework/platform/x11_window_tree.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

HolderWatch::HolderWatch(X11System& system, std::function<void()> withdrawn,
                         std::function<void()> mappedAgain)
    : mSystem(system), mWithdrawn(std::move(withdrawn)), mMappedAgain(std::move(mappedAgain)) {}

HolderWatch::~HolderWatch() {
  Stop();
}

void HolderWatch::Start(::Window window) {
  const X11System::Native& native = mSystem.Shared();
  const ::Window holder = ManagedTopLevel(native.display, window, native.atoms.wmState);
  if (holder != mHolder) {
    Stop();
    if (holder == 0) {
      return;
    }
    mHolder = holder;
    mSystem.AddHolderWatch(holder, *this);
  }
  // Asked once its events are ours, so that no change between the two goes unheard.
  XWindowAttributes attributes{};
  mMapped = !XGetWindowAttributes(native.display, holder, &attributes) || attributes.map_state != IsUnmapped;
}

void HolderWatch::Stop() {
  if (mCheck != 0) {
    mSystem.Loop().RemoveTimer(mCheck);
    mCheck = 0;
  }
  if (mHolder != 0) {
    mSystem.RemoveHolderWatch(mHolder, *this);
    mHolder = 0;
  }
  mMapped = true;
}

void HolderWatch::Changed(int xEventType) {
  if (xEventType == MapNotify) {
    const bool wasMapped = std::exchange(mMapped, true);
    if (!wasMapped && mMappedAgain) {
      mMappedAgain();
    }
    return;
  }
  if (xEventType == UnmapNotify) {
    mMapped = false;
  }
  // Whether its program withdrew it is looked at a moment later (kSettle).
  if (mCheck == 0) {
    mCheck = mSystem.Loop().AddTimer(kSettle, [this] { CheckWithdrawn(); });
  }
}

void HolderWatch::CheckWithdrawn() {
  mSystem.Loop().RemoveTimer(mCheck);
  mCheck = 0;
  Display* d = mSystem.Shared().display;
  XWindowAttributes attributes{};
  if (mHolder == 0 || !XGetWindowAttributes(d, mHolder, &attributes) || attributes.map_state != IsUnmapped) {
    return;
  }
  // A window manager that hides a window it manages (minimised, on another workspace) keeps it normal or
  // iconic, and a prompt's window goes and comes back with it. A window its program hid is withdrawn: no
  // longer marked at all, or marked withdrawn; without a window manager it was never marked.
  const long state = WindowManagerState(d, mHolder, mSystem.Shared().atoms.wmState);
  if (state == NormalState || state == IconicState) {
    return;
  }
  if (mWithdrawn) {
    mWithdrawn();
  }
}

void X11System::AddHolderWatch(unsigned long holder, HolderWatch& watch) {
  if (mHolders.count(holder) == 0) {
    XSelectInput(mNative->display, holder, StructureNotifyMask | PropertyChangeMask);
    RequestsSent();
  }
  mHolders.emplace(holder, &watch);
}

void X11System::RemoveHolderWatch(unsigned long holder, HolderWatch& watch) {
  for (auto [it, end] = mHolders.equal_range(holder); it != end; ++it) {
    if (it->second == &watch) {
      mHolders.erase(it);
      break;
    }
  }
  if (mHolders.count(holder) == 0) {
    XSelectInput(mNative->display, holder, NoEventMask);
    RequestsSent();
  }
}

void X11System::HolderChanged(unsigned long holder, int xEventType) {
  // Copy: a window cancelled may close others, or itself.
  std::vector<HolderWatch*> watches;
  for (auto [it, end] = mHolders.equal_range(holder); it != end; ++it) {
    watches.push_back(it->second);
  }
  for (HolderWatch* watch : watches) {
    const auto [first, end] = mHolders.equal_range(holder);
    if (std::any_of(first, end, [watch](const auto& entry) { return entry.second == watch; })) {
      watch->Changed(xEventType);
    }
  }
}

} // namespace platform
