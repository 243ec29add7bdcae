/*
 * Shows the current flavor's illustration on the plate. LoadFlavorArt fills that flavor's bitmap
 * slot and, for the twin flavor, also the twin dual picture. Paint nine-slices the slot's bitmap
 * into plate coordinates and writes the plate title over it. OnInit triggers the first load; until
 * a slot is filled, Paint draws nothing.
 */
#include "editor/personality_illustration.h"

#include "editor/flavor_panel.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"
#include "resources/illustration_cuts.h"

#include <cmath>

// The pictures are looked up by flavor number.
static_assert(res::kIllustrationSlotCount == fe::kFlavorCount, "one illustration slot per flavor");

namespace {

int RoundHalfAway(float v) {
  return static_cast<int>(std::round(v));
}

} // namespace

void DrawIllustration(iplug::IGraphics& g, int slot, const iplug::IBitmap& bitmap) {
  const res::SliceCuts& cuts = res::kIllustrationCuts[static_cast<std::size_t>(slot)];
  const auto bw = static_cast<float>(bitmap.W());
  const auto bh = static_cast<float>(bitmap.H());
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Cut positions are given against a width of 460 and a height of 640, scaled to the bitmap's
      // own pixels and rounded half away from zero. For a 920-pixel-wide bitmap, a cut at 115
      // lands on pixel 230.
      const int sx0 = RoundHalfAway(bw * cuts.sx[c] / 460.f);
      const int sx1 = RoundHalfAway(bw * cuts.sx[c + 1] / 460.f);
      const int sy0 = RoundHalfAway(bh * cuts.sy[r] / 640.f);
      const int sy1 = RoundHalfAway(bh * cuts.sy[r + 1] / 640.f);
      const int sw = sx1 - sx0;
      const int sh = sy1 - sy0;
      // A column or row that rounds to nothing would divide by zero in the scale below, so it is
      // skipped.
      if (sw <= 0 || sh <= 0) {
        continue;
      }
      // Translating and then scaling stretches the source piece, drawn from the origin at its own
      // size, onto the cell from dx[c] to dx[c+1] and dy[r] to dy[r+1]. Restoring afterwards keeps
      // one cell's transform out of the next.
      g.PathTransformSave();
      g.PathTransformTranslate(cuts.dx[c], cuts.dy[r]);
      g.PathTransformScale((cuts.dx[c + 1] - cuts.dx[c]) / static_cast<float>(sw),
                           (cuts.dy[r + 1] - cuts.dy[r]) / static_cast<float>(sh));
      g.DrawBitmap(bitmap, {0.f, 0.f, static_cast<float>(sw), static_cast<float>(sh)}, sx0, sy0);
      g.PathTransformRestore();
    }
  }
}

PersonalityIllustration::PersonalityIllustration(const iplug::IRECT& bounds, Tarragon* owner)
    : IControl(bounds), FlavorArt(owner) {
  SetIgnoreMouse(true);
}

void PersonalityIllustration::LoadFlavorArt(int flavor) {
  // Without a UI nothing is loaded; Paint then sees an empty slot and draws nothing.
  if (GetUI() == nullptr) {
    return;
  }
  const int slot = res::kIllustrationSlotOfFlavor[static_cast<std::size_t>(flavor)];
  ReleaseAllBut(slots, static_cast<std::size_t>(slot));
  // The twin dual bitmap is emptied whenever another flavor loads, and is loaded again on the next
  // twin load.
  if (flavor != fe::kFlavorTwin) {
    twinDual = {};
  }
  iplug::IBitmap& bitmap = slots[static_cast<std::size_t>(slot)];
  // A width of 0 marks an unloaded slot, so a repeat call for the same flavor loads nothing again.
  if (bitmap.W() == 0) {
    bitmap = GetUI()->LoadBitmap(kFlavorIllustrationArt[static_cast<std::size_t>(flavor)], 1, false, 1.f);
  }
  if (flavor == fe::kFlavorTwin && twinDual.W() == 0) {
    twinDual = GetUI()->LoadBitmap(kTwinDualIllustrationArt, 1, false, 1.f);
  }
}

void PersonalityIllustration::ReloadFlavorArt() {
  LoadFlavorArt(CurrentFlavor(*plugin));
}

void PersonalityIllustration::Paint(iplug::IGraphics& g) {
  const int flavor = CurrentFlavor(*plugin);
  const int slot = res::kIllustrationSlotOfFlavor[static_cast<std::size_t>(flavor)];
  const iplug::IBitmap& picture = slots[static_cast<std::size_t>(slot)];
  if (picture.W() == 0) {
    return;
  }
  // The dual picture replaces the slot's picture when three things hold: the flavor is twin, the
  // twin-dual parameter is at 0.5 or above, and the dual bitmap is loaded.
  const bool dual =
      flavor == fe::kFlavorTwin && plugin->GetParam(fe::kParamTwinDual)->Value() >= 0.5 && twinDual.W() > 0;
  // Moving to the plate origin lets the illustration and the title be drawn in plate coordinates.
  const PlateOrigin origin = PlateOriginFor(g.Width(), g.Height());
  g.PathTransformSave();
  g.PathTransformTranslate(origin.x, origin.y);
  DrawIllustration(g, slot, dual ? twinDual : picture);
  DrawPlateTitle(g, ThemeForFlavor(flavor), false);
  g.PathTransformRestore();
}
