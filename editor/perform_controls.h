#pragma once

// The controls of the perform section: the XY pad, the wah strip, the KILL, DROP and DRY hold
// buttons, the strike pad and the small chips (LATCH, SET, COMPACT, EXPAND, PERFORM).

#include "editor/perf_wah_strip.h"
#include "editor/perf_xy_pad.h"
#include "framework/graphics/icontrol.h"

#include <functional>

class Tarragon;

class PerfHoldButton : public iplug::IControl {
public:
  PerfHoldButton(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx, const char* labelText);
  void Paint(iplug::IGraphics& g) override;

  [[nodiscard]] const char* Label() const { return label; }

private:
  Tarragon* plugin; // not owned
  const char* label;
};

class PerfStrikePad : public iplug::IControl {
public:
  PerfStrikePad(Tarragon* owner, const iplug::IRECT& bounds);
  void Paint(iplug::IGraphics& g) override;

private:
  Tarragon* plugin; // not owned
};

class PerfChip : public iplug::IControl {
public:
  using ReleaseCallback = std::function<void(PerfChip&)>;

  PerfChip(const iplug::IRECT& bounds, const char* labelText, ReleaseCallback releaseCallback);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;

  [[nodiscard]] const char* Label() const { return label; }
  [[nodiscard]] bool IsOn() const { return on; }
  void SetOn(bool value) { on = value; }
  [[nodiscard]] bool IsEnabled() const { return enabled; }
  void SetEnabled(bool value) { enabled = value; }
  // Forgets a press without running the callback.
  void ForgetPress() { pressActive = false; }

private:
  const char* label; // not owned
  ReleaseCallback onRelease;
  bool on = false;
  bool enabled = true;
  bool pressActive = false;
};
