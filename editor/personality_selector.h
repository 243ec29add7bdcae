#pragma once

// The box at the top of the front face that names the current flavor and opens the list of flavors.

#include "framework/graphics/icontrol.h"

class Tarragon;

class PersonalitySelector : public iplug::IControl {
public:
  PersonalitySelector(Tarragon* owner, const iplug::IRECT& bounds);

  void HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void HandleDoubleClick(float x, float y, const iplug::IMouseMod& mod) override;
  void Paint(iplug::IGraphics& g) override;

private:
  Tarragon* plugin; // not owned
};
