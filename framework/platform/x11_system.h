// The X11 backend (Xlib, used only in the x11_* files of this folder): windows that present the cairo
// frames; the dispatch of X events, translated into the layer's events by x11_events.h, with exposes merged
// and one flush of the requests per dispatch; the keyboard state kept current; and three ways to run: the
// standalone loop (Run/Quit), a manual loop (ProcessPending) and a host's run loop (AttachToExternalLoop:
// a watch of the connection, plus a timer armed only while one of the layer's timers is pending or a
// descriptor is watched). A window that
// another client destroys (or that goes with a host's window) is closed as if by its close button, after what
// it owns was told; an embedded window's prompts end when the host hides (withdraws) its top-level window,
// and nothing in it is seen while that window is unmapped;
// X errors for windows already gone never end the process. A top-level window tells a window manager its one
// size (smallest = largest; it leaves fullscreen, which ignores that), the program's class and process, and
// whether it is a dialog; a dialog is transient and modal for its owner and opens centred over it. UI thread
// only.
#pragma once

#include "framework/platform/click_count.h"
#include "framework/platform/wake_signal.h"
#include "framework/platform/window_system.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A host's run loop as the backend needs it: call back when one of several file descriptors is readable,
// and tick a repeating timer, which StartTimer replaces and StopTimer ends. The VST3 view adapts
// Linux::IRunLoop to this. The backend changes the watches only when it attaches and detaches, and the
// timer never from inside its own tick (see x11_host_loop.cpp).
class ExternalLoop {
public:
  virtual ~ExternalLoop() = default;
  // Watches `fd` (replacing an earlier watch of it).
  [[nodiscard]] virtual bool WatchFd(int fd, std::function<void()> onReadable) = 0;
  virtual void UnwatchFd(int fd) = 0;
  [[nodiscard]] virtual bool StartTimer(std::chrono::milliseconds interval, std::function<void()> onTick) = 0;
  virtual void StopTimer() = 0;
};

class X11Window;
class HolderWatch;

class X11System final : public WindowSystem {
public:
  // Opens the display (null: $DISPLAY); null when there is none.
  [[nodiscard]] static std::unique_ptr<X11System> Open(const char* displayName = nullptr);
  ~X11System() override;

  std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
  RunLoop& Loop() override;
  // The program's name as window managers group its windows by (WM_CLASS: the name in lower case, and
  // the name); without it, the name the program was started by.
  void SetProgramName(std::string name);
  [[nodiscard]] std::string ProgramName() const;

  // Standalone loop: serves events and timers until Quit (also from inside a callback).
  void Run();
  void Quit();
  // Manual loop: handles everything pending, waiting up to `wait` (or the next timer) for something to do.
  void ProcessPending(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // How many times our own loops have woken up (one per wait, whatever woke it); for checks and benchmarks.
  [[nodiscard]] long long Turns() const { return mTurns; }
  // Host loop: the host's fd watch delivers X events, and its timer serves the layer's timers and looks at
  // the loop's watched descriptors (a prompt's child). The host's timer runs only while one of the layer's
  // timers is pending, at the interval that brings the next one, or while a descriptor is watched, every
  // kHostTimerInterval; with neither the host never wakes us but for X events.
  [[nodiscard]] bool AttachToExternalLoop(ExternalLoop& loop);
  void DetachFromExternalLoop();

  int ConnectionFd() const;
  // Reads the window's pixels back from the server (0x00RRGGBB per pixel), for checks; empty on failure.
  std::vector<std::uint32_t> CaptureWindow(const Window& window, int& width, int& height) const;

  // The host's ticks while a descriptor is watched (how late a prompt's answer may reach its window), and
  // the tolerance of its timer: a registration whose
  // next tick comes within this of the next due timer is kept, so a running frame timer (60 frames a
  // second, the fastest the layer runs) keeps one registration instead of one per frame.
  static constexpr std::chrono::milliseconds kHostTimerInterval{16};

  // --- for the backend's own files (x11_*.cpp) ----------------------------------------------------------
  // The display and its atoms (x11_native.h); opaque elsewhere.
  struct Native;
  [[nodiscard]] Native& Shared() const { return *mNative; }
  // Requests were made: flushed now outside a dispatch, else with the dispatch's one flush.
  void RequestsSent();
  // The backend's windows by id: the dispatch hands their events to them.
  void AddWindow(unsigned long id, X11Window& window);
  void RemoveWindow(unsigned long id);
  [[nodiscard]] bool IsOurWindow(unsigned long id) const { return mWindows.count(id) != 0; }
  // Another program's top-level window that holds one of ours (see HolderWatch): its unmapping, mapping and
  // window manager state go to every watch of it. The connection listens to it while one watches it.
  void AddHolderWatch(unsigned long holder, HolderWatch& watch);
  void RemoveHolderWatch(unsigned long holder, HolderWatch& watch);

private:
  class X11Loop;

  X11System();
  // One turn of our own loop: sleeps until X or a watched descriptor has something, a posted event waits,
  // the next timer is due or `timeoutMs` passed (-1: no limit), then dispatches.
  void Turn(int timeoutMs);
  // Reads and dispatches the events that arrived, then the posted events and the due timers; the requests
  // they made go to the server in one flush at the end.
  void DispatchPending(bool connectionReadable, TimePoint fireUntil);
  // Sends one translated event to its window; exposes wait for SendMergedExposes. `time`: a press's.
  void Deliver(X11Window& window, unsigned long time, Event& e);
  void SendMergedExposes();
  void FlushRequests();
  void HostTick();
  void TimersChanged();
  void WatchesChanged();
  // The change the host's timer needs now: none (nullopt), a stop (0) or a start at that interval, for
  // the layer's next due timer and its watched descriptors; a registration whose next tick comes close
  // enough is kept.
  std::optional<std::chrono::milliseconds> NeededHostTimer(TimePoint now) const;
  // Makes that change, except inside the host's tick, which asks for it through mHostTimerWake instead.
  void ArmHostTimer();
  void StopHostTimer();
  bool AnyPosted() const;
  // A window of another program's that holds one of ours was unmapped, mapped or changed its window
  // manager state (the X event's type).
  void HolderChanged(unsigned long holder, int xEventType);

  std::unique_ptr<Native> mNative;
  std::unique_ptr<X11Loop> mLoop;
  std::map<unsigned long, X11Window*> mWindows;
  std::multimap<unsigned long, HolderWatch*> mHolders; // another program's top-level windows, their watches
  ExternalLoop* mExternal = nullptr;
  WakeSignal mHostTimerWake; // watched by the host: a tick asks here for a change of its timer
  bool mInHostTick = false;
  std::chrono::milliseconds mHostTimerInterval{0}; // 0: the host's timer is not running
  TimePoint mHostTimerNext{};                      // when the host's timer should tick next
  ClickCounter mClicks;                            // X presses carry no click count
  int mDispatchDepth = 0; // dispatches under way (a modal loop dispatches inside a handler)
  std::vector<std::pair<unsigned long, PixelRect>> mExposes; // this dispatch's, by window id
  bool mQuit = false;
  long long mTurns = 0;
  std::string mProgramName;
};

} // namespace platform
