// The drawing back end behind IGraphics: the cairo context paints pixels, the recording context
// (for painter tests) keeps a list of the calls. UI thread only.
#pragma once

#include "framework/graphics/bitmap.h"
#include "framework/graphics/value_types.h"

namespace iplug::igraphics {

class DrawContext {
public:
  virtual ~DrawContext() = default;

  virtual void FillRect(const IColor& color, const IRECT& r, const IBlend* blend) = 0;
  virtual void FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) = 0;
  virtual void DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) = 0;
  virtual void DrawRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend,
                             float thickness) = 0;
  virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                        float thickness) = 0;
  virtual void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) = 0;
  virtual void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend,
                          float thickness) = 0;
  // Angles in degrees, clockwise from 12 o'clock.
  virtual void DrawArc(const IColor& color, float cx, float cy, float r, float a1Deg, float a2Deg,
                       const IBlend* blend, float thickness) = 0;

  virtual void PathClear() = 0;
  virtual void PathRect(const IRECT& r) = 0;
  virtual void PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) = 0;

  virtual void DrawFastDropShadow(const IRECT& inner, const IRECT& outer, float xyDrop, float roundness,
                                  float blur, const IBlend* blend) = 0;
  virtual void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& dest, const IBlend* blend) = 0;
  virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                          const IBlend* blend) = 0;

  virtual void DrawText(const IText& text, const char* utf8, const IRECT& r, const IBlend* blend) = 0;
  // Returns the advance width and sets `bounds` to the text box placed in it by the style's alignment.
  virtual float MeasureText(const IText& text, const char* utf8, IRECT& bounds) = 0;

  virtual void PathTransformSave() = 0;
  virtual void PathTransformRestore() = 0;
  virtual void PathTransformTranslate(float x, float y) = 0;
  virtual void PathTransformScale(float sx, float sy) = 0;
  // Degrees, clockwise on screen.
  virtual void PathTransformRotate(float deg) = 0;

  // Clip stack used by the frame painter; each Push is matched by one Pop.
  virtual void PushClip(const IRECT& r) = 0;
  virtual void PopClip() = 0;
};

} // namespace iplug::igraphics
