// File descriptors that a loop of the layer watches while it waits: each watch runs its callback when its
// descriptor is readable, hung up or in error. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

struct pollfd;

namespace platform {

using WatchId = int;

class FdWatchList {
public:
  // The callback must read what is ready (or remove the watch); otherwise the next wait returns at once.
  // `realTime`: what the descriptor brings comes in real time (a child process's answer), see
  // AnyRealTime.
  WatchId Add(int fd, std::function<void()> onReady, bool realTime = false);
  void Remove(WatchId id);
  bool Empty() const { return mWatches.empty(); }
  // The watched descriptors, each once.
  std::vector<int> Fds() const;
  // A watched descriptor answers in real time: a loop with a virtual clock lets real time pass as its
  // clock moves, so that the clock does not run ahead of the answer.
  bool AnyRealTime() const;

  // Sleeps until one of `extra` or of the watched descriptors is ready, or `timeoutMs` passed (-1: no
  // limit, 0: only a look); fills in `extra`'s revents and runs the callbacks of the ready watches; true
  // when something was ready. Re-entrant: a callback may add or remove watches and run nested loops.
  bool WaitAndDispatch(std::span<pollfd> extra, int timeoutMs);

private:
  struct Watch {
    WatchId id = 0;
    int fd = -1;
    std::function<void()> onReady;
    bool realTime = false;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Watch>> mWatches;
  WatchId mNextId = 1;
};

} // namespace platform
