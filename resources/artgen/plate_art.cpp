/*
 * Paints a flavor's brushed metal plate and its film-grain tile straight into an Image. Each
 * painter first fills every pixel directly between BeginPixels and EndPixels. The plate then gets
 * its bevel, engraved border and screws drawn with cairo on top, so that drawing must come after
 * EndPixels. The seeds come from the flavor, so each run gives the same output.
 */
#include "art_painters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artgen {
namespace {

void PaintScrew(cairo_t* cr, double cx, double cy, double radius, double slotAngle, Rgb metal) {
  // Save and restore bracket the translate, rotate, line and source changes, so the caller's cairo
  // state is left untouched.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // Countersink shadow, then a domed head lit from the upper left.
  cairo_arc(cr, 0.4, 0.8, radius + 1.2, 0, 2 * std::numbers::pi);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  // The gradient's bright focus sits up and to the left of centre and fades to the darkened rim at
  // the full radius.
  cairo_pattern_t* dome =
      cairo_pattern_create_radial(-radius * 0.35, -radius * 0.4, radius * 0.1, 0, 0, radius);
  const Rgb bright = Mix(metal, {1, 1, 1}, 0.55);
  const Rgb dark = Scale(metal, 0.45);
  cairo_pattern_add_color_stop_rgb(dome, 0.0, bright.r, bright.g, bright.b);
  cairo_pattern_add_color_stop_rgb(dome, 1.0, dark.r, dark.g, dark.b);
  cairo_arc(cr, 0, 0, radius, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, dome);
  cairo_fill(cr);
  cairo_pattern_destroy(dome);
  cairo_rotate(cr, slotAngle);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, radius * 0.32);
  cairo_move_to(cr, -radius * 0.78, 0);
  cairo_line_to(cr, radius * 0.78, 0);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_stroke(cr);
  cairo_move_to(cr, -radius * 0.7, radius * 0.2);
  cairo_line_to(cr, radius * 0.7, radius * 0.2);
  cairo_set_line_width(cr, radius * 0.08);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
  cairo_stroke(cr);
  cairo_restore(cr);
}

} // namespace

void PaintPlate(Image& plate, const FlavorPalette& pal) {
  const int w = plate.Width();
  const int h = plate.Height();
  const bool dark = Luma(pal.background) < 0.45;
  // The seed comes from the name's length and first character, so the name must not be empty; a
  // five-letter name starting with 'c' gives 5 * 7919 + 99 = 39694.
  const std::uint32_t seed =
      static_cast<std::uint32_t>(pal.name.size() * 7919u + static_cast<std::uint32_t>(pal.name[0]));

  // Anodised aluminium brushed along its length: long horizontal streaks over a diagonal sheen.
  plate.BeginPixels();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Scaling y by 45 and 90 puts neighbouring rows in different noise cells while x changes
      // slowly, which gives long horizontal streaks. The weights sum to 1, keeping streak in 0..1.
      const double streak =
          ValueNoise(x, y * 45.0, 150.0, seed) * 0.55 + ValueNoise(x, y * 90.0, 40.0, seed + 3) * 0.3 +
          Hash01(static_cast<std::uint32_t>(x / 3), static_cast<std::uint32_t>(y), seed) * 0.15;
      const double diagonal = 1.0 - (static_cast<double>(x) / w * 0.4 + static_cast<double>(y) / h * 0.6);
      // A Gaussian band that peaks where x / w + y / h = 0.7, a diagonal running from the lower
      // left to the upper right.
      const double sheen =
          std::exp(-std::pow((static_cast<double>(x) / w + static_cast<double>(y) / h - 0.7) * 2.2, 2));
      // At the top-left corner with a mid streak, a light plate gets a level of about 0.93 + 0.09
      // + 0.005; Scale clamps any channel pushed past 1.
      const double level =
          0.93 + (streak - 0.5) * (dark ? 0.20 : 0.07) + diagonal * 0.09 + sheen * (dark ? 0.10 : 0.05);
      Rgb c = Scale(pal.background, level);
      if (dark) {
        // A dark plate needs a lift of its own to show the brushing at all.
        const double lift = (streak - 0.5) * 0.035 + sheen * 0.03;
        c = {std::clamp(c.r + lift, 0.0, 1.0), std::clamp(c.g + lift, 0.0, 1.0),
             std::clamp(c.b + lift, 0.0, 1.0)};
      }
      plate.Put(x, y, c, 1.0);
    }
  }
  plate.EndPixels();

  cairo_t* cr = plate.Cr();
  // Bevelled edge: lit along the top and left, in shade along the bottom and right.
  cairo_set_line_width(cr, 2.0);
  cairo_move_to(cr, 1, h - 1);
  cairo_line_to(cr, 1, 1);
  cairo_line_to(cr, w - 1, 1);
  cairo_set_source_rgba(cr, 1, 1, 1, dark ? 0.16 : 0.45);
  cairo_stroke(cr);
  cairo_move_to(cr, w - 1, 1);
  cairo_line_to(cr, w - 1, h - 1);
  cairo_line_to(cr, 1, h - 1);
  cairo_set_source_rgba(cr, 0, 0, 0, dark ? 0.5 : 0.28);
  cairo_stroke(cr);

  // An engraved border: a dark cut with its lit lower lip.
  const double inset = 11.5;
  // The lit lip is stroked first, 0.8 px down and to the right, so the dark cut drawn over it
  // leaves a sliver showing below and right of each edge. The .5 inset centres the 1 px lines on
  // pixels.
  cairo_rectangle(cr, inset + 0.8, inset + 0.8, w - 2 * inset, h - 2 * inset);
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgba(cr, 1, 1, 1, dark ? 0.10 : 0.40);
  cairo_stroke(cr);
  cairo_rectangle(cr, inset, inset, w - 2 * inset, h - 2 * inset);
  SetSource(cr, pal.ink, dark ? 0.35 : 0.28);
  cairo_stroke(cr);

  const Rgb screwMetal = Mix(pal.knobCap, pal.background, 0.25);
  PaintScrew(cr, 6.5, 6.5, 3.6, 0.6, screwMetal);
  PaintScrew(cr, w - 6.5, 6.5, 3.6, 2.1, screwMetal);
  PaintScrew(cr, 6.5, h - 6.5, 3.6, 1.2, screwMetal);
  PaintScrew(cr, w - 6.5, h - 6.5, 3.6, 2.8, screwMetal);
}

void PaintGrain(Image& grain, const FlavorPalette& pal, int flavorIndex) {
  // The tile is treated as square, since only its width is read.
  const int size = grain.Width();
  const bool dark = Luma(pal.background) < 0.45;
  const std::uint32_t seed = 977u + static_cast<std::uint32_t>(flavorIndex) * 131u;
  grain.BeginPixels();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Grains a pixel or two across: fine hash noise plus a softer clumped layer.
      const double fine = Hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) - 0.5;
      const double clump = ValueNoise(x, y, 2.2, seed + 1) - 0.5;
      const double mottle = FractalNoise(x, y, 90.0, 3, seed + 2) - 0.5;
      const double g = fine * 0.55 + clump * 0.9 + mottle * 0.5;
      const bool light = g > 0.0;
      // Strength saturates at |g| = 0.45, and squaring it keeps small deviations faint. For
      // example, g = 0.2 gives 0.44 squared, about 0.19, which becomes an alpha of about 0.015 on
      // a light plate.
      const double strength = std::min(1.0, std::fabs(g) * 2.2);
      const double alpha = strength * strength * (light ? (dark ? 0.10 : 0.08) : (dark ? 0.13 : 0.10));
      // A positive g lightens with white and a negative g darkens with black, so the tile stays a
      // mostly transparent overlay.
      grain.Put(x, y, light ? Rgb{1, 1, 1} : Rgb{0, 0, 0}, alpha);
    }
  }
  grain.EndPixels();
}

} // namespace artgen
