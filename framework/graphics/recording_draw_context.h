// A draw context that records every call with its arguments, for painter tests that assert on what was
// drawn instead of on pixels. Text measuring uses the real fonts so that layouts built on it hold.
// UI thread only.
#pragma once

#include "framework/graphics/draw_context.h"
#include "framework/graphics/font_library.h"

#include <string>
#include <string_view>
#include <vector>

namespace iplug::igraphics {

struct DrawCall {
  std::string op;           // the DrawContext method name, e.g. "FillRoundRect"
  std::vector<float> args;  // numbers in parameter order (rect as L, T, R, B; then radius, thickness...)
  IColor color;             // the colour argument, if any
  float blendWeight = -1.f; // -1 when no blend was given
  std::string text;         // DrawText: the string; bitmaps: the bitmap's name
  IText style;              // DrawText only
  IPattern pattern;         // PathFill only
  IFillOptions fillOptions; // PathFill only
};

class RecordingDrawContext final : public DrawContext {
public:
  // `fonts` may be null: MeasureText then reports an empty box.
  explicit RecordingDrawContext(FontLibrary* fonts = nullptr) : mFonts(fonts) {}

  const std::vector<DrawCall>& Calls() const { return mCalls; }
  std::vector<DrawCall> CallsNamed(std::string_view op) const;
  int Count(std::string_view op) const { return static_cast<int>(CallsNamed(op).size()); }
  void Clear() { mCalls.clear(); }

  void FillRect(const IColor& color, const IRECT& r, const IBlend* blend) override;
  void FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) override;
  void DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) override;
  void DrawRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend,
                     float thickness) override;
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                float thickness) override;
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) override;
  void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend,
                  float thickness) override;
  void DrawArc(const IColor& color, float cx, float cy, float r, float a1Deg, float a2Deg,
               const IBlend* blend, float thickness) override;
  void PathClear() override;
  void PathRect(const IRECT& r) override;
  void PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) override;
  void DrawFastDropShadow(const IRECT& inner, const IRECT& outer, float xyDrop, float roundness, float blur,
                          const IBlend* blend) override;
  void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& dest, const IBlend* blend) override;
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend) override;
  void DrawText(const IText& text, const char* utf8, const IRECT& r, const IBlend* blend) override;
  float MeasureText(const IText& text, const char* utf8, IRECT& bounds) override;
  void PathTransformSave() override;
  void PathTransformRestore() override;
  void PathTransformTranslate(float x, float y) override;
  void PathTransformScale(float sx, float sy) override;
  void PathTransformRotate(float deg) override;
  void PushClip(const IRECT& r) override;
  void PopClip() override;

private:
  DrawCall& Add(const char* op, std::vector<float> args, const IBlend* blend = nullptr);

  FontLibrary* mFonts;
  std::vector<DrawCall> mCalls;
};

} // namespace iplug::igraphics
