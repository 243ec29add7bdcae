// A prompt's program shows its window as another client would, and the X11 backend makes it transient for
// the window it belongs to, wherever a window manager put it: as a child of the root without one, one or
// two levels inside a frame (openbox; icewm), listed in the root's _NET_CLIENT_LIST or not. Needs an X
// server (tests/support/with_x_server.sh).
#include "framework/platform/x11_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

struct Nesting {
  int depth; // levels of a window manager's frame between the root and the program's window
  bool clientListPublished;
};

std::string Describe(const Nesting& n) {
  return "depth " + std::to_string(n.depth) + (n.clientListPublished ? ", client list" : ", no client list");
}

// The prompt's program: a window of its own connection, marked with the process id and, inside a frame,
// with the state a window manager gives the windows it manages.
class ProgramWindow {
public:
  ProgramWindow(const Nesting& nesting, long pid) : mDisplay(XOpenDisplay(nullptr)) {
    Display* d = mDisplay;
    const ::Window root = DefaultRootWindow(d);
    ::Window parent = root;
    for (int level = 0; level < nesting.depth; ++level) {
      parent = XCreateSimpleWindow(d, parent, 300, 0, 200, 200, 0, 0, 0);
      XMapWindow(d, parent);
      mOutermost = mOutermost != 0 ? mOutermost : parent;
    }
    window = XCreateSimpleWindow(d, parent, 0, 0, 100, 100, 0, 0, 0);
    mOutermost = mOutermost != 0 ? mOutermost : window;
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (nesting.depth > 0) {
      const Atom wmState = XInternAtom(d, "WM_STATE", False);
      const long normal[2] = {NormalState, 0};
      XChangeProperty(d, window, wmState, wmState, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(normal), 2);
    }
    const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    if (nesting.clientListPublished) {
      XChangeProperty(d, root, clientList, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&window), 1);
    } else {
      XDeleteProperty(d, root, clientList);
    }
    XMapWindow(d, window);
    XSync(d, False);
  }
  ~ProgramWindow() {
    XDestroyWindow(mDisplay, mOutermost);
    XCloseDisplay(mDisplay);
  }
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // The window it was made transient for, or 0.
  ::Window TransientFor() const {
    ::Window above = 0;
    return XGetTransientForHint(mDisplay, window, &above) ? above : 0;
  }

  ::Window window = 0;

private:
  Display* mDisplay;
  ::Window mOutermost = 0;
};

TEST(X11PromptWindows, AProgramsWindowIsMadeTransientForOursAtEveryNesting) {
  const auto system = platform::X11System::Open();
  ASSERT_NE(system, nullptr) << "needs an X server";
  const Nesting nestings[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {2, true}};
  long pid = 4000;
  for (const Nesting& nesting : nestings) {
    platform::WindowOptions options;
    options.width = 200;
    options.height = 150;
    options.kind = platform::WindowKind::Main;
    const std::unique_ptr<platform::Window> owner = system->CreateWindow(options);
    ASSERT_TRUE(owner->Realize());
    owner->Show();
    const ProgramWindow program(nesting, ++pid);
    owner->KeepWindowsOfProcessAbove(static_cast<int>(pid), [] { return true; });
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (program.TransientFor() == 0 && std::chrono::steady_clock::now() < deadline) {
      system->ProcessPending(20ms);
    }
    EXPECT_EQ(program.TransientFor(), owner->NativeHandle()) << Describe(nesting);
  }
}

} // namespace
