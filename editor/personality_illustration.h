#pragma once

// The flavor's printed illustration over the plate, cut into nine pieces and stretched so that its
// parts line up with the controls, with the plate title written again on top. Group "front".

#include "editor/flavor_art.h"
#include "editor/flavor_theme.h"
#include "framework/graphics/bitmap.h"
#include "framework/graphics/icontrol.h"

#include <array>

class PersonalityIllustration : public iplug::IControl, public FlavorArt {
public:
  PersonalityIllustration(const iplug::IRECT& bounds, Tarragon* owner);

  void LoadFlavorArt(int flavor) override;
  void OnInit() override { ReloadFlavorArt(); }
  void Paint(iplug::IGraphics& g) override;

  // Loads the art of the flavor the plug-in has now. UI thread.
  void ReloadFlavorArt();

  [[nodiscard]] const iplug::IBitmap& SlotBitmap(int slot) const {
    return slots[static_cast<std::size_t>(slot)];
  }
  [[nodiscard]] const iplug::IBitmap& TwinDualBitmap() const { return twinDual; }

private:
  std::array<iplug::IBitmap, fe::kFlavorCount> slots;
  iplug::IBitmap twinDual;
};

// Draws the bitmap nine-sliced onto the plate with the cuts of the illustration slot, in plate coordinates.
void DrawIllustration(iplug::IGraphics& g, int slot, const iplug::IBitmap& bitmap);
