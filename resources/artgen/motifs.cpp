/*
 * Draws the small engraved motifs of the flavor art with cairo. DrawMotif picks one painter per
 * Motif value and wraps it in a save and restore, so a painter's source, line width, dash and
 * operator changes do not reach the caller. Most painters describe their shape as a function f(t)
 * over 0..1 across a Box, trace it as a polyline with TraceCurve, optionally hatch under it with
 * HatchUnder, and finish with Baseline's ruler. Every painter ends with a stroke or fill, leaving
 * no path behind.
 */
#include "motifs.h"

#include "paint_kit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace artgen {
namespace {

// Traces y = f(t) for t in 0..1 across the box; f gives 0 at the bottom and 1 at the top.
void TraceCurve(cairo_t* cr, Box b, const std::function<double(double)>& f, int steps = 240) {
  // steps + 1 points, so t reaches exactly 1 and the curve spans the whole width; with 240 steps,
  // 241 points sit b.w / 240 apart. The first point uses move_to, so the curve starts its own
  // subpath; values of f outside 0..1 land above or below the box.
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double x = b.x + t * b.w;
    const double y = b.y + b.h * (1.0 - f(t));
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
}

// Engraver's hatching: vertical strokes from the baseline up to the curve, every `pitch` pixels.
void HatchUnder(cairo_t* cr, Box b, const std::function<double(double)>& f, double pitch, Rgb ink,
                double alpha) {
  cairo_set_line_width(cr, 0.7);
  SetSource(cr, ink, alpha);
  // Strokes start half a pitch in, centring one in each pitch-wide column: pitch 3.2 on a 100-wide
  // box gives x = 1.6, 4.8, ... 97.6, 31 strokes, all stroked together at the end.
  for (double x = b.x + pitch * 0.5; x < b.x + b.w; x += pitch) {
    const double t = (x - b.x) / b.w;
    cairo_move_to(cr, x, b.y + b.h);
    cairo_line_to(cr, x, b.y + b.h * (1.0 - f(t)));
  }
  cairo_stroke(cr);
}

void Baseline(cairo_t* cr, Box b, Rgb ink) {
  cairo_set_line_width(cr, 1.0);
  SetSource(cr, ink, 0.8);
  // The rule sits half a pixel below the box, so a 1-pixel line covers one whole pixel row when
  // the box bottom is an integer.
  cairo_move_to(cr, b.x, b.y + b.h + 0.5);
  cairo_line_to(cr, b.x + b.w, b.y + b.h + 0.5);
  cairo_stroke(cr);
  // Eleven ticks at tenths of the width; those at i = 0, 5 and 10 reach 6 pixels down, the others
  // 3.5.
  for (int i = 0; i <= 10; ++i) {
    const double x = b.x + b.w * i / 10.0;
    cairo_move_to(cr, x, b.y + b.h + 0.5);
    cairo_line_to(cr, x, b.y + b.h + (i % 5 == 0 ? 6.0 : 3.5));
  }
  // The ticks are stroked after the rule, at their own thinner width.
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

double Resonant(double t, double cornerT, double q) {
  // Magnitude of a two-pole low-pass on a log-frequency axis, normalised to fit the box.
  const double w = std::pow(10.0, (t - cornerT) * 3.0);
  const double mag = 1.0 / std::sqrt(std::pow(1.0 - w * w, 2) + std::pow(w / q, 2));
  return std::clamp(0.45 * mag, 0.0, 1.0);
}

void ResponseCurve(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  const auto f = [](double t) { return Resonant(t, 0.62, 2.4); };
  HatchUnder(cr, b, f, 3.2, ink, 0.55);
  TraceCurve(cr, b, f);
  cairo_set_line_width(cr, 2.2);
  SetSource(cr, ink, 0.95);
  cairo_stroke(cr);
  // The same curve 2.5 pixels higher, drawn last in the accent as a highlight above the ink line.
  TraceCurve(cr, {b.x, b.y - 2.5, b.w, b.h}, f);
  cairo_set_line_width(cr, 1.0);
  SetSource(cr, accent, 0.9);
  cairo_stroke(cr);
  Baseline(cr, b, ink);
}

void Squelch(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  // Three sawtooth teeth, each falling from full to zero, with a fast-decaying five-cycle ring
  // after each reset; floor(t * 3) lowers each later tooth by another 18%. At t = 1 exactly, fmod
  // gives 0 and floor gives 3, so the last point is 0.12 + 0.72 * 0.46, about 0.45.
  const auto f = [](double t) {
    const double cycles = 3.0;
    const double phase = std::fmod(t * cycles, 1.0);
    const double saw = 1.0 - phase;
    const double ring = std::exp(-phase * 7.0) * std::sin(phase * 2 * std::numbers::pi * 5.0) * 0.32;
    return 0.12 + 0.72 * saw * (1.0 - 0.18 * std::floor(t * cycles)) + ring * 0.7;
  };
  // The thick accent trace lies 3 pixels lower and is drawn first so the ink line covers it; 600
  // steps keep the sharp resets crisp.
  TraceCurve(cr, {b.x, b.y + 3, b.w, b.h}, f, 600);
  cairo_set_line_width(cr, 3.0);
  SetSource(cr, accent, 0.85);
  cairo_stroke(cr);
  TraceCurve(cr, b, f, 600);
  cairo_set_line_width(cr, 1.6);
  SetSource(cr, ink, 0.95);
  cairo_stroke(cr);
  const double dash[] = {1.0, 4.0};
  // A dotted midline; the dash is cleared again below so Baseline's rule and ticks stay solid.
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, b.x, b.y + b.h * 0.5);
  cairo_line_to(cr, b.x + b.w, b.y + b.h * 0.5);
  cairo_set_line_width(cr, 1.0);
  SetSource(cr, ink, 0.6);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  Baseline(cr, b, ink);
}

void Dunes(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  // A low sun, then ridgelines stippled below their crests.
  const double sx = b.x + b.w * 0.72;
  const double sy = b.y + b.h * 0.34;
  cairo_arc(cr, sx, sy, b.h * 0.18, 0, 2 * std::numbers::pi);
  SetSource(cr, accent, 0.9);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  // Three halo rings at growing radii, fading from alpha 0.5 to 0.26.
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, sx, sy, b.h * (0.25 + 0.07 * i), 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 0.7);
    SetSource(cr, accent, 0.5 - 0.12 * i);
    cairo_stroke(cr);
  }
  // Four ridges, nearer ones lower: base runs 0.40, 0.57, 0.74, 0.91, and f = 1 - base puts each
  // crest that far down from the top, waved by two sines.
  for (int layer = 0; layer < 4; ++layer) {
    const double base = 0.40 + layer * 0.17;
    const auto ridge = [&](double t) {
      return 1.0 - base + 0.10 * std::sin(t * std::numbers::pi * (1.6 + layer * 0.5) + layer * 1.7) +
             0.04 * std::sin(t * std::numbers::pi * 5.3 + layer);
    };
    TraceCurve(cr, b, ridge);
    // Closes the region under the ridge and erases it with CAIRO_OPERATOR_CLEAR, removing whatever
    // farther ridges and sun were drawn there, so each nearer ridge hides those behind it; the
    // operator goes back to OVER before anything is inked.
    cairo_line_to(cr, b.x + b.w, b.y + b.h);
    cairo_line_to(cr, b.x, b.y + b.h);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill_preserve(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr);
    // 900 dots per layer at positions from Hash01 by dot index and layer; raising depth to the
    // power 2.2 bunches them near the crest, at most 16% of the box height below it, and dots past
    // the bottom are skipped.
    for (int i = 0; i < 900; ++i) {
      const double t = Hash01(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(layer), 41u);
      const double depth =
          std::pow(Hash01(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(layer), 43u), 2.2);
      const double y = b.y + b.h * (1.0 - ridge(t)) + depth * b.h * 0.16;
      if (y < b.y + b.h) {
        cairo_rectangle(cr, b.x + t * b.w, y, 0.9, 0.9);
      }
    }
    SetSource(cr, ink, 0.75);
    cairo_fill(cr);
    TraceCurve(cr, b, ridge);
    cairo_set_line_width(cr, 1.4);
    SetSource(cr, ink, 0.95);
    cairo_stroke(cr);
  }
}

void Shriek(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  const double cx = b.x + b.w * 0.5;
  const double cy = b.y + b.h * 0.5;
  // 36 rays from a hub of 0.16 h; only the outer end is stretched by 0.9 * w / h, so the burst
  // widens to fill a wide box while the hub stays round.
  for (int i = 0; i < 36; ++i) {
    const double a = i * 2 * std::numbers::pi / 36;
    const double r0 = b.h * 0.16;
    const double r1 = b.h * (0.40 + 0.14 * Hash01(static_cast<std::uint32_t>(i), 1u, 9u));
    cairo_move_to(cr, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
    cairo_line_to(cr, cx + r1 * std::cos(a) * (b.w / b.h) * 0.9, cy + r1 * std::sin(a));
  }
  cairo_set_line_width(cr, 0.8);
  SetSource(cr, ink, 0.45);
  cairo_stroke(cr);
  // A 2.5-cycle sine driven into tanh (peak argument 2.2 * 1.8 = 3.96) flattens into near-square
  // clipped plateaus; the 37-tooth jag is scaled by |clipped| so it fades at each zero crossing,
  // and f stays within about 0.02..0.98.
  const auto f = [](double t) {
    const double s = std::sin(t * 2 * std::numbers::pi * 2.5) * 2.2;
    const double clipped = std::tanh(s * 1.8);
    const double jag = (std::fmod(t * 37.0, 1.0) - 0.5) * 0.12 * std::fabs(clipped);
    return 0.5 + 0.42 * clipped + jag;
  };
  TraceCurve(cr, {b.x, b.y + 2, b.w, b.h}, f, 500);
  cairo_set_line_width(cr, 3.2);
  SetSource(cr, accent, 0.9);
  cairo_stroke(cr);
  TraceCurve(cr, b, f, 500);
  cairo_set_line_width(cr, 1.5);
  SetSource(cr, ink, 1.0);
  cairo_stroke(cr);
}

void Ripples(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  const double cx = b.x + b.w * 0.5;
  const double cy = b.y + b.h * 0.66;
  // Eight rings with radii from 0.05 w to 0.505 w; the inner two in the accent, the rest in ink,
  // thinner and fainter outwards.
  for (int i = 0; i < 8; ++i) {
    const double r = b.w * (0.05 + i * 0.065);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The squashed ellipse is built under the scale, but the restore returns the matrix before the
    // stroke, so the line width is not squashed with it.
    cairo_scale(cr, 1.0, 0.26);
    cairo_arc(cr, 0, 0, r, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1.3 - i * 0.08);
    SetSource(cr, i < 2 ? accent : ink, 0.95 - i * 0.09);
    cairo_stroke(cr);
  }
  // The falling drop and its splash crown.
  cairo_move_to(cr, cx, cy - b.h * 0.62);
  // Two Bézier curves make the drop: tip at 0.62 h above the ring centre, rounded bottom at 0.36
  // h, control points 9 pixels to either side.
  cairo_curve_to(cr, cx + 9, cy - b.h * 0.45, cx + 9, cy - b.h * 0.36, cx, cy - b.h * 0.36);
  cairo_curve_to(cr, cx - 9, cy - b.h * 0.36, cx - 9, cy - b.h * 0.45, cx, cy - b.h * 0.62);
  SetSource(cr, accent, 0.9);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.2);
  SetSource(cr, ink, 0.95);
  cairo_stroke(cr);
  // Seven crown spikes fan outwards (5 pixels apart at the base, 8.5 at the tip), each 2.5 pixels
  // shorter per step away from the middle.
  for (int i = -3; i <= 3; ++i) {
    cairo_move_to(cr, cx + i * 5.0, cy - 4);
    cairo_line_to(cr, cx + i * 8.5, cy - 16 + std::abs(i) * 2.5);
  }
  cairo_set_line_width(cr, 1.0);
  SetSource(cr, ink, 0.8);
  cairo_stroke(cr);
}

void Attractor(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  // The Lorenz system, integrated with small steps and projected on its x-z plane.
  double x = 0.1, y = 0.0, z = 0.0;
  // Explicit Euler over 12000 steps of 0.004, 48 time units; the first 400 steps are not drawn, so
  // the path starts on the attractor rather than at (0.1, 0, 0).
  const double dt = 0.004;
  // x over -22..22 and z over 0..52 fill the box; points beyond those ranges fall outside it.
  const auto px = [&](double v) { return b.x + b.w * (0.5 + v / 44.0); };
  const auto pz = [&](double v) { return b.y + b.h * (1.0 - v / 52.0); };
  for (int i = 0; i < 12000; ++i) {
    const double dx = 10.0 * (y - x);
    const double dy = x * (28.0 - z) - y;
    const double dz = x * y - 8.0 / 3.0 * z;
    x += dx * dt;
    y += dy * dt;
    z += dz * dt;
    if (i == 400) {
      cairo_move_to(cr, px(x), pz(z));
    } else if (i > 400) {
      cairo_line_to(cr, px(x), pz(z));
    }
  }
  cairo_set_line_width(cr, 0.55);
  SetSource(cr, ink, 0.9);
  cairo_stroke(cr);
  // A dot marks the last integrated point.
  cairo_arc(cr, px(x), pz(z), 3.0, 0, 2 * std::numbers::pi);
  SetSource(cr, accent, 1.0);
  cairo_fill(cr);
}

void Pulses(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  const int bars = 48;
  for (int i = 0; i < bars; ++i) {
    // 48 bars at bar centres; t * 4 makes four pulses, each decaying as exp(-5 * phase) over its
    // first half and silent in its second. Bar 0 has phase 1/24 and level about 0.81; the
    // 1.5-pixel minimum keeps silent bars visible.
    const double t = (i + 0.5) / bars;
    const double phase = std::fmod(t * 4.0, 1.0);
    const double level = phase < 0.5 ? std::exp(-phase * 5.0) : 0.0;
    const double x = b.x + t * b.w;
    const double h = std::max(1.5, level * b.h * 0.9);
    cairo_rectangle(cr, x - 1.2, b.y + b.h - h, 2.4, h);
  }
  SetSource(cr, ink, 0.9);
  cairo_fill(cr);
  // An accent marker at the start of each of the four pulses, 1 pixel right of it.
  for (int k = 0; k < 4; ++k) {
    const double x = b.x + b.w * k / 4.0 + 1.0;
    cairo_move_to(cr, x, b.y + b.h * 0.02);
    cairo_line_to(cr, x, b.y + b.h);
  }
  cairo_set_line_width(cr, 1.2);
  SetSource(cr, accent, 0.9);
  cairo_stroke(cr);
  Baseline(cr, b, ink);
}

void Twins(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  const double cy = b.y + b.h * 0.5;
  const double r = b.h * 0.44;
  const double c1 = b.x + b.w * 0.5 - r * 0.55;
  const double c2 = b.x + b.w * 0.5 + r * 0.55;
  cairo_save(cr);
  // Clipping to one circle and then the other keeps only their overlap, so the hatching fills just
  // the lens; the centres are 1.1 r apart, less than 2 r, so the lens always exists. The restore
  // drops the clip before the outlines.
  cairo_arc(cr, c1, cy, r, 0, 2 * std::numbers::pi);
  cairo_clip(cr);
  cairo_arc(cr, c2, cy, r, 0, 2 * std::numbers::pi);
  cairo_clip(cr);
  cairo_set_line_width(cr, 0.7);
  SetSource(cr, ink, 0.55);
  // Diagonal strokes every 3 pixels, each running b.h across and b.h down, at 45 degrees.
  for (double x = b.x; x < b.x + b.w; x += 3.0) {
    cairo_move_to(cr, x, b.y);
    cairo_line_to(cr, x + b.h, b.y + b.h);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_set_line_width(cr, 1.6);
  SetSource(cr, ink, 0.95);
  cairo_arc(cr, c1, cy, r, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
  SetSource(cr, accent, 0.95);
  cairo_arc(cr, c2, cy, r, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.0);
  SetSource(cr, ink, 0.8);
  // A small cross at each circle's centre.
  for (const double cx : {c1, c2}) {
    cairo_move_to(cr, cx - 5, cy);
    cairo_line_to(cr, cx + 5, cy);
    cairo_move_to(cr, cx, cy - 5);
    cairo_line_to(cr, cx, cy + 5);
  }
  cairo_stroke(cr);
}

void Comb(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  // The magnitude of a one-tap feedforward comb with gain 0.82, normalised to 1 at its peaks; its
  // notches fall to 0.18 / 1.82, about 0.099, so f ranges from about 0.147 to 0.94 over 6.5
  // cycles.
  const auto f = [](double t) {
    const double w = t * 2 * std::numbers::pi * 6.5;
    const double g = 0.82;
    const double mag = std::sqrt(1 + g * g + 2 * g * std::cos(w)) / (1 + g);
    return 0.06 + 0.88 * mag;
  };
  HatchUnder(cr, b, f, 2.6, ink, 0.45);
  // Notch markers where cos(w) = -1, at t = (k + 0.5) / 6.5; k = 6 gives exactly 1, so all seven
  // lines are drawn, the last on the right edge.
  for (int k = 0; k < 7; ++k) {
    const double t = (k + 0.5) / 6.5;
    if (t > 1.0) {
      break;
    }
    cairo_move_to(cr, b.x + t * b.w, b.y);
    cairo_line_to(cr, b.x + t * b.w, b.y + b.h);
  }
  cairo_set_line_width(cr, 1.0);
  SetSource(cr, accent, 0.8);
  cairo_stroke(cr);
  TraceCurve(cr, b, f, 500);
  cairo_set_line_width(cr, 1.8);
  SetSource(cr, ink, 0.95);
  cairo_stroke(cr);
  Baseline(cr, b, ink);
}

void Sweep(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  // Seven peaks centred at 0.18 to 0.84 in steps of 0.11; each rises to 0.88 and falls to half its
  // height 1/9 of the width away. The middle one (k = 3) is thick and in the accent, and the
  // others fade with distance from it, alpha 0.59 down to 0.35.
  for (int k = 0; k < 7; ++k) {
    const double centre = 0.18 + k * 0.11;
    const auto f = [centre](double t) {
      const double d = (t - centre) * 9.0;
      return 0.08 + 0.8 / (1.0 + d * d);
    };
    TraceCurve(cr, b, f);
    cairo_set_line_width(cr, k == 3 ? 2.0 : 0.9);
    if (k == 3) {
      SetSource(cr, accent, 0.95);
    } else {
      SetSource(cr, ink, 0.35 + 0.08 * (3 - std::abs(k - 3)));
    }
    cairo_stroke(cr);
  }
  // The rocking of the pedal, as an arc with an arrow head.
  const double cx = b.x + b.w * 0.5;
  // An arc of radius 1.45 h centred 1.6 h below the box top, spanning 0.45 radians either side of
  // straight up, so its crown sits 0.15 h below the top.
  cairo_arc(cr, cx, b.y + b.h * 1.6, b.h * 1.45, -std::numbers::pi * 0.5 - 0.45,
            -std::numbers::pi * 0.5 + 0.45);
  cairo_set_line_width(cr, 1.2);
  SetSource(cr, ink, 0.85);
  cairo_stroke(cr);
  // The arc's right end in cairo's y-down frame, where the arrow head is drawn.
  const double ax = cx + b.h * 1.45 * std::sin(0.45);
  const double ay = b.y + b.h * 1.6 - b.h * 1.45 * std::cos(0.45);
  cairo_move_to(cr, ax - 7, ay - 2);
  cairo_line_to(cr, ax, ay);
  cairo_line_to(cr, ax - 3, ay + 6);
  cairo_stroke(cr);
  Baseline(cr, b, ink);
}

void Steps(cairo_t* cr, Box b, Rgb ink, Rgb accent) {
  const double cell = 6.0;
  // A dot grid every 6 pixels, including points on the far edges when they fall on the grid.
  for (double y = b.y; y <= b.y + b.h; y += cell) {
    for (double x = b.x; x <= b.x + b.w; x += cell) {
      cairo_rectangle(cr, x - 0.5, y - 0.5, 1.0, 1.0);
    }
  }
  SetSource(cr, ink, 0.45);
  cairo_fill(cr);
  // One column per whole 6-pixel cell; each sine value lies in 0.08..0.92 and rounds to a level of
  // 1..6 out of 7, and all squares take one accent fill.
  const int columns = static_cast<int>(b.w / cell);
  for (int i = 0; i < columns; ++i) {
    const double t = (i + 0.5) / columns;
    const double v = 0.5 + 0.42 * std::sin(t * 2 * std::numbers::pi * 1.5);
    const int level = static_cast<int>(std::round(v * 7.0));
    const double top = b.y + b.h * (1.0 - level / 7.0);
    cairo_rectangle(cr, b.x + i * cell + 0.5, top, cell - 1.0, cell - 1.0);
  }
  SetSource(cr, accent, 0.95);
  cairo_fill(cr);
  // The same levels again, so each ink stem lines up under its square: it starts one cell below
  // the square, is inset 2 pixels each side, and is skipped when that start is at or past the
  // bottom.
  for (int i = 0; i < columns; ++i) {
    const double t = (i + 0.5) / columns;
    const double v = 0.5 + 0.42 * std::sin(t * 2 * std::numbers::pi * 1.5);
    const int level = static_cast<int>(std::round(v * 7.0));
    const double top = b.y + b.h * (1.0 - level / 7.0) + cell;
    if (top < b.y + b.h) {
      cairo_rectangle(cr, b.x + i * cell + 2.0, top, cell - 4.0, b.y + b.h - top);
    }
  }
  SetSource(cr, ink, 0.5);
  cairo_fill(cr);
  Baseline(cr, b, ink);
}

} // namespace

void DrawMotif(cairo_t* cr, Motif motif, Box box, Rgb ink, Rgb accent) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // There is no default case: a value outside those listed draws nothing, but the save and restore
  // still pair.
  switch (motif) {
  case Motif::ResponseCurve:
    ResponseCurve(cr, box, ink, accent);
    break;
  case Motif::Squelch:
    Squelch(cr, box, ink, accent);
    break;
  case Motif::Dunes:
    Dunes(cr, box, ink, accent);
    break;
  case Motif::Shriek:
    Shriek(cr, box, ink, accent);
    break;
  case Motif::Ripples:
    Ripples(cr, box, ink, accent);
    break;
  case Motif::Attractor:
    Attractor(cr, box, ink, accent);
    break;
  case Motif::Pulses:
    Pulses(cr, box, ink, accent);
    break;
  case Motif::Twins:
    Twins(cr, box, ink, accent);
    break;
  case Motif::Comb:
    Comb(cr, box, ink, accent);
    break;
  case Motif::Sweep:
    Sweep(cr, box, ink, accent);
    break;
  case Motif::Steps:
    Steps(cr, box, ink, accent);
    break;
  }
  cairo_restore(cr);
}

} // namespace artgen
