#pragma once

// The strike pad: every touch fires one perform strike, loud at the top and soft at the bottom. Several
// fingers may hold it at once; PERF STRIKE returns to 0 when the last one lifts.

#include "framework/graphics/icontrol.h"

#include <cstdint>
#include <vector>

class Tarragon;

class PerfStrikePad : public iplug::IControl {
public:
  // UI thread.
  PerfStrikePad(Tarragon* owner, const iplug::IRECT& bounds);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;
  bool NeedsRedraw() override;

  // Forgets one touch; PERF STRIKE goes to 0 after the last. UI thread.
  void ReleaseStrikeTouch(std::uint64_t touchId);
  // Forgets every touch. UI thread.
  void CancelStrikeTouches();

  // UI thread.
  [[nodiscard]] int ActiveTouchCount() const { return static_cast<int>(activeTouches.size()); }

private:
  [[nodiscard]] std::int64_t NowNs() const;
  [[nodiscard]] double StrikeValue() const;

  Tarragon* plugin; // not owned
  std::vector<std::uint64_t> activeTouches;
  bool flash = false;
  std::int64_t flashStartNs = 0;
};
