// A wake-up for a loop from another thread: an eventfd that the loop watches (RunLoop::WatchFd, or a host's
// run loop). The audio thread, a library's shutdown callback or the loop's own thread sends it when there
// is work for the loop; the loop's thread takes it and does that work. Sends before the loop took the last
// one cost nothing, so a loop is woken once however often it is asked.
#pragma once

#include <atomic>

namespace platform {

class WakeSignal {
public:
  // Without an eventfd (the process has run out of descriptors) the signal is still taken where the
  // loop's thread looks for it, but nothing wakes the loop.
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // The descriptor to watch for reading; -1 without one. Any thread.
  [[nodiscard]] int Fd() const { return mFd; }
  // Asks the loop to wake. Any thread; real-time and async-signal safe: at most one non-blocking write,
  // no lock, no allocation. Not noexcept: it runs inside libjack's shutdown callback, whose thread libjack
  // cancels when the client closes, and a cancellation unwinding through a noexcept frame ends the program.
  void Send();
  // Clears the signal; true when it was sent since the last Take. What the senders wrote before sending
  // is visible after a true answer. The loop's thread.
  [[nodiscard]] bool Take() noexcept;

private:
  int mFd = -1;
  std::atomic<bool> mSent{false};
};

} // namespace platform
