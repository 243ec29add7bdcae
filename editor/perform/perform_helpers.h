#pragma once

// What the perform controls share: one parameter change as a complete host gesture, the closing of the
// gestures a control holds, the dual-mode queries and the coloured plate behind the pad and the strip.

#include "editor/flavor_theme.h"
#include "framework/graphics/value_types.h"

namespace iplug::igraphics {
class IControl;
class IGraphics;
} // namespace iplug::igraphics
class Tarragon;

// Sends one plain value (clamped to the parameter's range) as begin, send and end, each counted once in
// the gesture log; with refreshControls the controls bound to the parameter show it. UI thread.
void SetParamFromUI(Tarragon& plugin, int paramId, double plainValue, bool refreshControls);

// Ends the host gesture of every bound parameter of the control, counting each end, and releases the
// framework's capture of a press still held on it. Only for gestures the framework opened and will then not
// close (cancelled touches, group cancel and reset). UI thread.
void EndControlGestures(const iplug::IControl& control, Tarragon& plugin);

// TWIN with its dual mode on / SCREAM with its dual mode on. UI thread.
[[nodiscard]] bool IsTwinDual(const Tarragon& plugin);
[[nodiscard]] bool IsScreamDual(const Tarragon& plugin);

// The rounded plate behind the pad (with a 4x4 grid) and the strip (without). UI thread.
void DrawPerformPlate(iplug::igraphics::IGraphics& g, const iplug::IRECT& r, const FlavorTheme& theme,
                      bool drawGrid);
