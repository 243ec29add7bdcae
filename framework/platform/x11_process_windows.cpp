#include "framework/platform/x11_window.h"

#include "framework/platform/x11_window_tree.h"

#include <X11/Xutil.h>
#include <utility>

namespace platform {

void X11Window::KeepWindowsOfProcessAbove(int pid, std::function<bool()> running) {
  if (mId == 0 || pid <= 0 || !running) {
    return;
  }
  mAdoptedPid = pid;
  mAdoptRunning = std::move(running);
  mAdoptLooks = 0;
  if (mAdoptTimer == 0) {
    mAdoptTimer = mSystem.Loop().AddTimer(kAdoptInterval, [this] { LookForProcessWindows(); });
  }
}

void X11Window::LookForProcessWindows() {
  // Asked of the prompt, not of the id: once the prompt has ended, the id may name another process.
  const bool running = mAdoptRunning && mAdoptRunning();
  if (!running || ++mAdoptLooks > kMaxAdoptLooks || MakeProcessWindowsTransient()) {
    StopAdopting();
  }
}

void X11Window::StopAdopting() {
  if (mAdoptTimer != 0) {
    mSystem.Loop().RemoveTimer(mAdoptTimer);
    mAdoptTimer = 0;
  }
  mAdoptRunning = nullptr;
}

bool X11Window::MakeProcessWindowsTransient() {
  Display* d = XDisplay();
  const Atom netWmPid = Atoms().netWmPid;
  const auto owner = static_cast<::Window>(TopLevelHandle());
  if (owner == 0) {
    return owner == 0;
  }
  bool found = false;
  const auto adopt = [&](::Window w) {
    // Only shown windows: a toolkit's hidden leader window carries the process id too.
    XWindowAttributes attributes{};
    if (w == owner || WindowPid(d, w, netWmPid) != mAdoptedPid || !XGetWindowAttributes(d, w, &attributes) ||
        attributes.map_state != IsViewable) {
      return;
    }
    found = true;
    ::Window already = 0;
    if (!XGetTransientForHint(d, w, &already)) {
      XSetTransientForHint(d, w, owner);
    }
  };
  for (const ::Window client : ClientWindows(d, Atoms().netClientList, Atoms().wmState)) {
    adopt(client);
  }
  mSystem.RequestsSent();
  return found;
}

} // namespace platform
