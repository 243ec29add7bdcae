/*
 * A draw context that paints nothing and instead appends each call to a list with its name, its
 * numeric arguments in a fixed order, its colour and its blend weight, so tests can check what was
 * drawn. Every drawing, path, transform and clip call goes through Add, and CallsNamed filters the
 * log by name. MeasureText is the one call that records nothing: it lays text out with the real
 * fonts so that layout code sees true sizes.
 */
#include "framework/graphics/recording_draw_context.h"

namespace iplug::igraphics {

std::vector<DrawCall> RecordingDrawContext::CallsNamed(std::string_view op) const {
  // Copies the matching calls, in recording order.
  std::vector<DrawCall> out;
  for (const DrawCall& c : mCalls) {
    if (c.op == op) {
      out.push_back(c);
    }
  }
  return out;
}

DrawCall& RecordingDrawContext::Add(const char* op, std::vector<float> args, const IBlend* blend) {
  // The returned reference lasts only until the next Add, which may move the vector's storage, so
  // each caller fills its extra fields at once.
  DrawCall& c = mCalls.emplace_back();
  c.op = op;
  c.args = std::move(args);
  // -1 marks a call made without a blend.
  c.blendWeight = blend ? blend->weight : -1.f;
  return c;
}

void RecordingDrawContext::FillRect(const IColor& color, const IRECT& r, const IBlend* blend) {
  // Rectangles are recorded as L, T, R, B, followed by any radius and thickness.
  Add("FillRect", {r.L, r.T, r.R, r.B}, blend).color = color;
}

void RecordingDrawContext::FillRoundRect(const IColor& color, const IRECT& r, float radius,
                                         const IBlend* blend) {
  Add("FillRoundRect", {r.L, r.T, r.R, r.B, radius}, blend).color = color;
}

void RecordingDrawContext::DrawRect(const IColor& color, const IRECT& r, const IBlend* blend,
                                    float thickness) {
  Add("DrawRect", {r.L, r.T, r.R, r.B, thickness}, blend).color = color;
}

void RecordingDrawContext::DrawRoundRect(const IColor& color, const IRECT& r, float radius,
                                         const IBlend* blend, float thickness) {
  Add("DrawRoundRect", {r.L, r.T, r.R, r.B, radius, thickness}, blend).color = color;
}

void RecordingDrawContext::DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                                    const IBlend* blend, float thickness) {
  Add("DrawLine", {x1, y1, x2, y2, thickness}, blend).color = color;
}

void RecordingDrawContext::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
  Add("FillCircle", {cx, cy, r}, blend).color = color;
}

void RecordingDrawContext::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend,
                                      float thickness) {
  Add("DrawCircle", {cx, cy, r, thickness}, blend).color = color;
}

void RecordingDrawContext::DrawArc(const IColor& color, float cx, float cy, float r, float a1Deg, float a2Deg,
                                   const IBlend* blend, float thickness) {
  Add("DrawArc", {cx, cy, r, a1Deg, a2Deg, thickness}, blend).color = color;
}

void RecordingDrawContext::PathClear() {
  Add("PathClear", {});
}

void RecordingDrawContext::PathRect(const IRECT& r) {
  Add("PathRect", {r.L, r.T, r.R, r.B});
}

void RecordingDrawContext::PathFill(const IPattern& pattern, const IFillOptions& options,
                                    const IBlend* blend) {
  DrawCall& c = Add("PathFill", {}, blend);
  // A path fill has no numeric arguments; its pattern and fill options are kept whole.
  c.pattern = pattern;
  c.fillOptions = options;
}

void RecordingDrawContext::DrawFastDropShadow(const IRECT& inner, const IRECT& outer, float xyDrop,
                                              float roundness, float blur, const IBlend* blend) {
  // Eleven numbers: the inner rectangle, the outer one, then drop, roundness and blur.
  Add("DrawFastDropShadow",
      {inner.L, inner.T, inner.R, inner.B, outer.L, outer.T, outer.R, outer.B, xyDrop, roundness, blur},
      blend);
}

void RecordingDrawContext::DrawFittedBitmap(const IBitmap& bitmap, const IRECT& dest, const IBlend* blend) {
  // Bitmaps are recorded by name, not by their pixels.
  Add("DrawFittedBitmap", {dest.L, dest.T, dest.R, dest.B}, blend).text = bitmap.GetName();
}

void RecordingDrawContext::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                                      const IBlend* blend) {
  // The source offsets become the last two arguments.
  Add("DrawBitmap", {dest.L, dest.T, dest.R, dest.B, static_cast<float>(srcX), static_cast<float>(srcY)},
      blend)
      .text = bitmap.GetName();
}

void RecordingDrawContext::DrawText(const IText& text, const char* utf8, const IRECT& r,
                                    const IBlend* blend) {
  DrawCall& c = Add("DrawText", {r.L, r.T, r.R, r.B}, blend);
  // A null string is recorded as empty text.
  c.text = utf8 ? utf8 : "";
  c.style = text;
  // The style's foreground colour is copied into color, so colour checks treat text like shapes.
  c.color = text.FGColor;
}

float RecordingDrawContext::MeasureText(const IText& text, const char* utf8, IRECT& bounds) {
  const Font* font = mFonts ? mFonts->Find(text.font) : nullptr;
  if (!font || !utf8) {
    // Without a font or text, bounds shrink to zero size at their top-left and the width is 0.
    bounds = IRECT{bounds.L, bounds.T, bounds.L, bounds.T};
    return 0.f;
  }
  const TextPlacement p = PlaceText(*font, text, utf8, bounds);
  bounds = p.box;
  // Returns the shaped advance and replaces bounds with the placed box.
  return p.shaped.advance;
}

// Transform calls only record their values in call order; nothing is applied.
void RecordingDrawContext::PathTransformSave() {
  Add("PathTransformSave", {});
}
void RecordingDrawContext::PathTransformRestore() {
  Add("PathTransformRestore", {});
}
void RecordingDrawContext::PathTransformTranslate(float x, float y) {
  Add("PathTransformTranslate", {x, y});
}
void RecordingDrawContext::PathTransformScale(float sx, float sy) {
  Add("PathTransformScale", {sx, sy});
}
void RecordingDrawContext::PathTransformRotate(float deg) {
  Add("PathTransformRotate", {deg});
}
void RecordingDrawContext::PushClip(const IRECT& r) {
  // Clips are recorded as push and pop pairs in order, not applied.
  Add("PushClip", {r.L, r.T, r.R, r.B});
}
void RecordingDrawContext::PopClip() {
  Add("PopClip", {});
}

} // namespace iplug::igraphics
