/*
 * Polls for the shown top-level windows of one process on the layer's loop, every kInterval, and
 * makes those with no transient-for hint transient for the owner window. Keep starts or restarts
 * the poll, and Look runs on each tick. Look ends the poll once the prompt stops running, the
 * count passes kMaxLooks (200 looks at 50 ms, about ten seconds) or a window was found. Stop
 * removes the timer and drops the running check.
 */
#include "framework/platform/x11_process_windows.h"

#include "framework/platform/x11_native.h"
#include "framework/platform/x11_window_tree.h"

#include <X11/Xutil.h>
#include <utility>

namespace platform {

ProcessWindowsAbove::ProcessWindowsAbove(X11System& system, std::function<::Window()> owner)
    : mSystem(system), mOwner(std::move(owner)) {}

ProcessWindowsAbove::~ProcessWindowsAbove() {
  Stop();
}

void ProcessWindowsAbove::Keep(int pid, std::function<bool()> running) {
  // A nonpositive id or an empty check starts nothing and leaves an earlier look as it is.
  if (pid <= 0 || !running) {
    return;
  }
  mPid = pid;
  mRunning = std::move(running);
  mLooks = 0;
  // An earlier look's timer is kept and now serves the new process.
  if (mTimer == 0) {
    mTimer = mSystem.Loop().AddTimer(kInterval, [this] { Look(); });
  }
}

void ProcessWindowsAbove::Look() {
  // Asked of the prompt, not of the id: once the prompt has ended, the id may name another process.
  const bool running = mRunning && mRunning();
  if (!running || ++mLooks > kMaxLooks || MakeTransient()) {
    Stop();
  }
}

void ProcessWindowsAbove::Stop() {
  if (mTimer != 0) {
    mSystem.Loop().RemoveTimer(mTimer);
    mTimer = 0;
  }
  mRunning = nullptr;
}

bool ProcessWindowsAbove::MakeTransient() {
  const X11System::Native& native = mSystem.Shared();
  Display* d = native.display;
  const ::Window owner = mOwner();
  if (owner == 0) {
    // Having no owner now ends the look, as if a window had been found.
    return true;
  }
  bool found = false;
  const auto adopt = [&](::Window w) {
    // Only shown windows: a toolkit's hidden leader window carries the process id too.
    XWindowAttributes attributes{};
    if (w == owner || WindowPid(d, w, native.atoms.netWmPid) != mPid ||
        !XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) {
      return;
    }
    found = true;
    ::Window already = 0;
    // A window that is already transient for some window keeps its hint.
    if (!XGetTransientForHint(d, w, &already)) {
      XSetTransientForHint(d, w, owner);
    }
  };
  for (const ::Window client : ClientWindows(d, native.atoms.netClientList, native.atoms.wmState)) {
    adopt(client);
  }
  // The hints set above reach the server with the next flush.
  mSystem.RequestsSent();
  return found;
}

} // namespace platform
