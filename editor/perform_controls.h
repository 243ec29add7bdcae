#pragma once

// The controls of the perform section: the XY pad, the wah strip, the KILL, DROP and DRY hold
// buttons, the strike pad and the small chips (LATCH, SET, COMPACT, EXPAND, PERFORM).

#include "editor/perf_wah_strip.h"
#include "editor/perf_xy_pad.h"
#include "editor/perform_chip.h"
#include "framework/graphics/icontrol.h"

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
