#pragma once

// A small labelled pill that runs its callback when a press is released over it: LATCH, SET, COMPACT,
// EXPAND and PERFORM. Whoever changes its on or enabled state redraws it.

#include "framework/graphics/icontrol.h"

#include <cstdint>
#include <functional>

class PerfChip : public iplug::IControl {
public:
  using ReleaseCallback = std::function<void(PerfChip&)>;

  // UI thread.
  PerfChip(const iplug::IRECT& bounds, const char* labelText, ReleaseCallback releaseCallback);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;

  // UI thread, all of them.
  [[nodiscard]] const char* Label() const { return label; }
  [[nodiscard]] bool IsOn() const { return on; }
  void SetOn(bool value) { on = value; }
  [[nodiscard]] bool IsEnabled() const { return enabled; }
  void SetEnabled(bool value) { enabled = value; }
  // Forgets a press without running the callback.
  void ForgetPress() { pressActive = false; }

private:
  [[nodiscard]] bool IsTrackedPress(const iplug::IMouseMod& mod) const {
    return pressActive && !mod.R && mod.touchId == touchId;
  }

  const char* label; // not owned
  ReleaseCallback onRelease;
  bool on = false;
  bool enabled = true;
  bool pressActive = false;
  std::uint64_t touchId = 0;
};
