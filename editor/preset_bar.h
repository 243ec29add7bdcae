#pragma once

// The preset bar at the top of the plate. It places itself.

#include "framework/graphics/icontrol.h"

class Tarragon;

class PresetBar : public iplug::IControl {
public:
  explicit PresetBar(Tarragon* owner);

  void Paint(iplug::IGraphics& g) override;

private:
  Tarragon* plugin; // not owned
};
