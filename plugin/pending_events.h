#pragma once

// The one-shot hand-overs from the parameter hook and the editor to the audio thread: a PING rising edge,
// the largest perform strike velocity pressed since the last block, and the XY pad's request to snap the
// engine's smoothing. Each is taken by one exchange per block.

#include <atomic>
#include <cstdint>

struct PendingEvents {
  std::atomic<std::uint8_t> pingPending{0};
  std::atomic<double> strikeVelocity{0.0};
  std::atomic<std::uint8_t> snapRequest{0};

  // Any thread.
  void RaisePing() { pingPending.store(1, std::memory_order_relaxed); }
  void ClearPing() { pingPending.store(0, std::memory_order_relaxed); }
  // Raises the pending strike velocity to at least velocity. Any thread.
  void RaiseStrike(double velocity) {
    double stored = strikeVelocity.load(std::memory_order_relaxed);
    while (velocity > stored &&
           !strikeVelocity.compare_exchange_weak(stored, velocity, std::memory_order_relaxed)) {
    }
  }
  // UI thread (XY pad SET commit).
  void RequestSnap() { snapRequest.store(1, std::memory_order_relaxed); }

  // Audio thread.
  [[nodiscard]] bool TakePing() { return pingPending.exchange(0, std::memory_order_relaxed) != 0; }
  [[nodiscard]] double TakeStrike() { return strikeVelocity.exchange(0.0, std::memory_order_relaxed); }
  [[nodiscard]] bool TakeSnap() { return snapRequest.exchange(0, std::memory_order_relaxed) != 0; }
};
