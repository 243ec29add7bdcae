// The run loop of a Linux VST3 host, and the frame that offers it, for the checks and benchmarks that load
// the bundle and embed the editor in an X11 window of their own: registered descriptors watched with poll,
// timers firing at their registered intervals, every wake-up of the loop counted, and the view's size
// requests followed the way one of the hosts does and kept.
#pragma once

#include "framework/vst3/abi/iplugview.h"
#include "test_host.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace vst3test {

using Clock = std::chrono::steady_clock;

class HostLoop final : public Linux::IRunLoop, public IPlugFrame {
public:
  // While betweenTurns is set the loop turns at least this often, to do it.
  static constexpr std::chrono::milliseconds kBetweenTurnsEvery{5};

  tresult queryInterface(const TUID interfaceId, void** obj) noexcept override {
    if (Linux::IRunLoop::iid.matches(interfaceId)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() noexcept override { return 1; }
  uint32 release() noexcept override { return 1; }
  tresult resizeView(IPlugView* view, ViewRect* rect) noexcept override {
    requests.push_back(*rect);
    if (sizing == Sizing::Refuses) {
      return kResultFalse;
    }
    if (sizing == Sizing::AsksFirst) {
      ViewRect current{};
      if (view->getSize(&current) != kResultOk) {
        return kInternalError;
      }
      if (current.right - current.left == rect->right - rect->left &&
          current.bottom - current.top == rect->bottom - rect->top) {
        return kResultTrue;
      }
    }
    if (resizeWindow) {
      resizeWindow(rect->right - rect->left, rect->bottom - rect->top);
    }
    return view->onSize(rect);
  }

  tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) noexcept override {
    fds.push_back({handler, fd});
    return kResultOk;
  }
  tresult unregisterEventHandler(Linux::IEventHandler* handler) noexcept override {
    std::erase_if(fds, [handler](const Fd& entry) { return entry.handler == handler; });
    return kResultOk;
  }
  tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) noexcept override {
    timers.push_back({handler, std::chrono::milliseconds(ms), Clock::now() + std::chrono::milliseconds(ms)});
    ++registrations;
    return kResultOk;
  }
  tresult unregisterTimer(Linux::ITimerHandler* handler) noexcept override {
    std::erase_if(timers, [handler](const Timer& timer) { return timer.handler == handler; });
    return kResultOk;
  }

  // Each turn sleeps until a descriptor is readable or a timer is due, calls those handlers, then does
  // whatever else the host does between turns (its own X events, an embedder's messages).
  void RunFor(std::chrono::milliseconds span) {
    const Clock::time_point end = Clock::now() + span;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
      Clock::time_point wakeAt = betweenTurns ? std::min(end, now + kBetweenTurnsEvery) : end;
      for (const Timer& timer : timers) {
        wakeAt = std::min(wakeAt, timer.next);
      }
      std::vector<pollfd> polled;
      for (const Fd& entry : fds) {
        polled.push_back({entry.fd, POLLIN, 0});
      }
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
      const int ready = poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0)));
      if (Clock::now() >= end) {
        break;
      }
      ++wakeUps;
      const std::vector<Fd> watched = fds;
      for (std::size_t i = 0; ready > 0 && i < polled.size(); ++i) {
        if (polled[i].revents != 0) {
          ++descriptorCalls;
          watched[i].handler->onFDIsSet(watched[i].fd);
        }
      }
      const Clock::time_point fired = Clock::now();
      for (const Timer& timer : std::vector(timers)) {
        const auto it = std::find_if(timers.begin(), timers.end(),
                                     [&](const Timer& t) { return t.handler == timer.handler; });
        if (it != timers.end() && it->next <= fired) {
          it->next = fired + it->interval; // like glib: the next tick counts from this one
          ++timerTicks;
          timer.handler->onTimer();
        }
      }
      if (betweenTurns) {
        betweenTurns();
      }
    }
  }

  // Turns the loop until `done()` holds or `limit` has passed; true when it held. The checks wait this
  // way for what load delays (the X server passing input on, a child process starting), with a generous
  // limit, instead of a fixed time that a busy machine outlasts.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= end) {
        return false;
      }
      // Long enough for a whole turn, the host's work between turns included: a turn that would end past
      // the span's end is not taken.
      RunFor(2 * kBetweenTurnsEvery);
    }
    return true;
  }

  // True when no registered descriptor has anything unread.
  [[nodiscard]] bool Drained() const {
    return std::none_of(fds.begin(), fds.end(), [](const Fd& entry) {
      pollfd p{entry.fd, POLLIN, 0};
      return poll(&p, 1, 0) > 0;
    });
  }

  struct Fd {
    Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    Linux::ITimerHandler* handler;
    std::chrono::milliseconds interval;
    Clock::time_point next;
  };
  std::vector<Fd> fds;
  std::vector<Timer> timers;
  // How the host follows the view's size requests. AsksFirst, as the VST3 SDK's example host: it asks
  // getSize, and only when that differs from the size asked for does its window take it, then onSize.
  // ResizesAtOnce, as Ardour and JUCE's host: the window takes it, then onSize. Refuses: neither.
  enum class Sizing { AsksFirst, ResizesAtOnce, Refuses };
  Sizing sizing = Sizing::AsksFirst;
  std::function<void(int width, int height)> resizeWindow; // the host's window takes a size
  std::vector<ViewRect> requests;                          // every size the view asked for, oldest first
  std::function<void()> betweenTurns;
  long long wakeUps = 0;
  long long timerTicks = 0;
  long long descriptorCalls = 0;
  long long registrations = 0;
};

} // namespace vst3test
