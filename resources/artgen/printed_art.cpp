#include "art_painters.h"
#include "motifs.h"
#include "resources/illustration_cuts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// Each flavor draws into its own slot's picture.
static_assert(res::kIllustrationSlotCount == fe::kFlavorCount, "one illustration slot per flavor");

namespace artgen {
namespace {

// The editor cuts each printed picture into nine pieces and stretches them onto the 460x652 plate so
// that their parts meet the controls. The face is therefore drawn in plate coordinates and then
// warped into the picture with the same cuts (res::kIllustrationCuts), so that the editor's stretch
// undoes the warp exactly.

// Piecewise-linear map of a picture coordinate (in units of 460 or 640) onto the plate.
double MapForward(double v, const std::array<float, 4>& src, const std::array<float, 4>& dst) {
  for (int i = 0; i < 3; ++i) {
    if (v <= src[i + 1] || i == 2) {
      const double t = (v - src[i]) / (src[i + 1] - src[i]);
      return dst[i] + t * (dst[i + 1] - dst[i]);
    }
  }
  return v;
}

struct Texel {
  double r = 0, g = 0, b = 0, a = 0; // premultiplied
};

Texel Sample(const unsigned char* data, int stride, int w, int h, double x, double y) {
  x = std::clamp(x - 0.5, 0.0, w - 1.0);
  y = std::clamp(y - 0.5, 0.0, h - 1.0);
  const int x0 = static_cast<int>(x);
  const int y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, w - 1);
  const int y1 = std::min(y0 + 1, h - 1);
  const double fx = x - x0;
  const double fy = y - y0;
  Texel out;
  const auto add = [&](int px, int py, double weight) {
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + py * stride)[px];
    out.a += weight * ((p >> 24) & 0xff);
    out.r += weight * ((p >> 16) & 0xff);
    out.g += weight * ((p >> 8) & 0xff);
    out.b += weight * (p & 0xff);
  };
  add(x0, y0, (1 - fx) * (1 - fy));
  add(x1, y0, fx * (1 - fy));
  add(x0, y1, (1 - fx) * fy);
  add(x1, y1, fx * fy);
  return out;
}

// Fills the picture from the plate-space face: each picture pixel averages 3x3 samples of the plate
// area it will be stretched over.
void WarpIntoPicture(const Image& face, Image& picture, const res::SliceCuts& cuts) {
  cairo_surface_flush(face.Surface());
  const unsigned char* data = cairo_image_surface_get_data(face.Surface());
  const int stride = cairo_image_surface_get_stride(face.Surface());
  const double unitX = 460.0 / picture.Width();
  const double unitY = 640.0 / picture.Height();
  picture.BeginPixels();
  unsigned char* out = cairo_image_surface_get_data(picture.Surface());
  const int outStride = cairo_image_surface_get_stride(picture.Surface());
  for (int y = 0; y < picture.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + y * outStride);
    for (int x = 0; x < picture.Width(); ++x) {
      Texel sum;
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
          const double px = MapForward((x + (i + 0.5) / 3.0) * unitX, cuts.sx, cuts.dx);
          const double py = MapForward((y + (j + 0.5) / 3.0) * unitY, cuts.sy, cuts.dy);
          const Texel t = Sample(data, stride, face.Width(), face.Height(), px, py);
          sum.r += t.r;
          sum.g += t.g;
          sum.b += t.b;
          sum.a += t.a;
        }
      }
      const auto byte = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v / 9.0, 0.0, 255.0)));
      };
      row[x] = (byte(sum.a) << 24) | (byte(sum.r) << 16) | (byte(sum.g) << 8) | byte(sum.b);
    }
  }
  picture.EndPixels();
}

Box Rect(double l, double t, double r, double b) {
  return {l, t, r - l, b - t};
}

// Paper (or, for dark flavors, screen-printed metal) lit from the upper left: lighter there, deeper
// and warmer towards the lower right, as the editor's backdrop continues it past the plate's edges.
void PaintPaper(Image& img, const FlavorPalette& pal, std::uint32_t seed) {
  const int w = img.Width();
  const int h = img.Height();
  const Rgb bg = pal.background;
  const double top = std::max({bg.r, bg.g, bg.b, 1e-3});
  const Rgb hue = {bg.r / top, bg.g / top, bg.b / top};
  const bool dark = Luma(bg) < 0.45;
  img.BeginPixels();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / (w - 1);
      const double v = static_cast<double>(y) / (h - 1);
      const double t = 0.45 * u + 0.55 * v;
      const double gain = 1.15 - 0.33 * t;
      const double warm = (dark ? 0.8 : 2.0) * t;
      Rgb c = {bg.r * gain * std::pow(hue.r, warm), bg.g * gain * std::pow(hue.g, warm),
               bg.b * gain * std::pow(hue.b, warm)};
      if (dark) {
        const double lift = 0.05 * (1.0 - t);
        c = {c.r + lift, c.g + lift, c.b + lift};
      }
      const double fibre =
          (FractalNoise(x * 1.0, y * 0.35, 24.0, 3, seed) - 0.5) * 0.05 +
          (Hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 9) - 0.5) * 0.025;
      c = {std::clamp(c.r + fibre, 0.0, 1.0), std::clamp(c.g + fibre, 0.0, 1.0),
           std::clamp(c.b + fibre, 0.0, 1.0)};
      img.Put(x, y, c, 1.0);
    }
  }
  img.EndPixels();
}

// Lays the ink layer onto the paper with a printed texture: ink takes unevenly on the fibres.
void PrintLayer(Image& paper, const Image& layer, std::uint32_t seed) {
  cairo_surface_flush(layer.Surface());
  const unsigned char* data = cairo_image_surface_get_data(layer.Surface());
  const int stride = cairo_image_surface_get_stride(layer.Surface());
  paper.BeginPixels();
  for (int y = 0; y < paper.Height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < paper.Width(); ++x) {
      const std::uint32_t p = row[x];
      const double a = ((p >> 24) & 0xff) / 255.0;
      if (a <= 0.0) {
        continue;
      }
      const Rgb c = {((p >> 16) & 0xff) / 255.0 / a, ((p >> 8) & 0xff) / 255.0 / a, (p & 0xff) / 255.0 / a};
      const double take = 0.80 + 0.20 * ValueNoise(x, y, 1.7, seed);
      paper.Blend(x, y, c, a * take);
    }
  }
  paper.EndPixels();
}

void DoubleRule(cairo_t* cr, Box b, double radius, Rgb ink) {
  const auto round = [cr](Box r, double rad) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.w - rad, r.y + rad, rad, -std::numbers::pi / 2, 0);
    cairo_arc(cr, r.x + r.w - rad, r.y + r.h - rad, rad, 0, std::numbers::pi / 2);
    cairo_arc(cr, r.x + rad, r.y + r.h - rad, rad, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, r.x + rad, r.y + rad, rad, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
  };
  round(b, radius);
  cairo_set_line_width(cr, 1.6);
  SetSource(cr, ink, 0.75);
  cairo_stroke(cr);
  round({b.x + 4, b.y + 4, b.w - 8, b.h - 8}, std::max(1.0, radius - 4));
  cairo_set_line_width(cr, 0.7);
  SetSource(cr, ink, 0.6);
  cairo_stroke(cr);
}

// A faint ring of fine radial lines, a guilloche-like rosette printed large behind the controls.
void Rosette(cairo_t* cr, double cx, double cy, double r, Rgb ink, double alpha) {
  cairo_set_line_width(cr, 0.5);
  SetSource(cr, ink, alpha);
  for (int k = 0; k < 24; ++k) {
    const double phase = k * 2 * std::numbers::pi / 24;
    for (int i = 0; i <= 360; ++i) {
      const double a = i * 2 * std::numbers::pi / 360;
      const double rr = r * (0.78 + 0.22 * std::sin(6 * a + phase));
      const double x = cx + rr * std::cos(a);
      const double y = cy + rr * std::sin(a);
      if (i == 0) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_stroke(cr);
  }
}

void PaintFace(cairo_t* cr, const FlavorPalette& pal, int flavorIndex, bool dual) {
  const Rgb ink = pal.ink;
  // The header strip that carries the preset bar.
  const Box header = Rect(0, 0, 460, 37);
  cairo_rectangle(cr, header.x, header.y, header.w, header.h);
  SetSource(cr, ink, 0.07);
  cairo_fill(cr);
  cairo_move_to(cr, 0, header.y + header.h + 0.5);
  cairo_line_to(cr, 460, header.y + header.h + 0.5);
  cairo_set_line_width(cr, 1.0);
  SetSource(cr, ink, 0.45);
  cairo_stroke(cr);

  const Box frame = Rect(10, 44, 450, 642);
  DoubleRule(cr, frame, 8.0, ink);

  // Bottom band above the buttons.
  const Box band = Rect(24, 570, 436, 571);
  cairo_move_to(cr, band.x, band.y);
  cairo_line_to(cr, band.x + band.w, band.y);
  cairo_set_line_width(cr, 0.8);
  SetSource(cr, ink, 0.5);
  cairo_stroke(cr);

  if (dual) {
    // Two channels side by side: a divider between the A and B columns, a rosette behind each.
    const Box divider = Rect(229, 178, 230, 560);
    const double dashes[] = {2.0, 3.0};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, divider.x, divider.y);
    cairo_line_to(cr, divider.x, divider.y + divider.h);
    cairo_set_line_width(cr, 1.0);
    SetSource(cr, ink, 0.5);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    Rosette(cr, 121, 356, 150, ink, 0.07);
    Rosette(cr, 337, 356, 150, ink, 0.07);
    DrawMotif(cr, pal.motif, Rect(160, 114, 280, 158), ink, pal.accent);
    return;
  }

  // A large rosette behind the cutoff knob; the flavor's drawing in the free corner beside it.
  Rosette(cr, 124, 184, 118, ink, 0.07);
  if (flavorIndex == fe::kFlavorGate) {
    // GATE's tail knob stands in that corner; the drawing narrows into the gap between the two knobs.
    DrawMotif(cr, pal.motif, Rect(226, 200, 292, 250), ink, pal.accent);
  } else {
    DrawMotif(cr, pal.motif, Rect(256, 168, 438, 270), ink, pal.accent);
  }
}

EdgeRamps MeasureEdges(const Image& face) {
  cairo_surface_flush(face.Surface());
  const unsigned char* data = cairo_image_surface_get_data(face.Surface());
  const int stride = cairo_image_surface_get_stride(face.Surface());
  const auto average = [&](int x0, int y0, int x1, int y1) {
    double r = 0, g = 0, b = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        r += (p >> 16) & 0xff;
        g += (p >> 8) & 0xff;
        b += p & 0xff;
      }
    }
    const double n = 255.0 * (x1 - x0) * (y1 - y0);
    return Rgb{r / n, g / n, b / n};
  };
  constexpr int kDepth = 16;
  const int w = face.Width();
  const int h = face.Height();
  EdgeRamps e;
  auto& [left, right, top, bottom] = e.ramps;
  for (int i = 0; i < 16; ++i) {
    const int y0 = i * h / 16;
    const int y1 = (i + 1) * h / 16;
    const int x0 = i * w / 16;
    const int x1 = (i + 1) * w / 16;
    left[static_cast<std::size_t>(i)] = average(0, y0, kDepth, y1);
    right[static_cast<std::size_t>(i)] = average(w - kDepth, y0, w, y1);
    top[static_cast<std::size_t>(i)] = average(x0, 0, x1, kDepth);
    bottom[static_cast<std::size_t>(i)] = average(x0, h - kDepth, x1, h);
  }
  const auto share = [](Rgb& a, Rgb& b) { a = b = Mix(a, b, 0.5); };
  share(left[0], top[0]);
  share(top[15], right[0]);
  share(left[15], bottom[0]);
  share(bottom[15], right[15]);
  return e;
}

} // namespace

EdgeRamps PaintPrinted(Image& printed, const FlavorPalette& pal, int flavorIndex, bool dual) {
  const std::uint32_t seed = 1201u + static_cast<std::uint32_t>(flavorIndex) * 17u + (dual ? 5u : 0u);
  Image face(kPlateWidth, kPlateHeight);
  PaintPaper(face, pal, seed);
  Image layer(kPlateWidth, kPlateHeight);
  PaintFace(layer.Cr(), pal, flavorIndex, dual);
  PrintLayer(face, layer, seed + 3);
  const int slot = res::kIllustrationSlotOfFlavor[static_cast<std::size_t>(flavorIndex)];
  WarpIntoPicture(face, printed, res::kIllustrationCuts[static_cast<std::size_t>(slot)]);
  return MeasureEdges(face);
}

} // namespace artgen
