// Timers, watched file descriptors and nested modal loops. Every loop of the layer (headless, standalone
// X11, a host's run loop) serves the same timer queue, and every nested modal loop keeps serving it: a
// timer may fire again while one of its own callbacks is still running further up the stack. A loop that
// has nothing to do sleeps until the next timer is due or something arrives; it never polls. UI thread
// only.
#pragma once

#include "framework/platform/fd_watch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using TimerId = int;

class TimerQueue {
public:
  TimerId Add(std::chrono::milliseconds interval, std::function<void()> callback, TimePoint now);
  void Remove(TimerId id);
  // Fires every timer due at `now` once; re-entrant (callbacks may run nested loops that call it again).
  void FireDue(TimePoint now);
  // The earliest due time, or TimePoint::max() without timers.
  TimePoint NextDue() const;
  bool Empty() const;

private:
  struct Timer {
    TimerId id = 0;
    std::chrono::milliseconds interval{};
    TimePoint due{};
    std::function<void()> callback;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Timer>> mTimers;
  TimerId mNextId = 1;
};

class RunLoop {
public:
  virtual ~RunLoop() = default;

  virtual TimePoint Now() const = 0;
  // Repeating timer; the first call comes one interval from now. UI thread.
  TimerId AddTimer(std::chrono::milliseconds interval, std::function<void()> callback);
  void RemoveTimer(TimerId id);
  // Runs `onReady` whenever the loop finds `fd` readable (or hung up); see FdWatchList::Add. Our own loops
  // wake for it; under a host's run loop the host watches it too. UI thread.
  // `realTime`: see FdWatchList::Add (a child process's output).
  WatchId WatchFd(int fd, std::function<void()> onReady, bool realTime = false);
  void UnwatchFd(WatchId id);
  // Serves events and timers until `done()` is true. Returns false when the loop can make no more
  // progress (nothing could ever make `done` true) or was shut down. Nested calls are allowed. UI thread.
  [[nodiscard]] virtual bool RunModal(const std::function<bool()>& done) = 0;

protected:
  // A timer was added or removed: a loop that a host wakes for its timers asks for the next wake-up here.
  virtual void TimersChanged() {}
  // A descriptor watch was added or removed: a loop that a host wakes passes the set on to the host here.
  virtual void WatchesChanged() {}

  TimerQueue mTimers;
  FdWatchList mWatches;
};

} // namespace platform
