/*
 * Keeps watches as shared pointers and turns them into one poll() call together with descriptors
 * the caller passes in. WaitAndDispatch polls a copy of the list, so callbacks may add or remove
 * watches while it dispatches. Remove marks a watch as removed, so a copy that still holds it
 * skips its callback.
 */
#include "framework/platform/fd_watch.h"

#include <algorithm>
#include <poll.h>

namespace platform {

WatchId FdWatchList::Add(int fd, std::function<void()> onReady, bool realTime) {
  auto watch = std::make_shared<Watch>();
  watch->id = mNextId++;
  watch->fd = fd;
  watch->onReady = std::move(onReady);
  watch->realTime = realTime;
  mWatches.push_back(std::move(watch));
  return mWatches.back()->id;
}

void FdWatchList::Remove(WatchId id) {
  for (auto it = mWatches.begin(); it != mWatches.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->removed = true; // a running dispatch may still hold it
      mWatches.erase(it);
      return;
    }
  }
}

std::vector<int> FdWatchList::Fds() const {
  std::vector<int> fds;
  for (const auto& watch : mWatches) {
    if (std::find(fds.begin(), fds.end(), watch->fd) == fds.end()) {
      fds.push_back(watch->fd);
    }
  }
  return fds;
}

bool FdWatchList::AnyRealTime() const {
  return std::any_of(mWatches.begin(), mWatches.end(), [](const auto& watch) { return watch->realTime; });
}

bool FdWatchList::WaitAndDispatch(std::span<pollfd> extra, int timeoutMs) {
  // Copying the shared pointers keeps each polled watch alive, at a fixed index, even if a
  // callback erases it from mWatches.
  const auto snapshot = mWatches;
  std::vector<pollfd> fds(extra.begin(), extra.end());
  for (const auto& watch : snapshot) {
    fds.push_back(pollfd{watch->fd, POLLIN, 0});
  }
  if (fds.empty() && timeoutMs == 0) {
    return false;
  }
  // On timeout or error no watch runs and the revents of extra are cleared, so callers never see
  // stale readiness.
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) {
    for (pollfd& entry : extra) {
      entry.revents = 0;
    }
    return false;
  }
  for (std::size_t i = 0; i < extra.size(); ++i) {
    extra[i].revents = fds[i].revents;
  }
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    const Watch& watch = *snapshot[i];
    if (fds[extra.size() + i].revents != 0 && !watch.removed) {
      watch.onReady();
    }
  }
  return true;
}

} // namespace platform
