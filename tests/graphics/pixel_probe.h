// Reading the frame a graphics object painted, as straight (not premultiplied) colours.
#pragma once

#include "framework/graphics/cairo_draw_context.h"
#include "framework/graphics/igraphics.h"

#include <cstdint>
#include <cstring>
#include <functional>

namespace gfxtest {

using namespace iplug;

inline IColor PixelAt(IGraphics& g, int x, int y) {
  CairoDrawContext& canvas = g.Canvas();
  const unsigned char* base = canvas.Pixels();
  std::uint32_t p = 0;
  std::memcpy(&p, base + static_cast<std::ptrdiff_t>(y) * canvas.Stride() + 4 * x, 4);
  const int a = static_cast<int>(p >> 24);
  const auto un = [a](std::uint32_t c) { return a ? static_cast<int>((c * 255 + a / 2) / a) : 0; };
  return IColor{a, un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF)};
}

inline bool Near(const IColor& a, const IColor& b, int tolerance = 3) {
  const auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
  return close(a.A, b.A) && close(a.R, b.R) && close(a.G, b.G) && close(a.B, b.B);
}

// A control that paints with a function, for drawing tests.
class PaintControl : public IControl {
public:
  PaintControl(const IRECT& r, std::function<void(IGraphics&)> painter)
      : IControl(r), mPainter(std::move(painter)) {}
  void Paint(IGraphics& g) override {
    ++paints;
    mPainter(g);
  }
  int paints = 0;

private:
  std::function<void(IGraphics&)> mPainter;
};

} // namespace gfxtest
