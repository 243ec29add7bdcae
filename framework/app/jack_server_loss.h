#pragma once

// What a JACK client of the program remembers of its server shutting it down: set once on a thread of
// libjack, like a signal handler (no allocation, no lock), read from any thread afterwards.

#include <atomic>
#include <cstring>
#include <string>

namespace iplug {

class JackServerLoss {
public:
  // Notes the loss and its reason; false when it was noted already. libjack's shutdown callback.
  bool Note(const char* reason) {
    if (Happened()) {
      return false;
    }
    std::strncpy(mReason, reason != nullptr ? reason : "", sizeof(mReason) - 1);
    mHappened.store(true, std::memory_order_release);
    return true;
  }
  [[nodiscard]] bool Happened() const { return mHappened.load(std::memory_order_acquire); }
  // What the server said; empty before the loss.
  [[nodiscard]] std::string Reason() const { return Happened() ? std::string(mReason) : std::string(); }

private:
  std::atomic<bool> mHappened{false};
  char mReason[256] = {}; // written once before mHappened is set
};

} // namespace iplug
