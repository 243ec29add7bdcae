// Idle cost of the VST3 editor in a host: the bundle loaded as a host loads it, one instance initialised
// (processing set up and active, no audio running), its editor attached to a window of the host's, and the
// host's run loop served the way a Linux host serves it (poll on the registered descriptors, repeating
// timers at their registered intervals). After a settling pause, counts over a few seconds how often the
// plug-in makes the host's UI thread wake up (timer ticks and descriptor callbacks), and the UI thread's
// CPU time. Needs an X display (run under xvfb-run); bench/README.md gives the figures.
// Usage: tarragon-vst3-idle-bench [seconds, default 10] [path of the bundle's .so, default the built one]

#include "test_host.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/vst3/abi/iplugview.h"

namespace {

using namespace vst3test;
using Clock = std::chrono::steady_clock;

constexpr unsigned char kClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                        'M',  'w',  'F',  'x',  'T',  'r',  'g',  'n'};

// A host's run loop: registered descriptors watched with poll, timers firing at their intervals, every
// wake-up of the loop counted.
class HostLoop final : public Linux::IRunLoop, public IPlugFrame {
public:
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
  tresult resizeView(IPlugView* view, ViewRect* rect) noexcept override { return view->onSize(rect); }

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

  void RunFor(std::chrono::milliseconds span) {
    const Clock::time_point end = Clock::now() + span;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
      Clock::time_point wakeAt = end;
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
    }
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
  long long wakeUps = 0;
  long long timerTicks = 0;
  long long descriptorCalls = 0;
  long long registrations = 0;
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const char* bundle = argc > 2 ? argv[2] : TARRAGON_BUNDLE_SO;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display (run under xvfb-run)\n");
    return 1;
  }
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  Module module(bundle);
  IPluginFactory* factory = module.factory();
  if (factory == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", bundle);
    return 1;
  }
  int status = 0;
  {
    HostApplication host; // offers no run loop: the view's frame does, as in Ardour
    ComponentHandler handler;
    Instance instance(*factory, reinterpret_cast<const char*>(kClassId));
    instance.component->initialize(&host);
    instance.controller->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    instance.processor->setupProcessing(setup);
    instance.component->setActive(1);

    HostLoop loop;
    IPlugView* view = instance.controller->createView("editor");
    view->setFrame(&loop);
    if (view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") != kResultOk) {
      std::fprintf(stderr, "the editor did not attach\n");
      status = 1;
    } else {
      loop.RunFor(std::chrono::milliseconds(2000)); // first frames, the other flavors' art decoded ahead
      const long long wakeUps = loop.wakeUps;
      const long long ticks = loop.timerTicks;
      const long long calls = loop.descriptorCalls;
      const long long registrations = loop.registrations;
      const double cpu0 = ThreadCpuSeconds();
      const Clock::time_point t0 = Clock::now();
      loop.RunFor(std::chrono::seconds(seconds));
      const double span = std::chrono::duration<double>(Clock::now() - t0).count();
      const double cpu = ThreadCpuSeconds() - cpu0;
      std::printf("span                      %.1f s, editor open, nothing moving\n", span);
      std::printf("host loop wake-ups        %.1f per second\n",
                  static_cast<double>(loop.wakeUps - wakeUps) / span);
      std::printf("  timer ticks             %.1f per second\n",
                  static_cast<double>(loop.timerTicks - ticks) / span);
      std::printf("  descriptor callbacks    %.1f per second\n",
                  static_cast<double>(loop.descriptorCalls - calls) / span);
      std::printf("timer registrations       %lld while idle, %zu timers registered at the end\n",
                  loop.registrations - registrations, loop.timers.size());
      std::printf("UI thread CPU             %.3f %% of a core\n", 100.0 * cpu / span);
      view->removed();
    }
    view->setFrame(nullptr);
    view->release();
    instance.component->setActive(0);
    instance.controller->setComponentHandler(nullptr);
    instance.component->terminate();
  }
  factory->release();
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  return status;
}
