#pragma once

// The bottom control of the editor: the window filled in the flavor's background, the plate picture
// and the plate title. It ignores the mouse.

#include "editor/flavor_art.h"
#include "editor/flavor_theme.h"
#include "framework/graphics/bitmap.h"
#include "framework/graphics/icontrol.h"

#include <array>

class FlavorPanel : public iplug::IControl, public FlavorArt {
public:
  FlavorPanel(const iplug::IRECT& bounds, Tarragon* owner);

  void LoadFlavorArt(int flavor) override;
  void OnInit() override { ReloadFlavorArt(); }
  void Paint(iplug::IGraphics& g) override;

  // Loads the art of the flavor the plug-in has now. UI thread.
  void ReloadFlavorArt();

  [[nodiscard]] const iplug::IBitmap& PlateBitmap(int flavor) const {
    return plates[static_cast<std::size_t>(flavor)];
  }
  // The flavor's grain tile, loaded on first need. UI thread.
  const iplug::IBitmap& LoadGrain(int flavor);
  [[nodiscard]] const iplug::IBitmap& GrainBitmap(int flavor) const {
    return grains[static_cast<std::size_t>(flavor)];
  }

private:
  std::array<iplug::IBitmap, fe::kFlavorCount> plates;
  std::array<iplug::IBitmap, fe::kFlavorCount> grains; // loaded when the backdrop first needs them
};

// The plate title in plate coordinates: "Tilted Rake" on the front face, "Under the Hood" on the back.
void DrawPlateTitle(iplug::IGraphics& g, const FlavorTheme& row, bool backFace);

// The plate's offset in the window: 0 in the standard sizes, centring it in a larger window.
struct PlateOrigin {
  float x = 0.f;
  float y = 0.f;
};
[[nodiscard]] PlateOrigin PlateOriginFor(int windowWidth, int windowHeight);

// Flavor index of the plug-in's FLAVOR value, and whether the flip switch shows the back face.
[[nodiscard]] int CurrentFlavor(const Tarragon& plugin);
[[nodiscard]] bool IsBackFaceShown(const iplug::IGraphics& g);
