#pragma once

// The wah strip of the perform section: its vertical position moves the wah (PERF WAH POS) while PERF WAH
// is on; it can be latched so that a release keeps the wah on.

#include "framework/graphics/icontrol.h"

#include <cstdint>
#include <functional>

class Tarragon;

class PerfWahStrip : public iplug::IControl {
public:
  PerfWahStrip(Tarragon* owner, const iplug::IRECT& bounds);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) override;
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;
  void ApplyHostValue(double value, int valIdx = 0) override;
  bool NeedsRedraw() override;

  // The pointer height to PERF WAH POS, PERF WAH on. UI thread.
  void TrackWahPosition(float y);
  // PERF WAH off and the strip disengaged. UI thread.
  void ReleaseWahStrip();
  // Sets the latch; releasing an engaged, unpressed strip when it goes off. UI thread.
  void ToggleWahLatch(bool on);
  // Drops engaged and latched when PERF WAH was turned off from outside. UI thread.
  void SyncWahFromHost();
  // Ends the current press at once. UI thread.
  void CancelWahStrip();
  // The group reset: nothing of the strip left on or latched. UI thread.
  void ResetWahStrip();

  // Runs whenever the latched or engaged state may have changed. UI thread.
  void SetChangeCallback(std::function<void()> callback) { onChange = std::move(callback); }

  [[nodiscard]] bool IsPressActive() const { return pressActive; }
  [[nodiscard]] bool IsLatched() const { return latched; }
  [[nodiscard]] bool IsEngaged() const { return engaged; }

private:
  void NotifyChange();

  Tarragon* plugin; // not owned
  std::function<void()> onChange;
  bool pressActive = false;
  std::uint64_t touchId = 0;
  bool latched = false;
  bool engaged = false;
};
