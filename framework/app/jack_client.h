#pragma once

// What the program's JACK clients (audio and MIDI input) share: opening one with its callbacks, and what
// it remembers of its server shutting it down.

#include "framework/app/device_choice.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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
    mNoting.fetch_add(1, std::memory_order_acq_rel);
    if (!Happened()) {
      std::strncpy(mReason, reason != nullptr ? reason : "", sizeof(mReason) - 1);
      mHappened.store(true, std::memory_order_release);
      mLost(mUser);
    }
    mNoting.fetch_sub(1, std::memory_order_acq_rel);
  }
  // Waits, a second at most, until no thread of libjack is inside Note. Closing a client cancels its
  // threads at once, and one cancelled in the middle of Note (it has just woken the UI thread that closes)
  // would end the program. UI thread, before the client's close.
  void WaitUntilNoted() const {
    for (int i = 0; i < 1000 && mNoting.load(std::memory_order_acquire) > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  [[nodiscard]] bool Happened() const { return mHappened.load(std::memory_order_acquire); }
  // What the server said; empty before the loss.
  [[nodiscard]] std::string Reason() const { return Happened() ? std::string(mReason) : std::string(); }

private:
  Lost mLost;
  void* mUser;
  std::atomic<bool> mHappened{false};
  std::atomic<int> mNoting{0};
  char mReason[256] = {}; // written once before mHappened is set
};

// How one of the program's clients ends, with its owner (the object its callbacks were handed, which holds
// its JackServerLoss as mLoss and closes the client as it is destroyed): freed, unless the server went
// away. Then neither the client is closed nor its owner freed: libjack cancels the client's threads as it
// closes it, and one cancelled in the middle of a cycle that the server's end cut short can take a lock of
// libjack's along, after which the close (and every later one) waits for good (the program froze with its
// title never saying audio stopped); and a thread of libjack's may still finish that cycle, which reads the
// owner. UI thread.
struct EndJackClient {
  template <class Owner>
  void operator()(Owner* owner) const {
    owner->mLoss.WaitUntilNoted();
    if (!owner->mLoss.Happened()) {
      delete owner;
    }
  }
};

// An owner of a client, ended as EndJackClient says.
template <class Owner>
using JackClientOwner = std::unique_ptr<Owner, EndJackClient>;

// Opens a client on a running server (never starting one), with its process callback (JACK's process
// thread) and the loss to note when the server shuts it down (after which nothing of the client may be
// called, not even its close); null when the server cannot be reached or the callback cannot be set. UI
// thread.
[[nodiscard]] _jack_client* OpenJackClient(const std::string& name,
                                           int (*process)(unsigned int frames, void* self), void* self,
                                           JackServerLoss& loss);

// The rate and buffer size the running server uses, asked by a short-lived client of this name; none when
// no server can be reached (none is started). UI thread.
[[nodiscard]] std::optional<ServerFormat> ReadJackServerFormat(const std::string& name);

} // namespace iplug
