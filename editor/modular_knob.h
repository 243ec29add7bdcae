#pragma once

// The rotary control of every continuous parameter: a per-flavor sprite turned to its value over a
// still base, and a caption below it.

#include "editor/flavor_art.h"
#include "editor/flavor_theme.h"
#include "framework/graphics/bitmap.h"
#include "framework/graphics/stock_controls.h"

#include <array>

class ModularKnob : public iplug::IKnobControlBase, public FlavorArt {
public:
  // bounds is the target area; the drawing rectangle reaches 26 px higher, room for the readout.
  ModularKnob(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx, const char* labelText, bool isBig);

  void LoadFlavorArt(int flavor) override;
  void OnInit() override { ReloadFlavorArt(); }
  void Paint(iplug::IGraphics& g) override;

  // Loads the art of the flavor the plug-in has now. UI thread.
  void ReloadFlavorArt();

  [[nodiscard]] const char* Label() const { return label; }
  [[nodiscard]] bool IsBig() const { return big; }
  [[nodiscard]] const iplug::IBitmap& Art(int flavor) const { return art[static_cast<std::size_t>(flavor)]; }
  [[nodiscard]] const iplug::IBitmap& BaseArt(int flavor) const {
    return baseArt[static_cast<std::size_t>(flavor)];
  }

private:
  const char* label; // not owned
  bool big;
  std::array<iplug::IBitmap, kFlavorCount> art;
  std::array<iplug::IBitmap, kFlavorCount> baseArt;
};

// The knob's circle in an area: centre and radius.
struct KnobCircle {
  float cx = 0.f;
  float cy = 0.f;
  float radius = 0.f;
};
[[nodiscard]] KnobCircle KnobGeometry(const iplug::IRECT& area, int paramIdx, bool big);
