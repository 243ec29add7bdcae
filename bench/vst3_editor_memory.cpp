// Memory of the VST3 editor in a host process: the bundle loaded as a host loads it, instances initialised
// and active (no audio running), editors attached to windows of the host's and the host's run loop served.
// Reads the process's resident memory (VmRSS) with one editor open after an idle wait, after the host
// switched that editor through every flavor (as automation would), after nine more instances opened
// their editors beside it, and after every editor closed again (the instances stay, as in a session). Needs
// an X display (run under tests/support/with_x_server.sh); bench/README.md gives the figures. Usage:
// tarragon-vst3-memory-bench [idle seconds, default 10] [path of the bundle's .so, default the built one]

#include "host_loop.h"
#include "products/vst3/class_id.h"
#include "test_host.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vst3test;

constexpr ParamID kFlavorParam = 0;
constexpr int kFlavors = 11;
constexpr int kEditors = 10;

double ResidentMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::atof(line.c_str() + 6) / 1024.0;
    }
  }
  return -1.0;
}

double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// One instance with its editor attached to a window of the host's.
struct Editor {
  Editor(IPluginFactory& factory, HostLoop& loop, Display* display)
      : instance(factory, kTarragonClassId.bytes) {
    instance.component->initialize(&host);
    instance.controller->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    instance.processor->setupProcessing(setup);
    instance.component->setActive(1);
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    view = instance.controller->createView("editor");
    view->setFrame(&loop);
    attached = view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk;
  }
  // Closes the editor as a host does when its window closes; the instance lives on.
  void CloseView(Display* display) {
    if (view == nullptr) {
      return;
    }
    if (attached) {
      view->removed();
    }
    view->setFrame(nullptr);
    view->release();
    view = nullptr;
    XDestroyWindow(display, parent);
    parent = 0;
  }
  void Close(Display* display) {
    CloseView(display);
    instance.component->setActive(0);
    instance.controller->setComponentHandler(nullptr);
    instance.component->terminate();
  }

  HostApplication host; // offers no run loop: the view's frame does, as in Ardour
  ComponentHandler handler;
  Instance instance;
  Window parent = 0;
  IPlugView* view = nullptr;
  bool attached = false;
};

void Row(const char* name, double mib, double target) {
  std::printf("%-48s %8.1f MiB   target %5.0f MiB  %s\n", name, mib, target,
              mib <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
  const double idleSeconds = argc > 1 ? std::max(0.0, std::atof(argv[1])) : 10.0;
  const char* bundle = argc > 2 ? argv[2] : TARRAGON_BUNDLE_SO;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display (run under tests/support/with_x_server.sh)\n");
    return 1;
  }
  Module module(bundle);
  IPluginFactory* factory = module.factory();
  if (factory == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", bundle);
    return 1;
  }
  const double loadBefore = LoadAverage();
  int status = 0;
  {
    HostLoop loop;
    std::vector<std::unique_ptr<Editor>> editors;
    editors.push_back(std::make_unique<Editor>(*factory, loop, display));
    if (!editors.front()->attached) {
      std::fprintf(stderr, "the editor did not attach\n");
      status = 1;
    } else {
      const double opened = ResidentMiB();
      loop.RunFor(std::chrono::milliseconds(static_cast<long long>(idleSeconds * 1e3)));
      const double idle = ResidentMiB();

      IEditController& controller = *editors.front()->instance.controller;
      for (int f = 1; f <= kFlavors; ++f) {
        // The host moves FLAVOR (automation); the editor shows it at its next frame.
        controller.setParamNormalized(kFlavorParam, static_cast<double>(f % kFlavors) / (kFlavors - 1));
        loop.RunFor(std::chrono::milliseconds(200));
      }
      const double allFlavors = ResidentMiB();

      for (int i = 1; i < kEditors; ++i) {
        editors.push_back(std::make_unique<Editor>(*factory, loop, display));
        loop.RunFor(std::chrono::milliseconds(100));
      }
      loop.RunFor(std::chrono::milliseconds(2000));
      const double ten = ResidentMiB();

      for (auto& editor : editors) {
        editor->CloseView(display);
      }
      loop.RunFor(std::chrono::milliseconds(500));
      const double closed = ResidentMiB();

      std::printf("VST3 editor memory in a host process (VmRSS); load average %.1f -> %.1f\n", loadBefore,
                  LoadAverage());
      std::printf("%-48s %8.1f MiB\n", "one editor open, first frames", opened);
      char idleName[64];
      std::snprintf(idleName, sizeof idleName, "one editor open, after %.0f s idle%s", idleSeconds,
                    idleSeconds >= 10.0 ? "" : " (target: 10 s)");
      Row(idleName, idle, 80.0);
      Row("after the host showed every flavor", allFlavors, 150.0);
      Row("ten editors open in the process", ten, 200.0);
      std::printf("%-48s %8.1f MiB\n", "after every editor closed", closed);
    }
    for (auto& editor : editors) {
      editor->Close(display);
    }
  }
  factory->release();
  XCloseDisplay(display);
  return status;
}
