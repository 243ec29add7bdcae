#include "art_painters.h"

#include "resources/knob_scale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace artgen {
namespace {

// Radii as fractions of the cell, inside the knob's radius (res::kKnobRadius).
constexpr double kSkirtRadius = 0.395;
constexpr double kLipRadius = 0.300;
constexpr double kCapRadius = 0.282;
constexpr int kKnurlRidges = 44;

struct Vec3 {
  double x, y, z;
};

Vec3 Normalised(Vec3 v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / len, v.y / len, v.z / len};
}

double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Light from the upper left, in front of the panel (x right, y down, z towards the viewer).
const Vec3 kLight = Normalised({-0.45, -0.65, 0.95});

double IntPow(double v, int power) {
  double result = 1.0;
  for (; power > 0; power >>= 1, v *= v) {
    if ((power & 1) != 0) {
      result *= v;
    }
  }
  return result;
}

double Specular(Vec3 normal, int power) {
  // Blinn half vector towards a viewer straight in front.
  const Vec3 half = Normalised({kLight.x, kLight.y, kLight.z + 1.0});
  return IntPow(std::max(0.0, Dot(normal, half)), power);
}

Rgb Shade(Rgb base, Vec3 normal, double ambient, double diffuse, double specular, int power) {
  const double lit = ambient + diffuse * std::max(0.0, Dot(normal, kLight));
  const double spec = specular * Specular(normal, power);
  return {std::clamp(base.r * lit + spec, 0.0, 1.0), std::clamp(base.g * lit + spec, 0.0, 1.0),
          std::clamp(base.b * lit + spec, 0.0, 1.0)};
}

// One pixel of a knob cell: where it lies on the knob and, off the skirt, its colour, which does not
// change as the knob turns (the cap is brushed in circles and lit from a fixed side).
struct KnobPixel {
  int x, y;
  double rho, phi, ux, uy, coverage;
  bool onSkirt;
  Rgb still;
};

std::vector<KnobPixel> PrepareKnobPixels(int cell, const FlavorPalette& pal) {
  const double c = cell;
  const double centre = c * 0.5;
  const double skirt = kSkirtRadius * c;
  const double lip = kLipRadius * c;
  const double cap = kCapRadius * c;
  const double lightAngle = std::atan2(kLight.x, -kLight.y);
  std::vector<KnobPixel> pixels;
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      const double dx = x + 0.5 - centre;
      const double dy = y + 0.5 - centre;
      const double rho = std::hypot(dx, dy);
      if (rho > skirt + 1.0) {
        continue;
      }
      KnobPixel p{x,
                  y,
                  rho,
                  std::atan2(dx, -dy),
                  rho > 1e-9 ? dx / rho : 0.0,
                  rho > 1e-9 ? dy / rho : 0.0,
                  std::clamp(skirt - rho + 0.5, 0.0, 1.0),
                  rho >= lip,
                  {}};
      if (rho >= cap && rho < lip) {
        // Polished bevel between skirt and cap.
        p.still = Shade(pal.knobCap, Normalised({p.ux * 0.8, p.uy * 0.8, 1.0}), 0.35, 0.75, 0.6, 30);
      } else if (rho < cap) {
        // Brushed cap: fine concentric rings with the two opposing streaks of radial brushing.
        const double streak = IntPow(std::fabs(std::cos(p.phi - lightAngle)), 7);
        const double rings = (Hash01(static_cast<std::uint32_t>(rho * 3.0), 7u, 11u) - 0.5) * 0.07 +
                             (Hash01(static_cast<std::uint32_t>(rho * 9.0), 3u, 5u) - 0.5) * 0.04;
        const double falloff = 0.06 * SmoothStep(cap * 0.5, cap, rho);
        const Rgb brushed = Scale(pal.knobCap, 0.74 + 0.34 * streak + rings - falloff);
        const double sheen = 0.10 * streak;
        p.still = {std::min(1.0, brushed.r + sheen), std::min(1.0, brushed.g + sheen),
                   std::min(1.0, brushed.b + sheen)};
      }
      pixels.push_back(p);
    }
  }
  return pixels;
}

// One knob frame at angleDeg (clockwise from 12 o'clock), centred at (ox + c/2, oy + c/2).
void PaintKnobFrame(Image& img, int ox, int oy, int cell, double angleDeg, const FlavorPalette& pal,
                    const std::vector<KnobPixel>& pixels) {
  const double c = cell;
  const double centre = c * 0.5;
  const double theta = angleDeg * std::numbers::pi / 180.0;
  const double skirt = kSkirtRadius * c;
  const double lip = kLipRadius * c;
  const double cap = kCapRadius * c;
  const bool lightBody = Luma(pal.knobBody) > 0.5;

  img.BeginPixels();
  for (const KnobPixel& p : pixels) {
    Rgb colour = p.still;
    if (p.onSkirt) {
      // Knurled skirt: a steep cone whose ridges turn with the knob while the light stays put.
      const double tilt = 0.55 * std::sin((p.phi - theta) * kKnurlRidges);
      const double slope = 1.15;
      const Vec3 n = Normalised({p.ux * slope - p.uy * tilt, p.uy * slope + p.ux * tilt, 1.0});
      colour = Shade(pal.knobBody, n, lightBody ? 0.55 : 0.45, lightBody ? 0.55 : 0.9,
                     lightBody ? 0.18 : 0.28, 18);
      // The rounded top edge of the skirt catches a thin line of light.
      const double edge = SmoothStep(lip + 0.03 * c, lip, p.rho);
      if (edge > 0.0) {
        const Vec3 rim = Normalised({p.ux * 0.35, p.uy * 0.35, 1.0});
        colour = Mix(colour, Shade(pal.knobBody, rim, 0.6, 0.6, 0.45, 10), edge * 0.8);
      }
      // The foot of the skirt darkens where it meets the panel.
      colour = Scale(colour, 1.0 - 0.35 * SmoothStep(skirt - 0.035 * c, skirt, p.rho));
    }
    img.Put(ox + p.x, oy + p.y, colour, p.coverage);
  }
  img.EndPixels();

  cairo_t* cr = img.Cr();
  cairo_save(cr);
  cairo_translate(cr, ox + centre, oy + centre);
  // A hairline shadow where the cap meets the bevel.
  cairo_arc(cr, 0, 0, cap, 0, 2 * std::numbers::pi);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
  cairo_set_line_width(cr, std::max(0.6, 0.006 * c));
  cairo_stroke(cr);

  cairo_rotate(cr, theta);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Engraved pointer on the cap: a dark groove with a lit lower edge, then the coloured inlay.
  const double inner = 0.07 * c;
  const double outer = 0.262 * c;
  cairo_set_line_width(cr, 0.046 * c);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_move_to(cr, 0.004 * c, -inner + 0.004 * c);
  cairo_line_to(cr, 0.004 * c, -outer + 0.004 * c);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.034 * c);
  SetSource(cr, pal.knobPointer);
  cairo_move_to(cr, 0, -inner);
  cairo_line_to(cr, 0, -outer);
  cairo_stroke(cr);
  // Marker notch on the skirt, light on a dark skirt and dark on a light one.
  cairo_set_line_width(cr, 0.026 * c);
  cairo_move_to(cr, 0, -(lip + 0.02 * c));
  cairo_line_to(cr, 0, -(skirt - 0.02 * c));
  SetSource(cr, lightBody ? FromBytes(44, 38, 32) : FromBytes(242, 238, 228), 0.95);
  cairo_stroke(cr);
  cairo_restore(cr);
}

} // namespace

void PaintKnobSheet(Image& sheet, int cell, const FlavorPalette& palette) {
  const std::vector<KnobPixel> pixels = PrepareKnobPixels(cell, palette);
  for (int frame = 0; frame < kKnobFrames; ++frame) {
    const double angle = -135.0 + frame * 270.0 / (kKnobFrames - 1);
    PaintKnobFrame(sheet, (frame % kKnobColumns) * cell, (frame / kKnobColumns) * cell, cell, angle, palette,
                   pixels);
  }
}

void PaintKnobBase(Image& base, const FlavorPalette& pal) {
  const int cell = base.Width();
  const double c = cell;
  const double centre = c * 0.5;
  const bool darkPanel = Luma(pal.background) < 0.45;

  // Soft contact shadow, a little below the knob, then the recessed collar the knob stands in.
  base.BeginPixels();
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      const double dx = x + 0.5 - centre;
      const double dy = y + 0.5 - centre;
      const double shadowDist = std::hypot(dx, dy - 0.03 * c);
      const double shadow = (darkPanel ? 0.7 : 0.45) * (1.0 - SmoothStep(0.33 * c, 0.47 * c, shadowDist));
      if (shadow > 0.0) {
        base.Blend(x, y, {0, 0, 0}, shadow);
      }
    }
  }
  base.EndPixels();

  cairo_t* cr = base.Cr();
  cairo_save(cr);
  cairo_translate(cr, centre, centre);
  cairo_arc(cr, 0, 0, 0.414 * c, 0, 2 * std::numbers::pi);
  cairo_pattern_t* collar = cairo_pattern_create_linear(0, -0.414 * c, 0, 0.414 * c);
  cairo_pattern_add_color_stop_rgba(collar, 0.0, 0, 0, 0, 0.55);
  cairo_pattern_add_color_stop_rgba(collar, 1.0, 1, 1, 1, darkPanel ? 0.10 : 0.35);
  cairo_set_source(cr, collar);
  cairo_fill(cr);
  cairo_pattern_destroy(collar);

  // The scale: eleven long and ten short ticks over the knob's 270 degrees, printed in the ink.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < res::kKnobTickCount; ++i) {
    const bool major = res::KnobTickIsLong(i);
    const double a = (res::kKnobTickFirstDegrees + i * res::kKnobTickStepDegrees) * std::numbers::pi / 180.0;
    const double r0 = res::kKnobTickInner * c;
    const double r1 = (major ? res::kKnobLongTickOuter : res::kKnobShortTickOuter) * c;
    cairo_move_to(cr, r0 * std::sin(a), -r0 * std::cos(a));
    cairo_line_to(cr, r1 * std::sin(a), -r1 * std::cos(a));
    cairo_set_line_width(cr, (major ? res::kKnobLongTickWidth : res::kKnobShortTickWidth) * c);
    SetSource(cr, pal.ink, major ? 0.85 : 0.6);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

} // namespace artgen
