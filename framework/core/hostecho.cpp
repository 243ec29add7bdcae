/*
 * A single-producer, single-consumer ring whose head and tail are free-running counters, so head
 * minus tail is the pending count even after they wrap.
 */
#include "framework/core/hostecho.h"

#include <cmath>

namespace iplug {

void HostEchoFilter::Remember(double normalized) {
  const std::uint32_t h = head.load(std::memory_order_relaxed);
  if (h - tail.load(std::memory_order_acquire) >= kCapacity) {
    return;
  }
  values[h % kCapacity] = normalized;
  head.store(h + 1, std::memory_order_release);
}

bool HostEchoFilter::TakeEcho(double normalized) {
  const std::uint32_t h = head.load(std::memory_order_acquire);
  const std::uint32_t t = tail.load(std::memory_order_relaxed);
  for (std::uint32_t i = t; i != h; ++i) {
    if (std::fabs(values[i % kCapacity] - normalized) <= kMatchTolerance) {
      // A match also drops every older value that was never played back.
      tail.store(i + 1, std::memory_order_release);
      return true;
    }
  }
  return false;
}

} // namespace iplug
