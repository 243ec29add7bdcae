#pragma once

// The backdrop around the plate in a window larger than 460x652: colour bands that continue the
// printed face's edges, a darkening towards the window's edges and a grain texture.

#include "engine/flavor_ids.h"
#include "framework/graphics/value_types.h"

#include <array>
#include <cstdint>

namespace iplug::igraphics {
class IBitmap;
class IGraphics;
} // namespace iplug::igraphics

// 16 colours (0xRRGGBB) along each edge of a flavor's printed face: left and right top to bottom, top
// and bottom left to right; shared corners are equal.
struct BackdropRamps {
  std::array<std::uint32_t, 16> left;
  std::array<std::uint32_t, 16> right;
  std::array<std::uint32_t, 16> top;
  std::array<std::uint32_t, 16> bottom;
};

// By flavor 0..10.
extern const std::array<BackdropRamps, fe::kFlavorCount> kBackdropRamps;

// Paints the backdrop of flavor (0..10) around the plate at (xoff, yoff), for the front face or (`backFace`)
// the back, with the flavor's grain tile (none while it is not loaded). UI thread.
void DrawBackdrop(iplug::igraphics::IGraphics& g, int flavor, bool backFace,
                  const iplug::igraphics::IBitmap& grain, float xoff, float yoff);

// Fills r with a linear gradient from (x1, y1) in c0 to (x2, y2) in c1; nothing for an empty r. UI thread.
void FillGradientRect(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r, float x1, float y1,
                      float x2, float y2, const iplug::igraphics::IColor& c0,
                      const iplug::igraphics::IColor& c1);
