/*
 * Runs the backend's own loop. Run, ProcessPending and modal runs all go through Turn, which
 * flushes requests, works out how long it may sleep, waits on the X connection and the watched
 * descriptors together, then dispatches. mQuit, set by Quit, ends Run and modal runs.
 */
#include "framework/platform/x11_system.h"

#include "framework/platform/x11_native.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <poll.h>

namespace platform {

bool X11System::X11Loop::RunModal(const std::function<bool()>& done) {
  while (!done()) {
    if (mSystem.mQuit) {
      return false;
    }
    mSystem.Turn(-1);
  }
  return true;
}

void X11System::Turn(int timeoutMs) {
  Display* d = mNative->display;
  FlushRequests();
  int timeout = timeoutMs;
  // Events Xlib has already read into its queue leave the socket unreadable, so they, like posted
  // events, make the poll return at once.
  if (XEventsQueued(d, QueuedAlready) > 0 || AnyPosted()) {
    timeout = 0;
  } else if (const TimePoint next = mLoop->NextDue(); next != TimePoint::max()) {
    // Rounded up: waking a little before the timer is due would only spin until it is.
    const auto untilTimer = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    const long long capped = std::max(0LL, static_cast<long long>(untilTimer));
    // With no limit the wait is the time to the next timer, capped at 2^30 ms to fit an int. With
    // a limit it is the smaller of the two: 5 ms left and a timeoutMs of 20 waits 5.
    timeout = timeout < 0 ? static_cast<int>(std::min<long long>(capped, 1LL << 30))
                          : static_cast<int>(std::min<long long>(capped, timeout));
  }
  pollfd connection{ConnectionNumber(d), POLLIN, 0};
  mLoop->Watches().WaitAndDispatch({&connection, 1}, timeout);
  ++mTurns;
  DispatchPending(connection.revents != 0, Clock::now());
}

void X11System::ProcessPending(std::chrono::milliseconds wait) {
  Turn(static_cast<int>(std::clamp<long long>(wait.count(), 0, 1LL << 30)));
}

void X11System::Run() {
  mQuit = false;
  while (!mQuit) {
    Turn(-1);
  }
}

void X11System::Quit() {
  mQuit = true;
}

} // namespace platform
