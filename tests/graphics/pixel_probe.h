// Reading the frame a graphics object painted, as straight (not premultiplied) colours.
#pragma once

#include "framework/graphics/cairo_draw_context.h"
#include "framework/graphics/igraphics.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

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

// The whole canvas, row after row without the stride's padding, as cairo stores it (premultiplied ARGB).
inline std::vector<std::uint32_t> CanvasPixels(IGraphics& g) {
  CairoDrawContext& canvas = g.Canvas();
  const unsigned char* p = canvas.Pixels();
  const auto w = static_cast<std::size_t>(canvas.PixelWidth());
  std::vector<std::uint32_t> out(w * static_cast<std::size_t>(canvas.PixelHeight()));
  for (int y = 0; y < canvas.PixelHeight(); ++y) {
    std::memcpy(out.data() + static_cast<std::size_t>(y) * w,
                p + static_cast<std::ptrdiff_t>(y) * canvas.Stride(), w * 4);
  }
  return out;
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
