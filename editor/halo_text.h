#pragma once

// Text with a thin halo of the plate colour around it, so that scale marks stay legible over the
// printed illustration.

#include "framework/graphics/value_types.h"

namespace iplug::igraphics {
class IGraphics;
}

// Draws text (nothing when null) in 13 pt "Jost-Medium", centred in r: four halo copies moved by
// 0.7 px left, right, up and down, then the text itself. UI thread.
void DrawHaloText(const iplug::IColor& halo, iplug::IGraphics& g, const iplug::IColor& ink, const char* text,
                  const iplug::IRECT& r);
