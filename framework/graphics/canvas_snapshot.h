// A copy of the canvas as it stood once every control below one index was painted over the whole of it.
// A frame in which only controls at or above that index changed starts its area from the copy instead of
// repainting the backdrop and every control beneath: a dragged knob repaints its own rectangle only.
// The copy holds exactly the pixels a full repaint leaves at that point, so frames stay identical to one.
// UI thread only.
#pragma once

#include "framework/platform/window.h"

#include <functional>
#include <vector>

namespace iplug::igraphics {

class CairoDrawContext;

class CanvasSnapshot {
public:
  // Keeps what `paintBeneath` paints over the whole canvas as the picture of the controls below
  // `firstAbove`; the canvas is then put back as it was.
  void Take(CairoDrawContext& canvas, int firstAbove, const std::function<void()>& paintBeneath);
  void Invalidate() { mFirstAbove = -1; }
  // True when the copy fits the canvas and holds every control below `firstChanged`.
  bool Covers(const CairoDrawContext& canvas, int firstChanged) const;
  // The index of the first control the copy does not hold.
  int FirstAbove() const { return mFirstAbove; }
  // Puts the copy's pixels of `area` (device pixels) back onto the canvas.
  void Restore(CairoDrawContext& canvas, const platform::PixelRect& area) const;

private:
  std::vector<unsigned char> mPixels;
  int mWidth = 0;
  int mHeight = 0;
  int mStride = 0;
  int mFirstAbove = -1;
};

} // namespace iplug::igraphics
