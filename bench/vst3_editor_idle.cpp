// Idle cost of the VST3 editor in a host: the bundle loaded as a host loads it, one instance initialised
// (processing set up and active, no audio running), its editor attached to a window of the host's, and the
// host's run loop served the way a Linux host serves it (poll on the registered descriptors, repeating
// timers at their registered intervals). After a settling pause, counts over a few seconds how often the
// plug-in makes the host's UI thread wake up (timer ticks and descriptor callbacks), and the UI thread's
// CPU time: once with nothing moving; while the host sends CUTOFF's, FLAVOR's or SOURCE's value unchanged 50
// times a second (automation played back with the transport stopped); and while it sends CUTOFF a new value
// 50 times a second to an editor whose window the host has hidden (a host that closes its plug-in window
// by hiding it). Frames run on the host's timer: its ticks are the editor's frames. Needs an X display (run
// under tests/support/with_x_server.sh); bench/README.md gives the figures.
// Usage: tarragon-vst3-idle-bench [seconds, default 10] [path of the bundle's .so, default the built one]

#include "host_loop.h"
#include "test_host.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/params.h"
#include "framework/vst3/abi/iplugview.h"
#include "products/vst3/class_id.h"

namespace {

using namespace vst3test;

constexpr auto kHostPushInterval = std::chrono::milliseconds(20);

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Serves the host loop for `seconds` and prints what the plug-in made it do. With `push`, the host sends a
// value to the controller every 20 ms between turns of its loop; those wake-ups are the host's own and are
// not counted.
void Measure(HostLoop& loop, int seconds, const char* what, const std::function<void()>& push) {
  const long long wakeUps = loop.wakeUps;
  const long long ticks = loop.timerTicks;
  const long long calls = loop.descriptorCalls;
  const long long registrations = loop.registrations;
  long long pushes = 0;
  const double cpu0 = ThreadCpuSeconds();
  const Clock::time_point t0 = Clock::now();
  if (!push) {
    loop.RunFor(std::chrono::seconds(seconds));
  } else {
    const Clock::time_point end = t0 + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      push();
      ++pushes;
      loop.RunFor(kHostPushInterval);
    }
  }
  const double span = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = ThreadCpuSeconds() - cpu0;
  std::printf("span                      %.1f s, %s\n", span, what);
  if (push) {
    std::printf("host pushes               %.1f per second\n", static_cast<double>(pushes) / span);
  }
  std::printf("host loop wake-ups        %.1f per second\n",
              static_cast<double>(loop.wakeUps - wakeUps) / span);
  std::printf("  timer ticks (frames)    %.1f per second\n",
              static_cast<double>(loop.timerTicks - ticks) / span);
  std::printf("  descriptor callbacks    %.1f per second\n",
              static_cast<double>(loop.descriptorCalls - calls) / span);
  std::printf("timer registrations       %lld in the span, %zu timers registered at the end\n",
              loop.registrations - registrations, loop.timers.size());
  std::printf("UI thread CPU             %.3f %% of a core, %.3f ms per second\n", 100.0 * cpu / span,
              1000.0 * cpu / span);
}

// The host sends the parameter's current value back, unchanged.
std::function<void()> Unchanged(IEditController* controller, int param) {
  return [controller, param] {
    const auto id = static_cast<ParamID>(param);
    controller->setParamNormalized(id, controller->getParamNormalized(id));
  };
}

// The host sends the parameter a new value each time, back and forth between two.
std::function<void()> Changing(IEditController* controller, int param) {
  return [controller, param, high = false]() mutable {
    high = !high;
    controller->setParamNormalized(static_cast<ParamID>(param), high ? 0.6 : 0.4);
  };
}

} // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const char* bundle = argc > 2 ? argv[2] : TARRAGON_BUNDLE_SO;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display (run under tests/support/with_x_server.sh)\n");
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
    Instance instance(*factory, kTarragonClassId.bytes);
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
      loop.RunFor(std::chrono::milliseconds(2000)); // first frames, the next flavor's art decoded ahead
      IEditController* controller = instance.controller;
      const struct {
        const char* what;
        std::function<void()> push;
      } shown[] = {
          {"editor open, nothing moving", nullptr},
          {"editor open, the host sending CUTOFF unchanged", Unchanged(controller, fe::kParamCutoff)},
          {"editor open, the host sending FLAVOR unchanged", Unchanged(controller, fe::kParamFlavor)},
          {"editor open, the host sending SOURCE unchanged", Unchanged(controller, fe::kParamSource)},
      };
      for (const auto& scenario : shown) {
        Measure(loop, seconds, scenario.what, scenario.push);
        loop.RunFor(std::chrono::milliseconds(500));
      }
      // What a host that closes the plug-in's window by hiding it does: the window that holds the editor
      // is unmapped, and the automation goes on.
      XUnmapWindow(display, parent);
      XSync(display, False);
      loop.RunFor(std::chrono::milliseconds(500));
      Measure(loop, seconds, "editor's window hidden, the host sending CUTOFF new values",
              Changing(controller, fe::kParamCutoff));
      XMapWindow(display, parent);
      XSync(display, False);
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
