// The VST3 wrapper's idle wake-up, served by a host's run loop: the wake-up's descriptor is registered
// with Linux::IRunLoop, and the host calls back on its UI thread when it was sent, which runs the wrapper's
// idle work. No timer: the host's UI thread is woken only when the plug-in has idle work. Where no run
// loop serves it, the wrapper's UI-thread entry points run the work instead (RunIfAsked).
#pragma once

#include <functional>

#include "framework/platform/wake_signal.h"
#include "framework/vst3/abi/linuxrunloop.h"

namespace iplug::vst3 {

class IdleWake final : public Steinberg::Linux::IEventHandler {
public:
  // `work` runs on the host's UI thread after one or more sends.
  explicit IdleWake(std::function<void()> work) : mWork(std::move(work)) {}
  ~IdleWake();
  IdleWake(const IdleWake&) = delete;
  IdleWake& operator=(const IdleWake&) = delete;

  // Asks for the idle work. Any thread; real-time safe (at most one non-blocking write).
  void Send() noexcept { mSignal.Send(); }

  // Registers with the host's loop (holding a reference on it) unless a loop already serves the wake-up;
  // false when the host refuses it. Host UI thread.
  [[nodiscard]] bool ServeOn(Steinberg::Linux::IRunLoop& loop);
  // Unregisters from the loop that serves it, if any. Host UI thread.
  void StopServing();
  [[nodiscard]] bool Served() const { return mLoop != nullptr; }
  // Runs the work when it was asked for since it last ran. Host UI thread.
  void RunIfAsked();

  // FUnknown and IEventHandler, for the host's run loop. Part of its owner: the host's references own
  // nothing.
  Steinberg::tresult queryInterface(const Steinberg::TUID interfaceId, void** obj) noexcept override;
  Steinberg::uint32 addRef() noexcept override { return 1; }
  Steinberg::uint32 release() noexcept override { return 1; }
  void onFDIsSet(Steinberg::Linux::FileDescriptor fd) noexcept override;

private:
  platform::WakeSignal mSignal;
  std::function<void()> mWork;
  Steinberg::Linux::IRunLoop* mLoop = nullptr;
};

} // namespace iplug::vst3
