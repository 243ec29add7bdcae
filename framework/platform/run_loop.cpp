#include "framework/platform/run_loop.h"

#include <algorithm>

namespace platform {

TimerId TimerQueue::Add(std::chrono::milliseconds interval, std::function<void()> callback, TimePoint now) {
  auto timer = std::make_shared<Timer>();
  timer->id = mNextId++;
  timer->interval = std::max(interval, std::chrono::milliseconds(1));
  timer->due = now + timer->interval;
  timer->callback = std::move(callback);
  mTimers.push_back(timer);
  return timer->id;
}

void TimerQueue::Remove(TimerId id) {
  for (auto it = mTimers.begin(); it != mTimers.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->removed = true; // a running FireDue may still hold it
      mTimers.erase(it);
      return;
    }
  }
}

void TimerQueue::FireDue(TimePoint now) {
  const auto snapshot = mTimers;
  for (const auto& timer : snapshot) {
    if (timer->removed || timer->due > now) {
      continue;
    }
    // Schedule the next call before running this one, so that a nested loop inside the callback sees the
    // timer as not due until a full interval later, and a late loop does not fire a burst of catch-ups.
    timer->due += timer->interval;
    if (timer->due <= now) {
      timer->due = now + timer->interval;
    }
    timer->callback();
  }
}

TimePoint TimerQueue::NextDue() const {
  TimePoint next = TimePoint::max();
  for (const auto& timer : mTimers) {
    next = std::min(next, timer->due);
  }
  return next;
}

bool TimerQueue::Empty() const {
  return mTimers.empty();
}

TimerId RunLoop::AddTimer(std::chrono::milliseconds interval, std::function<void()> callback) {
  const TimerId id = mTimers.Add(interval, std::move(callback), Now());
  TimersChanged();
  return id;
}

WatchId RunLoop::WatchFd(int fd, std::function<void()> onReady, bool realTime) {
  const WatchId id = mWatches.Add(fd, std::move(onReady), realTime);
  WatchesChanged();
  return id;
}

void RunLoop::UnwatchFd(WatchId id) {
  mWatches.Remove(id);
  WatchesChanged();
}

void RunLoop::RemoveTimer(TimerId id) {
  mTimers.Remove(id);
  TimersChanged();
}

} // namespace platform
