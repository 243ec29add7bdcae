// The X11 backend's one error handler: on one of its displays, an error inside a catcher is caught, an error
// for a window already gone is dropped, and anything else goes to the handler that was there before, which
// is back once the last display is released. Needs an X server (tests/support/with_x_server.sh).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib's macros clash with names above.
#include "framework/platform/x11_errors.h"

namespace {

std::vector<int> gPassedOn; // the error codes that reached the handler there before ours

int RecordPassedOn(Display*, XErrorEvent* e) {
  gPassedOn.push_back(e->error_code);
  return 0;
}

void MapGoneWindow(Display* d) {
  const ::Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, window);
  XMapWindow(d, window);
}

void DeleteUnknownAtom(Display* d) {
  XDeleteProperty(d, DefaultRootWindow(d), static_cast<Atom>(0x1FFFFFFF));
}

struct Case {
  std::string what;
  bool onOurDisplay;
  bool catcherOnOurs;
  std::function<void(Display*)> failingRequest;
  bool caught;
  bool passedOn;
};

TEST(X11Errors, EachErrorIsCaughtDroppedOrPassedOnByWhereItCameFrom) {
  const std::vector<Case> cases = {
      {"gone window, ours", true, false, MapGoneWindow, false, false},
      {"other error, ours", true, false, DeleteUnknownAtom, false, true},
      {"gone window, ours, catcher", true, true, MapGoneWindow, true, false},
      {"other error, ours, catcher", true, true, DeleteUnknownAtom, true, false},
      {"gone window, a host's", false, false, MapGoneWindow, false, true},
      {"other error, a host's, catcher on ours", false, true, DeleteUnknownAtom, false, true},
  };
  // Both stay open throughout: an X server resets when its last client leaves, and refuses connections
  // meanwhile.
  Display* ours = XOpenDisplay(nullptr);
  Display* hosts = XOpenDisplay(nullptr);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(hosts, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XSetErrorHandler(RecordPassedOn);
    platform::AdoptDisplay(ours);
    gPassedOn.clear();
    bool caught = false;
    {
      std::optional<platform::XErrorCatcher> catcher;
      if (c.catcherOnOurs) {
        catcher.emplace(ours);
      }
      Display* target = c.onOurDisplay ? ours : hosts;
      c.failingRequest(target);
      XSync(target, False);
      caught = catcher && catcher->Caught();
    }
    platform::ReleaseDisplay(ours);
    EXPECT_EQ(caught, c.caught);
    EXPECT_EQ(!gPassedOn.empty(), c.passedOn);
    EXPECT_EQ(XSetErrorHandler(nullptr), RecordPassedOn) << "the handler there before is back";
  }
  XCloseDisplay(hosts);
  XCloseDisplay(ours);
}

} // namespace
