// A host's run loop served by hand, and the frame that offers it, for the checks that embed the editor in
// an X11 window of their own. Each turn looks at every readable descriptor, fires every timer, then does
// whatever else the host does between turns (its own X events, an embedder's messages).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "framework/vst3/abi/iplugview.h"
#include "test_host.h"

namespace vst3test {

class PolledLoop final : public Linux::IRunLoop {
public:
  tresult queryInterface(const TUID, void** obj) noexcept override {
    *obj = nullptr;
    return kNoInterface;
  }
  VST3TEST_REFCOUNT
  tresult registerEventHandler(Linux::IEventHandler* handler, int fd) noexcept override {
    fds.emplace_back(handler, fd);
    return kResultOk;
  }
  tresult unregisterEventHandler(Linux::IEventHandler* handler) noexcept override {
    std::erase_if(fds, [handler](const auto& entry) { return entry.first == handler; });
    return kResultOk;
  }
  tresult registerTimer(Linux::ITimerHandler* handler, uint64) noexcept override {
    timers.push_back(handler);
    return kResultOk;
  }
  tresult unregisterTimer(Linux::ITimerHandler* handler) noexcept override {
    std::erase(timers, handler);
    return kResultOk;
  }

  void RunFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& [handler, fd] : std::vector(fds)) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
          handler->onFDIsSet(fd);
        }
      }
      for (Linux::ITimerHandler* timer : std::vector(timers)) {
        timer->onTimer();
      }
      if (betweenTurns) {
        betweenTurns();
      }
      usleep(5000);
    }
  }

  // Turns the loop until `done()` holds or `limit` has passed; true when it held. The checks wait this
  // way for what load delays (the X server passing input on, a child process starting), with a generous
  // limit, instead of a fixed time that a busy machine outlasts.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) {
        return false;
      }
      RunFor(std::chrono::milliseconds(1));
    }
    return true;
  }

  // True when no registered descriptor has anything unread.
  [[nodiscard]] bool Drained() const {
    return std::none_of(fds.begin(), fds.end(), [](const auto& entry) {
      pollfd p{entry.second, POLLIN, 0};
      return poll(&p, 1, 0) > 0;
    });
  }

  std::vector<std::pair<Linux::IEventHandler*, int>> fds;
  std::vector<Linux::ITimerHandler*> timers;
  std::function<void()> betweenTurns;
};

// Follows the view's size requests the way hosts do: the host's window takes the size, then onSize. Keeps
// every request for the checks.
class LoopFrame final : public IPlugFrame {
public:
  explicit LoopFrame(PolledLoop& hostLoop) : loop(hostLoop) {}
  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override {
    if (Linux::IRunLoop::iid.matches(interfaceId)) {
      *obj = &loop;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  VST3TEST_REFCOUNT
  tresult resizeView(IPlugView* view, ViewRect* rect) noexcept override {
    requests.push_back(*rect);
    return view->onSize(rect);
  }

  PolledLoop& loop;
  std::vector<ViewRect> requests;
};

} // namespace vst3test
