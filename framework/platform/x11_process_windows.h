// Keeps the windows that a prompt's program shows above a window's top-level window, for programs that do
// not take that window from their arguments: the program's top-level windows (wherever a window manager put
// them) that stay above no window yet are made transient for it, which a window manager keeps above it.
// Only the X11 backend includes this. UI thread only.
#pragma once

#include "framework/platform/run_loop.h"
#include "framework/platform/x11_system.h"

#include <X11/Xlib.h>
#include <chrono>
#include <functional>

namespace platform {

class ProcessWindowsAbove {
public:
  // `owner` names the top-level window to keep them above when asked (0: none now).
  ProcessWindowsAbove(X11System& system, std::function<::Window()> owner);
  ~ProcessWindowsAbove();
  ProcessWindowsAbove(const ProcessWindowsAbove&) = delete;
  ProcessWindowsAbove& operator=(const ProcessWindowsAbove&) = delete;

  // Looks for the windows of process `pid` while `running` says the prompt is open (once it has ended,
  // the id may name another process), for a few seconds at most; replaces an earlier look.
  void Keep(int pid, std::function<bool()> running);
  void Stop();

private:
  // A program's window shows within moments of its start; one that shows none in this time is left be.
  static constexpr std::chrono::milliseconds kInterval{50};
  static constexpr int kMaxLooks = 200;
  void Look();
  // True once the process shows a window.
  bool MakeTransient();

  X11System& mSystem;
  std::function<::Window()> mOwner;
  int mPid = 0;
  std::function<bool()> mRunning;
  int mLooks = 0;
  TimerId mTimer = 0;
};

} // namespace platform
