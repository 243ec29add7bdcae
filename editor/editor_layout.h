#pragma once

// Builds every control of the editor for the window size the drawing context has: the expanded layout
// (perform section beside the plate) when the window is at least 700 wide, else the compact one (the
// perform section an overlay opened by the PERFORM chip).

namespace iplug::igraphics {
class IGraphics;
}
class Tarragon;

// Replaces all controls of g; ends with the flavor view for the plug-in's current state. UI thread.
void BuildEditorLayout(iplug::igraphics::IGraphics& g, Tarragon& plugin);
