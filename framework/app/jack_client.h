#pragma once

// What the program's JACK clients (audio and MIDI input) share: opening one with its callbacks, and what
// it remembers of its server shutting it down.

#include <atomic>
#include <cstring>
#include <string>

struct _jack_client;

namespace iplug {

// Set once on a thread of libjack, like a signal handler (no allocation, no lock); read from any thread.
class JackServerLoss {
public:
  // Called once, on that thread of libjack, after Happened() turned true; must be async-signal safe.
  using Lost = void (*)(void* user);

  JackServerLoss(Lost lost, void* user) : mLost(lost), mUser(user) {}

  // Notes the loss and its reason, then tells the owner; only the first call counts.
  void Note(const char* reason) {
    if (Happened()) {
      return;
    }
    std::strncpy(mReason, reason != nullptr ? reason : "", sizeof(mReason) - 1);
    mHappened.store(true, std::memory_order_release);
    mLost(mUser);
  }
  [[nodiscard]] bool Happened() const { return mHappened.load(std::memory_order_acquire); }
  // What the server said; empty before the loss.
  [[nodiscard]] std::string Reason() const { return Happened() ? std::string(mReason) : std::string(); }

private:
  Lost mLost;
  void* mUser;
  std::atomic<bool> mHappened{false};
  char mReason[256] = {}; // written once before mHappened is set
};

// Opens a client on a running server (never starting one), with its process callback (JACK's process
// thread) and the loss to note when the server shuts it down (after which only the client's close may be
// called); null when the server cannot be reached or the callback cannot be set. UI thread.
[[nodiscard]] _jack_client* OpenJackClient(const std::string& name,
                                           int (*process)(unsigned int frames, void* self), void* self,
                                           JackServerLoss& loss);

} // namespace iplug
