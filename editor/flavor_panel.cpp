/*
 * Draws the editor's bottom layer: the flavor's background, then the backdrop and drop shadow when
 * the window exceeds the plate, then the plate bitmap, then the title. Plates and grains are held
 * per flavor. LoadFlavorArt keeps only the current flavor's art and loads its plate, while the
 * grain loads lazily during painting. PlateOriginFor is shared with the layout so controls and art
 * line up.
 */
#include "editor/flavor_panel.h"

#include "editor/backdrop.h"
#include "editor/editor_ids.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"
#include "product_info.h"

#include <algorithm>
#include <cmath>

int CurrentFlavor(const Tarragon& plugin) {
  return FlavorIndexFromValue(plugin.GetParam(fe::kParamFlavor)->Value());
}

bool IsBackFaceShown(const iplug::IGraphics& g) {
  const iplug::IControl* flip = g.GetControlWithTag(kTagFlipSwitch);
  return flip != nullptr && flip->GetValue() > 0.5;
}

PlateOrigin PlateOriginFor(int windowWidth, int windowHeight) {
  const float d = static_cast<float>(windowWidth) - kPlateWidth;
  // For width 560 (plate 460), d = 100 gives x = 50. A d of 240 or more pins the plate to the
  // left, and a window smaller than the plate gives 0.
  const float x = d >= 240.f ? 0.f : std::max(std::floor(d * 0.5f), 0.f);
  const float y = std::max(std::floor((static_cast<float>(windowHeight) - kPlateHeight) * 0.5f), 0.f);
  return {x, y};
}

void DrawPlateTitle(iplug::IGraphics& g, const FlavorTheme& row, bool backFace) {
  // On the front face the title sits 10 px lower.
  const float offset = backFace ? 0.f : 10.f;
  const iplug::IText style(backFace ? 40.f : 52.f, row.ink, "Rancho-Regular");
  g.DrawText(style, backFace ? "Under the Hood" : product::kName,
             {24.f, 33.f + offset, 436.f, 79.f + offset});
}

FlavorPanel::FlavorPanel(const iplug::IRECT& bounds, Tarragon* owner) : IControl(bounds), FlavorArt(owner) {
  SetIgnoreMouse(true);
}

void FlavorPanel::LoadFlavorArt(int flavor) {
  const FlavorTheme& row = ThemeForFlavor(flavor);
  // Releasing the other flavors' art first means at most one plate and one grain are held
  // afterwards.
  ReleaseAllBut(plates, static_cast<std::size_t>(flavor));
  ReleaseAllBut(grains, static_cast<std::size_t>(flavor));
  iplug::IBitmap& plate = plates[static_cast<std::size_t>(flavor)];
  // The plate is loaded only when the flavor has plate art, it is not held yet, and the control is
  // attached to a UI.
  if (row.plateArt != nullptr && plate.W() == 0 && GetUI() != nullptr) {
    plate = GetUI()->LoadBitmap(row.plateArt, 1, false, 1.f);
  }
}

const iplug::IBitmap& FlavorPanel::LoadGrain(int flavor) {
  iplug::IBitmap& grain = grains[static_cast<std::size_t>(flavor)];
  if (grain.W() == 0 && GetUI() != nullptr) {
    grain = GetUI()->LoadBitmap(kFlavorGrainArt[static_cast<std::size_t>(flavor)], 1, false, 1.f);
  }
  return grain;
}

void FlavorPanel::ReloadFlavorArt() {
  LoadFlavorArt(CurrentFlavor(*plugin));
}

void FlavorPanel::Paint(iplug::IGraphics& g) {
  const int flavor = CurrentFlavor(*plugin);
  const FlavorTheme& row = ThemeForFlavor(flavor);
  const PlateOrigin origin = PlateOriginFor(g.Width(), g.Height());
  const bool back = IsBackFaceShown(g);

  g.FillRect(row.background, mRECT);
  // The backdrop and shadow are drawn only when the window is larger than the plate.
  if (g.Width() > kPlateWidth || g.Height() > kPlateHeight) {
    DrawBackdrop(g, flavor, back, LoadGrain(flavor), origin.x, origin.y);
    const iplug::IColor& bg = row.background;
    // These are luma weights; a background of (40, 40, 40) gives 40, below 90, so it gets the
    // wider blur of 52.
    const float luma = 0.299f * static_cast<float>(bg.R) + 0.587f * static_cast<float>(bg.G) +
                       0.114f * static_cast<float>(bg.B);
    const float blur = luma < 90.f ? 52.f : 36.f;
    const iplug::IBlend shadowBlend{0.9f};
    g.DrawFastDropShadow(
        {origin.x - 3.f, origin.y, origin.x + 457.f, origin.y + kPlateHeight},
        {origin.x - blur, origin.y - blur, origin.x + kPlateWidth + blur, origin.y + kPlateHeight + blur},
        3.f, 0.f, blur, &shadowBlend);
  }
  const iplug::IBitmap& plate = plates[static_cast<std::size_t>(flavor)];
  if (plate.W() > 0) {
    g.DrawFittedBitmap(plate, {origin.x, origin.y, origin.x + kPlateWidth, origin.y + kPlateHeight});
  }
  // In the compact layout with the overlay open, the front title is hidden; the back title is
  // always drawn.
  const bool overlayHidesTitle =
      plugin->performOverlayOpen && g.GetControlWithTag(kTagPerformChip) != nullptr;
  if (!overlayHidesTitle || back) {
    g.PathTransformSave();
    g.PathTransformTranslate(origin.x, origin.y);
    DrawPlateTitle(g, row, back);
    g.PathTransformRestore();
  }
}
