/*
 * Paints the part of a window that lies outside the plate. Each of the four sides gets gradient
 * bands that step through one of the flavor's four 16-colour ramps. Linear shading strips beside
 * the plate and radial shading in the outer corners come next. Grain tiles go last: they are laid
 * on a grid anchored at the plate's corner, and tiles lying wholly under the plate are skipped. On
 * the back face every band takes the flavor's plain background colour and the grain is drawn at
 * 0.4 opacity.
 */
#include "editor/backdrop.h"

#include "editor/editor_ids.h"
#include "editor/flavor_theme.h"
#include "framework/graphics/bitmap.h"
#include "framework/graphics/igraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using iplug::IColor;
using iplug::IRECT;

constexpr float kGrainTile = 320.f;
constexpr float kVignetteReach = 360.f;
constexpr IColor kClear{0, 0, 0, 0};
constexpr IColor kShade{28, 0, 0, 0}; // 11 % black

// Splits 0xRRGGBB into channels with full alpha, e.g. 0x102030 becomes {255, 16, 32, 48}.
IColor Opaque(std::uint32_t rgb) {
  return {255, static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
          static_cast<int>(rgb & 0xff)};
}

// Callers pass the plate's corner as the centre, so the shade grows from clear there to kShade at
// kVignetteReach pixels away.
void FillRadial(iplug::IGraphics& g, const IRECT& r, float cx, float cy) {
  // The negated comparisons also reject NaN sizes.
  if (!(r.W() > 0.f) || !(r.H() > 0.f)) {
    return;
  }
  g.PathClear();
  g.PathRect(r);
  g.PathFill(iplug::IPattern::CreateRadialGradient(cx, cy, kVignetteReach, {kClear, 0.f}, {kShade, 1.f}));
}

} // namespace

// One ramp set is written out here and the rest come from the included file, gathered by
// fe::PerFlavor into one entry per flavor.
const std::array<BackdropRamps, fe::kFlavorCount> kBackdropRamps = fe::PerFlavor<BackdropRamps>({
    {{0xfdf5de, 0xfcf0d9, 0xfcefd7, 0xfaedd4, 0xf9ebd1, 0xf8e9d0, 0xf7e8ce, 0xf6e6cc, 0xf4e4ca, 0xf3e3c8,
      0xf2e1c6, 0xf0dfc3, 0xecdbbe, 0xead8bc, 0xe7d4b7, 0xe3cfb1},
     {0xd4bf9e, 0xd3bf9e, 0xd2be9d, 0xd1bc9b, 0xd1bc9c, 0xd0bc9b, 0xd0bb9a, 0xceb998, 0xccb796, 0xcab593,
      0xc8b291, 0xc5b08e, 0xc3ad8c, 0xbfaa87, 0xbca583, 0xb49e7b},
     {0xfdf5de, 0xfcf0d8, 0xfaedd4, 0xf8ead0, 0xf5e5cb, 0xf3e2c7, 0xf1dfc3, 0xeddcbf, 0xe8d6b9, 0xe6d3b5,
      0xe2cfb1, 0xdfccac, 0xdcc8a9, 0xd9c5a5, 0xd5c1a0, 0xd4bf9e},
     {0xe3cfb1, 0xe1cdad, 0xdfcbab, 0xdcc7a7, 0xd8c4a3, 0xd6c1a0, 0xd4bf9d, 0xd1bb99, 0xcdb896, 0xcbb593,
      0xc8b290, 0xc3ad8a, 0xc0aa88, 0xbea785, 0xbaa481, 0xb49e7b}},
#include "backdrop_ramps.inc"
});

void FillGradientRect(iplug::IGraphics& g, const IRECT& r, float x1, float y1, float x2, float y2,
                      const IColor& c0, const IColor& c1) {
  if (!(r.W() > 0.f) || !(r.H() > 0.f)) {
    return;
  }
  g.PathClear();
  g.PathRect(r);
  g.PathFill(iplug::IPattern::CreateLinearGradient(x1, y1, x2, y2, {c0, 0.f}, {c1, 1.f}));
}

void DrawBackdrop(iplug::IGraphics& g, int flavor, bool backFace, const iplug::IBitmap& grain, float xoff,
                  float yoff) {
  const FlavorTheme& row = ThemeForFlavor(flavor);
  const BackdropRamps& ramps =
      kBackdropRamps[static_cast<std::size_t>(std::clamp(flavor, 0, fe::kFlavorCount - 1))];
  const auto w = static_cast<float>(g.Width());
  const auto h = static_cast<float>(g.Height());
  const float plateRight = xoff + kPlateWidth;
  const float plateBottom = yoff + kPlateHeight;
  // On the back face the ramps are ignored and every band is the flat background colour.
  const auto colour = [&](const std::array<std::uint32_t, 16>& ramp, int i) {
    return backFace ? row.background : Opaque(ramp[static_cast<std::size_t>(i)]);
  };

  // Bands continuing the face's edges: columns beside the plate, rows above and below it.
  const auto column = [&](float a, float b, const std::array<std::uint32_t, 16>& ramp) {
    // Above the plate the column is flat ramp[0]; equal stops make the gradient a solid fill, and
    // the extra pixel overlaps the first segment so no seam shows.
    FillGradientRect(g, {a, 0.f, b, yoff + 1.f}, a, 0.f, a, 1.f, colour(ramp, 0), colour(ramp, 0));
    for (int i = 0; i < 15; ++i) {
      // The 16 ramp colours bound 15 segments along the plate's height; segment i blends ramp[i]
      // into ramp[i + 1].
      const float y0 = yoff + static_cast<float>(i) * kPlateHeight / 15.f;
      const float y1 = yoff + static_cast<float>(i + 1) * kPlateHeight / 15.f;
      // Each segment reaches 1 px past its end to hide seams, and the last one runs on to the
      // window's bottom.
      FillGradientRect(g, {a, y0, b, i == 14 ? h : y1 + 1.f}, a, y0, a, y1, colour(ramp, i),
                       colour(ramp, i + 1));
    }
    // Repaints flat ramp[15] from yoff + 651 down to the window's bottom, over the tail of the
    // last segment.
    FillGradientRect(g, {a, yoff + 651.f, b, h}, a, 0.f, a, 1.f, colour(ramp, 15), colour(ramp, 15));
  };
  // Bands only span the plate's width; the columns were drawn over the full height, so they
  // already cover the corners.
  const auto band = [&](float a, float b, const std::array<std::uint32_t, 16>& ramp) {
    for (int i = 0; i < 15; ++i) {
      const float x0 = xoff + static_cast<float>(i) * kPlateWidth / 15.f;
      const float x1 = xoff + static_cast<float>(i + 1) * kPlateWidth / 15.f;
      FillGradientRect(g, {x0, a, x1 + 1.f, b}, x0, a, x1, a, colour(ramp, i), colour(ramp, i + 1));
    }
  };
  column(0.f, xoff, ramps.left);
  column(plateRight, w, ramps.right);
  band(0.f, yoff, ramps.top);
  band(plateBottom, h, ramps.bottom);

  // Darkening towards the window's edges, clear at the plate.
  FillGradientRect(g, {0.f, yoff, xoff, plateBottom}, xoff, 0.f, xoff - kVignetteReach, 0.f, kClear, kShade);
  // The strips run from clear at the plate's edge to kShade kVignetteReach pixels outward, one per
  // side.
  FillGradientRect(g, {plateRight, yoff, w, plateBottom}, plateRight, 0.f, plateRight + kVignetteReach, 0.f,
                   kClear, kShade);
  FillGradientRect(g, {xoff, 0.f, plateRight, yoff}, 0.f, yoff, 0.f, yoff - kVignetteReach, kClear, kShade);
  FillGradientRect(g, {xoff, plateBottom, plateRight, h}, 0.f, plateBottom, 0.f, plateBottom + kVignetteReach,
                   kClear, kShade);
  // A corner gets radial shade only when there is room on both of its sides.
  const bool left = xoff > 0.f;
  const bool right = w > plateRight;
  const bool top = yoff > 0.f;
  const bool bottom = h > plateBottom;
  if (left && top) {
    FillRadial(g, {0.f, 0.f, xoff, yoff}, xoff, yoff);
  }
  if (right && top) {
    FillRadial(g, {plateRight, 0.f, w, yoff}, plateRight, yoff);
  }
  if (left && bottom) {
    FillRadial(g, {0.f, plateBottom, xoff, h}, xoff, plateBottom);
  }
  if (right && bottom) {
    FillRadial(g, {plateRight, plateBottom, w, h}, plateRight, plateBottom);
  }

  // Grain tiles, mirrored by a hash of their place so the same window always shows the same pattern.
  if (grain.W() == 0) {
    return;
  }
  const iplug::IBlend blend{std::clamp(backFace ? 0.4f : 1.f, 0.f, 1.f)};
  // Tile indices count from the plate's origin. For example, xoff = 100 and w = 1000 give i0 =
  // floor(-100/320) = -1 and i1 = ceil(900/320) = 3, so tiles start at x = -220, 100, 420 and 740,
  // covering 0..1000.
  const int i0 = static_cast<int>(std::floor(-xoff / kGrainTile));
  const int i1 = static_cast<int>(std::ceil((w - xoff) / kGrainTile));
  const int j0 = static_cast<int>(std::floor(-yoff / kGrainTile));
  const int j1 = static_cast<int>(std::ceil((h - yoff) / kGrainTile));
  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      const float x = xoff + kGrainTile * static_cast<float>(i);
      const float y = yoff + kGrainTile * static_cast<float>(j);
      // A tile that lies wholly under the plate would be hidden by it, so it is skipped.
      if (x >= xoff && y >= yoff && x + kGrainTile <= plateRight && y + kGrainTile <= plateBottom) {
        continue;
      }
      // The unsigned products wrap around. The hash depends only on the flavor and the tile's
      // indices, so a given flavor and plate offset always produce the same mirroring.
      const std::uint32_t hash = (static_cast<std::uint32_t>(flavor) * 83492791u) ^
                                 (static_cast<std::uint32_t>(j) * 19349663u) ^
                                 (static_cast<std::uint32_t>(i) * 73856093u);
      const bool mirrorX = (hash & (1u << 7)) != 0;
      const bool mirrorY = (hash & (1u << 13)) != 0;
      g.PathTransformSave();
      // Translating to the far edge and then scaling by -1 flips the tile inside its own square.
      g.PathTransformTranslate(mirrorX ? x + kGrainTile : x, mirrorY ? y + kGrainTile : y);
      g.PathTransformScale(mirrorX ? -1.f : 1.f, mirrorY ? -1.f : 1.f);
      g.DrawFittedBitmap(grain, {0.f, 0.f, kGrainTile, kGrainTile}, &blend);
      // The transform is restored so the next tile, and later drawing, start from the
      // untransformed space.
      g.PathTransformRestore();
    }
  }
}
