// Paints into a cairo ARGB32 image surface of the window's pixel size. UI thread only.
#pragma once

#include "framework/graphics/draw_context.h"
#include "framework/graphics/font_library.h"

#include <array>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

class CairoDrawContext final : public DrawContext {
public:
  explicit CairoDrawContext(FontLibrary& fonts);
  ~CairoDrawContext() override;
  CairoDrawContext(const CairoDrawContext&) = delete;
  CairoDrawContext& operator=(const CairoDrawContext&) = delete;

  // (Re)creates the surface for a logical size and the pixels per logical pixel; clears it to transparent.
  [[nodiscard]] bool Resize(int widthLogical, int heightLogical, float pixelScale);

  int PixelWidth() const { return mPixelW; }
  int PixelHeight() const { return mPixelH; }
  float PixelScale() const { return mScale; }
  // The surface's pixels (premultiplied ARGB32, native order) after a flush; null before Resize.
  const unsigned char* Pixels();
  int Stride() const;
  cairo_surface_t* Surface() const { return mSurface; }
  // Writes the surface as a PNG file.
  [[nodiscard]] bool WritePng(const char* path);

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
  void SetColor(const IColor& color, const IBlend* blend);
  void RoundRectPath(const IRECT& r, float radius);
  // The shadow's coverage for these bounds, kept until other bounds are asked for; null when empty.
  cairo_surface_t* ShadowMask(const IRECT& inner, const IRECT& outer, float xyDrop, float blur);

  FontLibrary& mFonts;
  cairo_surface_t* mSurface = nullptr;
  cairo_t* mCr = nullptr;
  int mPixelW = 0;
  int mPixelH = 0;
  float mScale = 1.f;
  std::vector<double> mSavedMatrices; // 6 numbers per saved transform
  cairo_surface_t* mShadowMask = nullptr;
  std::array<float, 10> mShadowKey{};
};

} // namespace iplug::igraphics
