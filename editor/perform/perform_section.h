#pragma once

// The perform section: its geometry, its builder and the group-wide cancel and reset.

#include "framework/graphics/value_types.h"

#include <array>

namespace iplug::igraphics {
class IGraphics;
}
class Tarragon;

// 0 pad LATCH chip, 1 SET chip, 2 strip LATCH chip, 3 XY pad, 4 wah strip, 5 KILL, 6 DROP, 7 DRY, 8 strike
// pad.
using PerformRects = std::array<iplug::IRECT, 9>;

// The nine rectangles of a perform area; the strike pad ends at strikeLimit at the latest. Any thread.
[[nodiscard]] PerformRects ComputePerformRects(const iplug::IRECT& area, float strikeLimit);

// Creates the nine perform controls and attaches them to the group "perform". UI thread.
void BuildPerformSection(iplug::igraphics::IGraphics& g, Tarragon& plugin, const PerformRects& rects);

// Ends what the perform controls hold pressed now; nothing without a drawing context. UI thread.
void CancelPerformGestures(iplug::igraphics::IGraphics* g);
// Drops every latch and hold of the perform controls; nothing without a drawing context. UI thread.
void ResetPerformControls(iplug::igraphics::IGraphics* g);
