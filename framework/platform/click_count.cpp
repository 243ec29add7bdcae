/*
 * Compares each press with the one before it to decide whether it completes a double click.
 */
#include "framework/platform/click_count.h"

#include <cmath>

namespace platform {

int ClickCounter::Press(std::uint64_t window, MouseButton button, float x, float y, std::uint32_t timeMs) {
  // Unsigned subtraction measures the time across a wrap of the timestamp.
  const std::uint32_t elapsedMs = timeMs - mTimeMs;
  const bool second = mHasFirst && window == mWindow && button == mButton &&
                      elapsedMs <= static_cast<std::uint32_t>(kDoubleClickTime.count()) &&
                      std::abs(x - mX) <= kDoubleClickDistance && std::abs(y - mY) <= kDoubleClickDistance;
  // After a second press mHasFirst is cleared, so a third quick press counts 1: presses at 1000,
  // 1300 and 1500 ms count 1, 2, 1.
  mHasFirst = !second;
  mWindow = window;
  mButton = button;
  mX = x;
  mY = y;
  mTimeMs = timeMs;
  return second ? 2 : 1;
}

} // namespace platform
