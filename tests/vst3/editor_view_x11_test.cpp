// The Tarragon editor view embedded the way a Linux host embeds it: a parent X11 window of the host's,
// a frame offering a polled run loop, attached() and removed(). Needs an X server (run under xvfb-run).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "TestHost.h"
#include "vst3/iplugview.h"

using namespace vst3test;

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

// A host run loop served by hand: readable descriptors and every timer on each turn.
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
      usleep(8000);
    }
  }

  std::vector<std::pair<Linux::IEventHandler*, int>> fds;
  std::vector<Linux::ITimerHandler*> timers;
};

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
  tresult resizeView(IPlugView*, ViewRect*) noexcept override { return kResultOk; }

  PolledLoop& loop;
};

unsigned ChildCount(Display* display, Window parent, Window* first) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, parent, &root, &up, &children, &count);
  if (count > 0 && first != nullptr) {
    *first = children[0];
  }
  if (children != nullptr) {
    XFree(children);
  }
  return count;
}

} // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  Module module(TARRAGON_BUNDLE_SO);
  IPluginFactory* factory = module.factory();
  Check(factory != nullptr, "factory");
  if (factory == nullptr) {
    return 1;
  }
  constexpr unsigned char kClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                          'M',  'w',  'F',  'x',  'T',  'r',  'g',  'n'};
  IPlugView* view = nullptr;
  {
    Instance instance(*factory, reinterpret_cast<const char*>(kClassId));
    view = instance.controller->createView("editor");
  } // the view alone keeps the instance from here on
  Check(view != nullptr, "createView(\"editor\")");
  if (view == nullptr) {
    return 1;
  }
  PolledLoop loop;
  LoopFrame frame(loop);
  view->setFrame(&frame);
  Check(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk, "attached");
  Check(loop.fds.size() == 1 && !loop.timers.empty(), "the editor registers its connection and timers");
  loop.RunFor(std::chrono::milliseconds(500));

  Window child = 0;
  Check(ChildCount(display, parent, &child) == 1, "one child window in the host's window");
  if (child != 0) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, child, &attributes);
    Check(attributes.width == 869 && attributes.height == 652, "child has the editor's size");
    Check(attributes.map_state == IsViewable, "child is shown");
    XImage* image = XGetImage(display, child, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    long painted = 0;
    for (int y = 0; image != nullptr && y < attributes.height; y += 4) {
      for (int x = 0; x < attributes.width; x += 4) {
        painted += XGetPixel(image, x, y) != 0 ? 1 : 0;
      }
    }
    if (image != nullptr) {
      XDestroyImage(image);
    }
    Check(painted > 1000, "the editor painted its window");
  }

  Check(view->removed() == kResultOk, "removed");
  Check(loop.fds.empty() && loop.timers.empty(), "removed unregisters every handler");
  XSync(display, False);
  Check(ChildCount(display, parent, nullptr) == 0, "removed destroys the editor's window");
  view->setFrame(nullptr);
  Check(view->release() == 0, "the view goes with its last reference");
  factory->release();
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  return failures == 0 ? 0 : 1;
}
