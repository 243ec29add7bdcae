#include "framework/platform/wake_signal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

WakeSignal::WakeSignal() : mFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
  if (mFd >= 0) {
    close(mFd);
  }
}

void WakeSignal::Send() {
  // Only the first send after a Take writes: the loop is already being woken for the others.
  if (mSent.exchange(true, std::memory_order_acq_rel) || mFd < 0) {
    return;
  }
  const std::uint64_t one = 1;
  // Cannot block (the counter would have to reach 2^64 - 1); nothing to do on the sender's side if it fails.
  (void)!write(mFd, &one, sizeof one);
}

bool WakeSignal::Take() noexcept {
  if (mFd >= 0) {
    std::uint64_t count = 0;
    (void)!read(mFd, &count, sizeof count);
  }
  // Cleared after the read: a send between the two finds the flag still set and skips its write, and the
  // work it asked for is done by this taker, which runs after this exchange.
  return mSent.exchange(false, std::memory_order_acq_rel);
}

} // namespace platform
