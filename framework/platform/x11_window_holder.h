// A host may close the window that holds an embedded window by only hiding it, and tell the plug-in nothing.
// A HolderWatch watches that window, the top-level window of another program's that holds ours (the one a
// window manager manages; without one, the child of the root), on our own connection: another client's
// window, whose events any client may ask for, each for itself, the host's selection staying as it is.
// Only the X11 backend includes this. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/x11_system.h"

#include <X11/Xlib.h>
#include <chrono>
#include <functional>

namespace platform {

class HolderWatch {
public:
  // `withdrawn` runs once the holder's program has withdrawn it (hidden it, not a window manager).
  HolderWatch(X11System& system, std::function<void()> withdrawn);
  ~HolderWatch();
  HolderWatch(const HolderWatch&) = delete;
  HolderWatch& operator=(const HolderWatch&) = delete;

  // Watches the top-level window that holds `window` now; nothing changes when it is the one watched.
  void Start(::Window window);
  void Stop();
  // The system's dispatch: the holder was unmapped, or its window manager state changed.
  void Changed();

private:
  void CheckWithdrawn();
  // A window manager updates the state of a window it unmaps, or that its client withdrew, right after the
  // unmapping, and one that takes a shown window in (a window manager starting) unmaps and maps it again.
  static constexpr std::chrono::milliseconds kSettle{200};

  X11System& mSystem;
  std::function<void()> mWithdrawn;
  ::Window mHolder = 0;
  TimerId mCheck = 0; // a look at the holder after it was unmapped
};

} // namespace platform
