/*
 * Take copies the shown canvas, lets the caller paint the controls beneath an index over it, then
 * swaps the buffers: the canvas shows the original again and mPixels holds the picture beneath.
 * Covers checks the index and the canvas geometry, and Restore copies rectangles back row by row.
 */
#include "framework/graphics/canvas_snapshot.h"

#include "framework/graphics/cairo_draw_context.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>

namespace iplug::igraphics {

void CanvasSnapshot::Take(CairoDrawContext& canvas, int firstAbove,
                          const std::function<void()>& paintBeneath) {
  const unsigned char* shown = canvas.Pixels();
  if (!shown) {
    Invalidate();
    return;
  }
  mWidth = canvas.PixelWidth();
  mHeight = canvas.PixelHeight();
  mStride = canvas.Stride();
  // The whole buffer is copied, row padding included, because Restore indexes both buffers with
  // the same stride.
  const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(mStride) * mHeight;
  mPixels.assign(shown, shown + bytes);
  paintBeneath();
  cairo_surface_t* surface = canvas.Surface();
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // One swap does both jobs: the canvas gets back its shown pixels and mPixels gets the freshly
  // painted ones, with no third buffer.
  std::swap_ranges(data, data + bytes, mPixels.data());
  cairo_surface_mark_dirty(surface);
  mFirstAbove = firstAbove;
}

bool CanvasSnapshot::Covers(const CairoDrawContext& canvas, int firstChanged) const {
  // After Invalidate the index is -1 and the first test fails. Equal strides are needed because
  // Restore uses mStride as the offset into the canvas.
  return mFirstAbove >= 0 && firstChanged >= mFirstAbove && canvas.PixelWidth() == mWidth &&
         canvas.PixelHeight() == mHeight && canvas.Stride() == mStride;
}

void CanvasSnapshot::Restore(CairoDrawContext& canvas, const platform::PixelRect& area) const {
  // The area is clamped into the copy, so parts off the canvas are cut and an area wholly outside
  // copies nothing.
  const int x0 = std::clamp(area.x, 0, mWidth);
  const int y0 = std::clamp(area.y, 0, mHeight);
  const int x1 = std::clamp(area.x + area.width, x0, mWidth);
  const int y1 = std::clamp(area.y + area.height, y0, mHeight);
  if (x1 == x0 || y1 == y0) {
    return;
  }
  cairo_surface_t* surface = canvas.Surface();
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Four bytes per ARGB32 pixel; the same offset works in both buffers because their strides
  // match.
  const auto rowBytes = static_cast<std::size_t>(x1 - x0) * 4;
  for (int y = y0; y < y1; ++y) {
    const std::ptrdiff_t offset =
        static_cast<std::ptrdiff_t>(y) * mStride + static_cast<std::ptrdiff_t>(x0) * 4;
    std::memcpy(data + offset, mPixels.data() + offset, rowBytes);
  }
  cairo_surface_mark_dirty_rectangle(surface, x0, y0, x1 - x0, y1 - y0);
}

} // namespace iplug::igraphics
