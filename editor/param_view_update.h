#pragma once

// What a parameter's new value changes in the editor beyond the controls bound to it, which redraw
// themselves: the flavor view for the parameters that shape it (when it differs from the view shown), the
// XY pad's dot for the cutoff and peak it stands on. Everything else stays as painted, so a knob's drag
// repaints that knob alone.

namespace iplug::igraphics {
class IGraphics;
}
class Tarragon;

// UI thread.
void UpdateEditorForParam(iplug::igraphics::IGraphics& g, Tarragon& plugin, int paramIdx);
