/*
 * Draws a label with a four-way offset halo in one colour, then the text itself on top in the ink
 * colour.
 */
#include "editor/halo_text.h"

#include "framework/graphics/igraphics.h"

void DrawHaloText(const iplug::IColor& halo, iplug::IGraphics& g, const iplug::IColor& ink, const char* text,
                  const iplug::IRECT& r) {
  if (text == nullptr) {
    return;
  }
  // A shift under one pixel keeps the halo thin while still surrounding each glyph.
  constexpr float kShift = 0.7f;
  iplug::IText style(13.f, halo, "Jost-Medium");
  for (const auto& [dx, dy] : {std::pair{-kShift, 0.f}, {kShift, 0.f}, {0.f, -kShift}, {0.f, kShift}}) {
    g.DrawText(style, text, r.GetTranslated(dx, dy));
  }
  style.FGColor = ink;
  g.DrawText(style, text, r);
}
