#pragma once

// A row of lit push buttons bound to a stepped parameter (one button per value), or one button
// without a parameter that toggles between "back" and "front" and runs its action.

#include "framework/graphics/icontrol.h"

#include <string>
#include <vector>

class Tarragon;

class LitButtons : public iplug::IControl {
public:
  // bounds holds the whole control, caption included; paramIdx is iplug::kNoParameter for the flip switch.
  LitButtons(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx,
             std::vector<std::string> segmentLabels, const char* captionText,
             iplug::IActionFunction action = nullptr);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;

  [[nodiscard]] const std::vector<std::string>& Segments() const { return segments; }
  [[nodiscard]] const char* Caption() const { return caption; }

private:
  [[nodiscard]] iplug::IRECT ButtonRect(std::size_t index) const;
  [[nodiscard]] std::size_t LitIndex() const;

  Tarragon* plugin; // not owned
  std::vector<std::string> segments;
  const char* caption; // may be null
};
