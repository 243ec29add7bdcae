#pragma once

// KILL, DROP and DRY: a button that keeps one perform parameter on while it is held, or, pressed with
// Shift, until it is pressed again. DROP also shows a bar that fills in one bar of music at the host
// tempo, the time the engine's rise takes to build up.

#include "framework/graphics/icontrol.h"

#include <cstdint>

class Tarragon;

class PerfHoldButton : public iplug::IControl {
public:
  // UI thread.
  PerfHoldButton(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx, const char* labelText);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;
  void ApplyHostValue(double value, int valIdx = 0) override;
  bool NeedsRedraw() override;

  // End of a press: latches when Shift was held at the press, else turns the parameter off. UI thread.
  void ReleaseHoldButton();
  // Ends the current press at once and closes its host gesture; a latch stays. UI thread.
  void CancelHoldButton();
  // Cancels the press and turns a latched parameter off through one complete gesture. UI thread.
  void ResetHoldButton();
  // Drops the latch when the parameter was turned off from outside. UI thread.
  void SyncHoldFromHost();
  // True while held or latched with the parameter on. UI thread.
  [[nodiscard]] bool IsHoldLit() const;

  // UI thread.
  [[nodiscard]] const char* Label() const { return label; }
  [[nodiscard]] bool IsLatched() const { return latched; }
  [[nodiscard]] double BarProgress() const { return barProgress; }

private:
  [[nodiscard]] std::int64_t NowNs() const;
  void AdvanceBar();

  bool latched = false;
  bool shiftAtPress = false;
  Tarragon* plugin;  // not owned
  const char* label; // not owned
  bool isRise = false;
  bool pressActive = false;
  bool holding = false;
  bool lastPaintedLit = false;
  std::uint64_t touchId = 0;
  double barProgress = 0.0;
  std::int64_t lastProgressNs = 0;
};
