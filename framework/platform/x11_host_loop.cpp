#include "framework/platform/x11_system.h"

#include "framework/platform/x11_native.h"

#include <algorithm>
#include <utility>

// A host may walk its tables of descriptor handlers and of timers as they are while it calls them (the
// VST3 SDK's editorhost does): a registration made or removed from inside one of its calls can break the
// walk or destroy the running callback. So the host watches only two descriptors of ours, from the attach
// to the detach: the X connection and the wake-up below. The descriptors our own loop watches (a prompt's
// child) stay there and get a look on each tick of the host's timer, which runs while one is watched. The
// host's timer is changed from inside a descriptor call or outside the host's calls, never from inside its
// own tick: a tick that finds it must change sends the wake-up, and the change is made in that call.

namespace platform {

bool X11System::AttachToExternalLoop(ExternalLoop& loop) {
  DetachFromExternalLoop();
  if (mHostTimerWake.Fd() < 0 ||
      !loop.WatchFd(ConnectionFd(), [this] { DispatchPending(true, Clock::now()); })) {
    return false;
  }
  if (!loop.WatchFd(mHostTimerWake.Fd(), [this] {
        if (mHostTimerWake.Take()) {
          ArmHostTimer();
        }
      })) {
    loop.UnwatchFd(ConnectionFd());
    return false;
  }
  mExternal = &loop;
  ArmHostTimer();
  return true;
}

void X11System::DetachFromExternalLoop() {
  if (mExternal) {
    StopHostTimer();
    mExternal->UnwatchFd(mHostTimerWake.Fd());
    mExternal->UnwatchFd(ConnectionFd());
    (void)mHostTimerWake.Take();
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
  TimersChanged();
}

void X11System::HostTick() {
  const bool outerTick = std::exchange(mInHostTick, true);
  mHostTimerNext = Clock::now() + mHostTimerInterval;
  // The host wakes us on its own schedule; watched descriptors get a look on each tick. A timer due before
  // the middle of the next tick fires now: the host's ticks and our timers run at nearly the same rate,
  // and waiting for a strictly later tick would drop every other frame when the host ticks a little early.
  mLoop->Watches().WaitAndDispatch({}, 0);
  DispatchPending(false, Clock::now() + kHostTimerInterval / 2);
  mInHostTick = outerTick;
  if (mExternal != nullptr && NeededHostTimer(Clock::now()).has_value()) {
    mHostTimerWake.Send();
  }
}

std::optional<std::chrono::milliseconds> X11System::NeededHostTimer(TimePoint now) const {
  TimePoint next = mLoop->NextDue();
  if (!mLoop->Watches().Empty()) {
    next = std::min(next, now + kHostTimerInterval);
  }
  const bool running = mHostTimerInterval.count() > 0;
  if (next == TimePoint::max()) {
    return running ? std::optional(std::chrono::milliseconds(0)) : std::nullopt;
  }
  if (running) {
    // The running timer's next tick, or the one after it, serves the next due timer: a frame comes at most
    // one tick late, and a host whose ticks wander does not make us register again on every frame.
    const auto drift = mHostTimerNext > next ? mHostTimerNext - next : next - mHostTimerNext;
    if (drift <= kHostTimerInterval) {
      return std::nullopt;
    }
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
  return std::max(wait, std::chrono::milliseconds(1));
}

void X11System::ArmHostTimer() {
  if (mInHostTick) {
    return; // decided at the tick's end
  }
  const TimePoint now = Clock::now();
  const std::optional<std::chrono::milliseconds> interval = NeededHostTimer(now);
  if (!interval.has_value()) {
    return;
  }
  if (interval->count() == 0) {
    StopHostTimer();
    return;
  }
  mHostTimerInterval =
      mExternal->StartTimer(*interval, [this] { HostTick(); }) ? *interval : std::chrono::milliseconds(0);
  mHostTimerNext = now + *interval;
}

void X11System::StopHostTimer() {
  if (mExternal != nullptr && mHostTimerInterval.count() > 0) {
    mExternal->StopTimer();
  }
  mHostTimerInterval = std::chrono::milliseconds(0);
}

} // namespace platform
