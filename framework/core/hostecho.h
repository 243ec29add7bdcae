#pragma once

// Remembers the values the editor sent to the host for one parameter until the host plays them back to
// the processor. A single-component plug-in receives its own edits twice: at once from the editor and
// again, a few blocks later, in the host's parameter changes. For a momentary control (a button that
// strikes on its rising edge) the played-back 1 after the editor's own 1 -> 0 would strike a second time.
//
// One producer (the UI thread, Remember) and one consumer (the audio thread, TakeEcho); lock-free.

#include <array>
#include <atomic>
#include <cstdint>

namespace iplug {

class HostEchoFilter {
public:
  static constexpr int kCapacity = 16;
  // Hosts may store edits in single precision; a played-back value this close still counts as the edit.
  static constexpr double kMatchTolerance = 1e-6;

  // Notes a normalised value the editor has just sent to the host. When the filter is full (a host that
  // never plays edits back) the value is not noted. UI thread.
  void Remember(double normalized);

  // True when normalized is (within kMatchTolerance) one of the noted values not yet played back: it and
  // every older noted value are then forgotten. Audio thread (or whichever single thread delivers the
  // host's changes).
  [[nodiscard]] bool TakeEcho(double normalized);

private:
  std::array<double, kCapacity> values{};
  std::atomic<std::uint32_t> head{0}; // written by the producer
  std::atomic<std::uint32_t> tail{0}; // written by the consumer
};

} // namespace iplug
