#include "framework/platform/x11_errors.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// Another client may destroy a window of ours at any time (a host closing the window the editor sits in, a
// tool closing the standalone's window), and the requests we sent for it before we heard of it then fail. On
// our own connections those failures are expected and dropped; every other error, and every error on a
// host's connections, goes to the handler that was there before ours.
std::vector<Display*> gOurDisplays;
XErrorHandler gPreviousHandler = nullptr;

// The catchers alive, innermost last.
struct Catch {
  Display* display;
  bool* caught;
};
std::vector<Catch> gCatches;

bool IsOurs(Display* d) {
  return std::find(gOurDisplays.begin(), gOurDisplays.end(), d) != gOurDisplays.end();
}

bool IsGoneWindowError(const XErrorEvent& e) {
  return e.error_code == BadWindow || e.error_code == BadDrawable || e.error_code == BadMatch;
}

int HandleXError(Display* d, XErrorEvent* e) {
  if (IsOurs(d)) {
    const auto innermost =
        std::find_if(gCatches.rbegin(), gCatches.rend(), [d](const Catch& c) { return c.display == d; });
    if (innermost != gCatches.rend()) {
      *innermost->caught = true;
      return 0;
    }
    if (IsGoneWindowError(*e)) {
      return 0;
    }
  }
  return gPreviousHandler != nullptr ? gPreviousHandler(d, e) : 0;
}

} // namespace

void AdoptDisplay(Display* d) {
  if (gOurDisplays.empty()) {
    gPreviousHandler = XSetErrorHandler(HandleXError);
  }
  gOurDisplays.push_back(d);
}

void ReleaseDisplay(Display* d) {
  std::erase(gOurDisplays, d);
  if (!gOurDisplays.empty()) {
    return;
  }
  // A plug-in's code may be unloaded after this: the process must not keep calling into it. A handler
  // set after ours stays where it is.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != HandleXError) {
    XSetErrorHandler(current);
  }
  gPreviousHandler = nullptr;
}

XErrorCatcher::XErrorCatcher(Display* display) {
  gCatches.push_back({display, &mCaught});
}

XErrorCatcher::~XErrorCatcher() {
  std::erase_if(gCatches, [this](const Catch& c) { return c.caught == &mCaught; });
}

} // namespace platform
