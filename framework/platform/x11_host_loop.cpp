#include "framework/platform/x11_system.h"

#include "framework/platform/x11_native.h"

#include <algorithm>
#include <vector>

namespace platform {

bool X11System::AttachToExternalLoop(ExternalLoop& loop) {
  DetachFromExternalLoop();
  if (!loop.WatchFd(ConnectionFd(), [this] { DispatchPending(true, Clock::now()); })) {
    return false;
  }
  mExternal = &loop;
  WatchesChanged();
  ArmHostTimer();
  return true;
}

void X11System::DetachFromExternalLoop() {
  if (mExternal) {
    StopHostTimer();
    UnwatchHostFds();
    mExternal->UnwatchFd(ConnectionFd());
    mExternal = nullptr;
  }
}

void X11System::TimersChanged() {
  // Inside a dispatch the host's timer is armed once at its end.
  if (mExternal != nullptr && mDispatchDepth == 0) {
    ArmHostTimer();
  }
}

void X11System::WatchesChanged() {
  if (mExternal == nullptr) {
    return;
  }
  const std::vector<int> wanted = mLoop->Watches().Fds();
  for (const int fd : std::vector(mHostFds)) {
    if (std::find(wanted.begin(), wanted.end(), fd) == wanted.end()) {
      mExternal->UnwatchFd(fd);
      std::erase(mHostFds, fd);
    }
  }
  bool missing = false;
  for (const int fd : wanted) {
    if (std::find(mHostFds.begin(), mHostFds.end(), fd) != mHostFds.end()) {
      continue;
    }
    if (fd != ConnectionFd() && mExternal->WatchFd(fd, [this] { HostWatchReady(); })) {
      mHostFds.push_back(fd);
    } else {
      missing = true;
    }
  }
  mHostMissesWatches = missing;
  if (mDispatchDepth == 0) {
    ArmHostTimer();
  }
}

void X11System::HostWatchReady() {
  mLoop->Watches().WaitAndDispatch({}, 0);
  // What the callbacks asked of the server and the timers they added are served as after any dispatch.
  DispatchPending(false, Clock::now());
}

void X11System::UnwatchHostFds() {
  for (const int fd : mHostFds) {
    mExternal->UnwatchFd(fd);
  }
  mHostFds.clear();
  mHostMissesWatches = false;
}

void X11System::HostTick() {
  mHostTimerNext = Clock::now() + mHostTimerInterval;
  // The host wakes us on its own schedule; watched descriptors get a look on each tick. A timer due before
  // the middle of the next tick fires now: the host's ticks and our timers run at nearly the same rate,
  // and waiting for a strictly later tick would drop every other frame when the host ticks a little early.
  mLoop->Watches().WaitAndDispatch({}, 0);
  DispatchPending(false, Clock::now() + kHostTimerInterval / 2);
}

void X11System::ArmHostTimer() {
  const TimePoint now = Clock::now();
  TimePoint next = mLoop->NextDue();
  if (mHostMissesWatches) {
    next = std::min(next, now + kHostTimerInterval);
  }
  if (next == TimePoint::max()) {
    StopHostTimer();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
  const auto interval = std::max(wait, std::chrono::milliseconds(1));
  if (mHostTimerInterval.count() > 0) {
    // The running timer's next tick, or the one after it, serves the next due timer: a frame comes at most
    // one tick late, and a host whose ticks wander does not make us register again on every frame.
    const auto drift = mHostTimerNext > next ? mHostTimerNext - next : next - mHostTimerNext;
    if (drift <= kHostTimerInterval) {
      return;
    }
  }
  mHostTimerInterval =
      mExternal->StartTimer(interval, [this] { HostTick(); }) ? interval : std::chrono::milliseconds(0);
  mHostTimerNext = now + interval;
}

void X11System::StopHostTimer() {
  if (mExternal != nullptr && mHostTimerInterval.count() > 0) {
    mExternal->StopTimer();
  }
  mHostTimerInterval = std::chrono::milliseconds(0);
}

} // namespace platform
