/*
 * Carries out the drawing calls on a cairo context that owns an ARGB32 image surface, drawing in
 * logical units through the pixel scale that Resize sets as the base transform. Each shape call
 * starts a fresh path, sets the source colour with the blend weight folded into its alpha, then
 * fills or strokes. Clips use cairo save and restore, while path transforms are kept on a separate
 * stack of saved matrices. Bitmaps are wrapped as temporary cairo surfaces over their own pixels,
 * and text is shaped by PlaceText and shown one font run at a time. Every drawing call uses mCr
 * without checking it, so Resize must have succeeded first.
 */
#include "framework/graphics/cairo_draw_context.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cmath>
#include <numbers>

namespace iplug::igraphics {

namespace {

// A null blend means full weight; otherwise the weight is clamped to [0, 1], so 1.5 gives 1.0.
// Callers multiply it into the alpha.
double Weight(const IBlend* blend) {
  return blend ? std::clamp(static_cast<double>(blend->weight), 0.0, 1.0) : 1.0;
}

// Maps a 0–255 channel onto cairo's 0–1 range, clamping out-of-range values: 128 gives about
// 0.502, and 300 gives 1.0.
double Channel(int v) {
  return std::clamp(v, 0, 255) / 255.0;
}

// Takes degrees clockwise from twelve o'clock and returns cairo radians, which start at three
// o'clock: 0 gives -pi/2 (top) and 90 gives 0 (right). Because y points down, increasing angles
// run clockwise on screen.
double DegToCairoRad(float deg) {
  return (static_cast<double>(deg) - 90.0) * std::numbers::pi / 180.0;
}

// Paints an image so that its pixel (0, 0) lands at the current origin, scaled by 1/scale.
void PaintImage(cairo_t* cr, const BitmapImage& image, float scale, double alpha) {
  // The surface wraps the image's buffer instead of copying it. The const_cast only satisfies the
  // API, and the surface is destroyed at the end of this call.
  cairo_surface_t* src =
      cairo_image_surface_create_for_data(const_cast<unsigned char*>(image.pixels.data()),
                                          CAIRO_FORMAT_ARGB32, image.width, image.height, image.stride);
  // Scaling before the source is set fixes the pattern to this scaled space. At a scale of 2, an
  // image 200 pixels wide covers 100 logical units.
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Scaled images would otherwise fade into transparency along their edges; callers clip to the destination.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // cairo_paint covers the whole clip region, so only the caller's clip limits how far the padded
  // image reaches.
  cairo_paint_with_alpha(cr, alpha);
  cairo_surface_destroy(src);
}

// Coverage of a blurred edge pair along one axis: 0 outside [lo - blur/2, hi + blur/2], 1 well inside,
// with a smoothstep ramp of width `blur` across each edge (close to a Gaussian, far cheaper).
float Ramp(float v, float lo, float hi, float blur) {
  // With no blur the coverage is a hard, half-open box, so two boxes that share an edge never both
  // cover it.
  if (blur <= 0.f) {
    return (v >= lo && v < hi) ? 1.f : 0.f;
  }
  const auto smooth = [](float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
  };
  // For lo = 10, hi = 50 and blur = 4, coverage is 0 at v = 8, 0.5 at v = 10 and 1 at v = 12,
  // mirrored at the high edge.
  return smooth((v - (lo - 0.5f * blur)) / blur) * smooth(((hi + 0.5f * blur) - v) / blur);
}

} // namespace

// Only a reference to the font library is kept, so it must outlive this context.
CairoDrawContext::CairoDrawContext(FontLibrary& fonts) : mFonts(fonts) {}

// The cached mask and the surface are released, and the context is destroyed before the surface it
// draws into.
CairoDrawContext::~CairoDrawContext() {
  if (mShadowMask) {
    cairo_surface_destroy(mShadowMask);
  }
  if (mCr) {
    cairo_destroy(mCr);
  }
  if (mSurface) {
    cairo_surface_destroy(mSurface);
  }
}

bool CairoDrawContext::Resize(int widthLogical, int heightLogical, float pixelScale) {
  // Written as !(pixelScale > 0) so that a NaN scale is rejected as well.
  if (widthLogical <= 0 || heightLogical <= 0 || !(pixelScale > 0.f)) {
    return false;
  }
  // Rounding up covers the partial pixel: 301 logical units at a scale of 1.5 is 451.5, which
  // gives 452 pixels.
  const int pw = static_cast<int>(std::ceil(static_cast<float>(widthLogical) * pixelScale));
  const int ph = static_cast<int>(std::ceil(static_cast<float>(heightLogical) * pixelScale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  // On failure, the old surface and context are left untouched, so drawing goes on at the previous
  // size.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  if (mCr) {
    cairo_destroy(mCr);
  }
  if (mSurface) {
    cairo_surface_destroy(mSurface);
  }
  mSurface = surface;
  mCr = cairo_create(mSurface);
  mPixelW = pw;
  mPixelH = ph;
  mScale = pixelScale;
  // Saved matrices belong to the destroyed context and carry the old scale, so they are dropped.
  mSavedMatrices.clear();
  // This scale is the base transform, which is why every later call works in logical units.
  cairo_scale(mCr, pixelScale, pixelScale);
  cairo_font_options_t* options = cairo_font_options_create();
  // Glyph positions come from HarfBuzz; hinted metrics would move them off the shaped advances.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(mCr, options);
  cairo_font_options_destroy(options);
  return true;
}

const unsigned char* CairoDrawContext::Pixels() {
  if (!mSurface) {
    return nullptr;
  }
  // Pending drawing is flushed before the raw pointer is handed out.
  cairo_surface_flush(mSurface);
  return cairo_image_surface_get_data(mSurface);
}

int CairoDrawContext::Stride() const {
  return mSurface ? cairo_image_surface_get_stride(mSurface) : 0;
}

bool CairoDrawContext::WritePng(const char* path) {
  if (!mSurface) {
    return false;
  }
  cairo_surface_flush(mSurface);
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

void CairoDrawContext::SetColor(const IColor& color, const IBlend* blend) {
  cairo_set_source_rgba(mCr, Channel(color.R), Channel(color.G), Channel(color.B),
                        Channel(color.A) * Weight(blend));
}

void CairoDrawContext::RoundRectPath(const IRECT& r, float radius) {
  // The radius is clamped to half the shorter side: a 40 by 20 rectangle asked for radius 15 gets
  // 10, which makes its ends full semicircles.
  const double rad = std::clamp(static_cast<double>(radius), 0.0, 0.5 * std::min(r.W(), r.H()));
  if (rad <= 0.0) {
    cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
    return;
  }
  const double pi = std::numbers::pi;
  // A new sub-path avoids a connecting line from any current point. The arcs go clockwise from the
  // top-right corner, and closing the path draws the top edge.
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, r.R - rad, r.T + rad, rad, -0.5 * pi, 0.0);
  cairo_arc(mCr, r.R - rad, r.B - rad, rad, 0.0, 0.5 * pi);
  cairo_arc(mCr, r.L + rad, r.B - rad, rad, 0.5 * pi, pi);
  cairo_arc(mCr, r.L + rad, r.T + rad, rad, pi, 1.5 * pi);
  cairo_close_path(mCr);
}

void CairoDrawContext::FillRect(const IColor& color, const IRECT& r, const IBlend* blend) {
  // Each call starts a new path, so segments left over from PathRect are not filled with it.
  cairo_new_path(mCr);
  cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
  SetColor(color, blend);
  cairo_fill(mCr);
}

void CairoDrawContext::FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) {
  cairo_new_path(mCr);
  RoundRectPath(r, radius);
  SetColor(color, blend);
  cairo_fill(mCr);
}

void CairoDrawContext::DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) {
  // A radius of 0 takes RoundRectPath's plain-rectangle branch.
  DrawRoundRect(color, r, 0.f, blend, thickness);
}

void CairoDrawContext::DrawRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend,
                                     float thickness) {
  cairo_new_path(mCr);
  RoundRectPath(r, radius);
  SetColor(color, blend);
  // The width is in logical units because the pixel scale is in the matrix. The stroke is centred
  // on the path, so half of it lies outside r.
  cairo_set_line_width(mCr, thickness);
  cairo_stroke(mCr);
}

void CairoDrawContext::DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                                const IBlend* blend, float thickness) {
  cairo_new_path(mCr);
  cairo_move_to(mCr, x1, y1);
  cairo_line_to(mCr, x2, y2);
  SetColor(color, blend);
  cairo_set_line_width(mCr, thickness);
  // Butt caps end the line exactly at its endpoints instead of extending it by half the thickness.
  cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(mCr);
}

void CairoDrawContext::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
  cairo_new_path(mCr);
  cairo_arc(mCr, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
  SetColor(color, blend);
  cairo_fill(mCr);
}

void CairoDrawContext::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend,
                                  float thickness) {
  cairo_new_path(mCr);
  cairo_arc(mCr, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
  SetColor(color, blend);
  cairo_set_line_width(mCr, thickness);
  cairo_stroke(mCr);
}

void CairoDrawContext::DrawArc(const IColor& color, float cx, float cy, float r, float a1Deg, float a2Deg,
                               const IBlend* blend, float thickness) {
  cairo_new_path(mCr);
  // cairo_arc sweeps toward increasing angles and raises a2 by 2pi until it exceeds a1.
  // DrawArc(-135, 135) therefore sweeps 270 degrees clockwise through the top.
  cairo_arc(mCr, cx, cy, r, DegToCairoRad(a1Deg), DegToCairoRad(a2Deg));
  SetColor(color, blend);
  cairo_set_line_width(mCr, thickness);
  cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(mCr);
}

void CairoDrawContext::PathClear() {
  cairo_new_path(mCr);
}

// Appends to the current path; shapes accumulate until PathFill or PathClear.
void CairoDrawContext::PathRect(const IRECT& r) {
  cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
}

void CairoDrawContext::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) {
  const double w = Weight(blend);
  cairo_pattern_t* source = nullptr;
  // For a linear pattern, the geometry holds the start and end points. For a radial pattern it
  // holds a centre and a radius, and the gradient grows from radius 0 at that centre.
  const auto& g = pattern.geometry;
  switch (pattern.type) {
  case EPatternType::Solid:
    // A solid pattern reads only stops[0], so it needs at least one stop.
    source =
        cairo_pattern_create_rgba(Channel(pattern.stops[0].color.R), Channel(pattern.stops[0].color.G),
                                  Channel(pattern.stops[0].color.B), Channel(pattern.stops[0].color.A) * w);
    break;
  case EPatternType::Linear:
    source = cairo_pattern_create_linear(g[0], g[1], g[2], g[3]);
    break;
  case EPatternType::Radial:
    source = cairo_pattern_create_radial(g[0], g[1], 0.0, g[0], g[1], g[2]);
    break;
  }
  if (pattern.type != EPatternType::Solid) {
    for (const IColorStop& s : pattern.stops) {
      // The blend weight scales each stop's alpha, the same way SetColor does for plain colours.
      cairo_pattern_add_color_stop_rgba(source, s.offset, Channel(s.color.R), Channel(s.color.G),
                                        Channel(s.color.B), Channel(s.color.A) * w);
    }
    // PAD keeps the end colours beyond the gradient's range instead of leaving it transparent
    // there.
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  }
  cairo_set_source(mCr, source);
  cairo_set_fill_rule(mCr, options.fillRule == EFillRule::Winding ? CAIRO_FILL_RULE_WINDING
                                                                  : CAIRO_FILL_RULE_EVEN_ODD);
  // Preserve keeps the path so that it can be filled or stroked again.
  if (options.preserve) {
    cairo_fill_preserve(mCr);
  } else {
    cairo_fill(mCr);
  }
  // cairo_set_source holds its own reference, so this only drops the one taken at creation.
  cairo_pattern_destroy(source);
}

void CairoDrawContext::DrawFastDropShadow(const IRECT& inner, const IRECT& outer, float xyDrop,
                                          float /*roundness*/, float blur, const IBlend* blend) {
  cairo_surface_t* mask = ShadowMask(inner, outer, xyDrop, blur);
  if (!mask) {
    return;
  }
  // The shadow colour is black at half opacity, scaled by the blend weight.
  cairo_set_source_rgba(mCr, 0.0, 0.0, 0.0, (128.0 / 255.0) * Weight(blend));
  // The mask's (0, 0) lands on outer's top-left in user space. Through the pixel scale, the
  // logical-resolution mask is stretched to device pixels.
  cairo_mask_surface(mCr, mask, outer.L, outer.T);
}

cairo_surface_t* CairoDrawContext::ShadowMask(const IRECT& inner, const IRECT& outer, float xyDrop,
                                              float blur) {
  // The shadow is computed at logical resolution into a small mask and painted through the current
  // transform: a soft shadow loses nothing by being upscaled on dense screens. The plate's shadow is the
  // same in every frame, so the last mask is kept: a frame that repaints a knob does not recompute it.
  const std::array<float, 10> key{inner.L, inner.T, inner.R, inner.B, outer.L,
                                  outer.T, outer.R, outer.B, xyDrop,  blur};
  // A hit needs all ten floats to be exactly equal; any change in bounds, drop or blur rebuilds
  // the mask.
  if (mShadowMask && key == mShadowKey) {
    return mShadowMask;
  }
  // Rounded up so a fractional width is covered: an outer width of 100.5 gives 101 columns.
  const int w = static_cast<int>(std::ceil(outer.W()));
  const int h = static_cast<int>(std::ceil(outer.H()));
  if (w <= 0 || h <= 0) {
    return nullptr;
  }
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return nullptr;
  }
  // The data is written directly, so it is flushed first and marked dirty afterwards.
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  // The shadow rectangle is inner moved right and down by xyDrop.
  const IRECT s = inner.GetTranslated(xyDrop, xyDrop);
  // Coverage is separable: each column's x ramp is computed once, then multiplied by each row's y
  // ramp.
  std::vector<float> rowCover(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) {
    // Sampled at pixel centres, hence the 0.5.
    rowCover[static_cast<std::size_t>(x)] = Ramp(outer.L + static_cast<float>(x) + 0.5f, s.L, s.R, blur);
  }
  for (int y = 0; y < h; ++y) {
    const float cy = Ramp(outer.T + static_cast<float>(y) + 0.5f, s.T, s.B, blur);
    unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      // Row coverage 0.5 times column coverage 1 gives 127.5, which lround turns into 128.
      row[x] = static_cast<unsigned char>(std::lround(255.f * cy * rowCover[static_cast<std::size_t>(x)]));
    }
  }
  cairo_surface_mark_dirty(mask);
  // The old mask is replaced only once the new one is complete.
  if (mShadowMask) {
    cairo_surface_destroy(mShadowMask);
  }
  mShadowMask = mask;
  mShadowKey = key;
  return mShadowMask;
}

void CairoDrawContext::DrawFittedBitmap(const IBitmap& bitmap, const IRECT& dest, const IBlend* blend) {
  const BitmapImage* image = bitmap.GetImage();
  // A zero-sized image is skipped, since the scale below divides by its width and height.
  if (!image || image->width <= 0 || image->height <= 0 || dest.Empty()) {
    return;
  }
  cairo_save(mCr);
  cairo_new_path(mCr);
  cairo_rectangle(mCr, dest.L, dest.T, dest.W(), dest.H());
  cairo_clip(mCr);
  cairo_translate(mCr, dest.L, dest.T);
  // Each axis is stretched on its own, so the aspect ratio is not kept: 64 by 32 into 128 by 128
  // is 2 times across and 4 times down.
  cairo_scale(mCr, dest.W() / static_cast<double>(image->width),
              dest.H() / static_cast<double>(image->height));
  // A scale of 1 is passed because the matrix already does the stretching.
  PaintImage(mCr, *image, 1.f, Weight(blend));
  cairo_restore(mCr);
}

void CairoDrawContext::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                                  const IBlend* blend) {
  const BitmapImage* image = bitmap.GetImage();
  if (!image || dest.Empty()) {
    return;
  }
  cairo_save(mCr);
  cairo_new_path(mCr);
  cairo_rectangle(mCr, dest.L, dest.T, dest.W(), dest.H());
  cairo_clip(mCr);
  // Puts image point (srcX, srcY) at dest's corner, so the clip shows one frame of a sprite sheet.
  // The offset is in logical units, so at a bitmap scale of 2, srcX = 50 reaches image pixel 100.
  cairo_translate(mCr, dest.L - static_cast<float>(srcX), dest.T - static_cast<float>(srcY));
  PaintImage(mCr, *image, bitmap.GetScale(), Weight(blend));
  cairo_restore(mCr);
}

void CairoDrawContext::DrawText(const IText& text, const char* utf8, const IRECT& r, const IBlend* blend) {
  const Font* font = mFonts.Find(text.font);
  if (!font || !utf8 || !*utf8) {
    return;
  }
  const TextPlacement p = PlaceText(*font, text, utf8, r);
  SetColor(text.FGColor, blend);
  // One call per run of glyphs from one font: characters the style's font lacks come from system fonts.
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(p.shaped.glyphs.size());
  const std::vector<ShapedGlyph>& shaped = p.shaped.glyphs;
  for (std::size_t start = 0; start < shaped.size();) {
    // A glyph with no font of its own uses the style's font.
    const Font* runFont = shaped[start].font ? shaped[start].font : font;
    glyphs.clear();
    std::size_t end = start;
    // Extends the run for as long as consecutive glyphs resolve to the same font.
    for (; end < shaped.size() && (shaped[end].font ? shaped[end].font : font) == runFont; ++end) {
      glyphs.push_back({shaped[end].index, p.originX + shaped[end].x, p.baselineY + shaped[end].y});
    }
    cairo_set_font_face(mCr, runFont->CairoFace());
    // The size is set again after each face change, for every run.
    cairo_set_font_size(mCr, text.size);
    cairo_show_glyphs(mCr, glyphs.data(), static_cast<int>(glyphs.size()));
    start = end;
  }
}

float CairoDrawContext::MeasureText(const IText& text, const char* utf8, IRECT& bounds) {
  const Font* font = mFonts.Find(text.font);
  if (!font || !utf8) {
    // When there is nothing to measure, bounds collapse to an empty box at their top-left and the
    // width is 0.
    bounds = IRECT{bounds.L, bounds.T, bounds.L, bounds.T};
    return 0.f;
  }
  const TextPlacement p = PlaceText(*font, text, utf8, bounds);
  bounds = p.box;
  return p.shaped.advance;
}

void CairoDrawContext::PathTransformSave() {
  cairo_matrix_t m;
  cairo_get_matrix(mCr, &m);
  // Pushes the six fields in the order cairo_matrix_init takes them, without cairo_save, so the
  // clip state is left alone.
  mSavedMatrices.insert(mSavedMatrices.end(), {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0});
}

void CairoDrawContext::PathTransformRestore() {
  // A restore without a matching save is ignored.
  if (mSavedMatrices.size() < 6) {
    return;
  }
  const double* v = mSavedMatrices.data() + mSavedMatrices.size() - 6;
  cairo_matrix_t m;
  cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
  cairo_set_matrix(mCr, &m);
  mSavedMatrices.resize(mSavedMatrices.size() - 6);
}

void CairoDrawContext::PathTransformTranslate(float x, float y) {
  cairo_translate(mCr, x, y);
}
void CairoDrawContext::PathTransformScale(float sx, float sy) {
  cairo_scale(mCr, sx, sy);
}
void CairoDrawContext::PathTransformRotate(float deg) {
  // Positive degrees turn clockwise on screen because y points down.
  cairo_rotate(mCr, static_cast<double>(deg) * std::numbers::pi / 180.0);
}

void CairoDrawContext::PushClip(const IRECT& r) {
  // cairo_save lets PopClip bring back the earlier clip. It also undoes any transform or source
  // change made in between, so pushes and pops must pair.
  cairo_save(mCr);
  cairo_new_path(mCr);
  cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
  cairo_clip(mCr);
}

void CairoDrawContext::PopClip() {
  cairo_restore(mCr);
}

} // namespace iplug::igraphics
