// Real presses arrive without a click count: the layer counts them as a desktop does. Events that a
// sender makes (the automation driver, tests) carry their own count, which the editor takes as it stands.
// UI thread only.
#pragma once

#include "framework/platform/event.h"

#include <chrono>
#include <cstdint>

namespace platform {

class ClickCounter {
public:
  // A press of the same button in the same window within this time and distance of the press before is
  // the second press of a double click.
  static constexpr std::chrono::milliseconds kDoubleClickTime{400};
  static constexpr float kDoubleClickDistance = 4.f;

  // The count of a press: 1, or 2 for the second press of a double click (the press after it starts a
  // new count). `timeMs` is the server's millisecond timestamp, which wraps around.
  [[nodiscard]] int Press(std::uint64_t window, MouseButton button, float x, float y, std::uint32_t timeMs);

private:
  bool mHasFirst = false;
  std::uint64_t mWindow = 0;
  MouseButton mButton = MouseButton::None;
  float mX = 0.f;
  float mY = 0.f;
  std::uint32_t mTimeMs = 0;
};

} // namespace platform
