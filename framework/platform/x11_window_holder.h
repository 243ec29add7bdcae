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
  // `withdrawn` runs once the holder's program has withdrawn it (hidden it, not a window manager);
  // `mappedAgain` when the holder is mapped after it was unmapped.
  HolderWatch(X11System& system, std::function<void()> withdrawn, std::function<void()> mappedAgain);
  ~HolderWatch();
  HolderWatch(const HolderWatch&) = delete;
  HolderWatch& operator=(const HolderWatch&) = delete;

  // Watches the top-level window that holds `window` now (asking again whether it is mapped when it is the
  // one watched already).
  void Start(::Window window);
  void Stop();
  // Whether the holder is mapped now (true while none is watched): while it is not, nothing in it is seen.
  [[nodiscard]] bool HolderMapped() const { return mMapped; }
  // The system's dispatch: an X event of the holder's (UnmapNotify, MapNotify, or a PropertyNotify of its
  // window manager state).
  void Changed(int xEventType);

private:
  void CheckWithdrawn();
  // A window manager updates the state of a window it unmaps, or that its client withdrew, right after the
  // unmapping, and one that takes a shown window in (a window manager starting) unmaps and maps it again.
  static constexpr std::chrono::milliseconds kSettle{200};

  X11System& mSystem;
  std::function<void()> mWithdrawn;
  std::function<void()> mMappedAgain;
  ::Window mHolder = 0;
  bool mMapped = true;
  TimerId mCheck = 0; // a look at the holder after it was unmapped
};

} // namespace platform
