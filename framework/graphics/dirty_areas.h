// The areas a frame repaints, in whole device pixels. Changes far apart (a dragged knob and the display
// that shows its value) stay apart instead of growing into the rectangle around both, which would repaint
// everything between them. Areas that share a pixel are merged, so none is painted twice. UI thread only.
#pragma once

#include "framework/graphics/value_types.h"
#include "framework/platform/window.h"

#include <vector>

namespace iplug::igraphics {

class DirtyAreas {
public:
  // Past this many separate areas a frame repaints the rectangle around them all.
  static constexpr std::size_t kMaxAreas = 8;

  // Starts a frame's list for a canvas of this many device pixels, `pixelsPerLogical` to a logical one.
  void Reset(int pixelWidth, int pixelHeight, float pixelsPerLogical);
  // Adds the device pixels a logical rectangle touches (rounded outwards, clamped to the canvas).
  void Add(const IRECT& logical);

  bool Empty() const { return mAreas.empty(); }
  const std::vector<platform::PixelRect>& Areas() const { return mAreas; }
  // An area in logical pixels, for clipping and for finding the controls it touches.
  IRECT Logical(const platform::PixelRect& area) const;
  // The rectangle around every area, in logical pixels (empty when there is none).
  IRECT Bounds() const;

private:
  void Insert(platform::PixelRect area);

  std::vector<platform::PixelRect> mAreas;
  int mWidth = 0;
  int mHeight = 0;
  float mScale = 1.f;
};

} // namespace iplug::igraphics
