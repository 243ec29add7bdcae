#pragma once

// A row of lit push buttons bound to a stepped parameter (one button per value), a single toggling
// button, the momentary STRIKE button, or one button without a parameter (the flip switch) that
// toggles its own value and runs its action.

#include "framework/graphics/icontrol.h"

#include <string>
#include <vector>

class Tarragon;

class LitButtons : public iplug::IControl {
public:
  // bounds holds the whole control; a non-empty caption takes its top 21 px, outside the target.
  // paramIdx is iplug::kNoParameter for the flip switch.
  LitButtons(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx,
             std::vector<std::string> segmentLabels, const char* captionText,
             iplug::IActionFunction action = nullptr);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  // No release follows a double click, so it presses and releases at once: STRIKE does not stay held.
  void HandleDoubleClick(float x, float y, const iplug::IMouseMod& mod) override {
    HandleMouseDown(x, y, mod);
    HandleMouseUp(x, y, mod);
  }
  void HandleTouchCancel(float x, float y, const iplug::IMouseMod& mod) override { HandleMouseUp(x, y, mod); }
  void Paint(iplug::IGraphics& g) override;

  [[nodiscard]] const std::vector<std::string>& Segments() const { return segments; }
  [[nodiscard]] const char* Caption() const { return caption; }
  [[nodiscard]] bool IsPressed() const { return pressed; }
  // Whether segment i shows lit for the present value. UI thread.
  [[nodiscard]] bool IsLit(std::size_t i) const;

private:
  [[nodiscard]] bool HasCaption() const { return caption != nullptr && caption[0] != '\0'; }

  Tarragon* plugin; // not owned
  std::vector<std::string> segments;
  const char* caption; // may be null or empty
  bool pressed = false;
};
