// What the X11 backend's files share of the system behind X11System: the display and its atoms, and the
// loop the system serves. Only the X11 backend includes this. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/x11_atoms.h"
#include "framework/platform/x11_system.h"

#include <X11/Xlib.h>
#include <functional>

namespace platform {

struct X11System::Native {
  Display* display = nullptr;
  X11Atoms atoms;
};

// The layer's loop on the X11 system: its turns are the system's, and its timers and watched descriptors go
// to a host's loop when one is attached.
class X11System::X11Loop final : public RunLoop {
public:
  explicit X11Loop(X11System& system) : mSystem(system) {}
  TimePoint Now() const override { return Clock::now(); }
  // Our own loop's turns until `done`; false once the system was told to quit.
  bool RunModal(const std::function<bool()>& done) override;
  void FireDue(TimePoint now) { mTimers.FireDue(now); }
  void TimersChanged() override { mSystem.TimersChanged(); }
  void WatchesChanged() override { mSystem.WatchesChanged(); }
  TimePoint NextDue() const { return mTimers.NextDue(); }
  FdWatchList& Watches() { return mWatches; }

private:
  X11System& mSystem;
};

} // namespace platform
