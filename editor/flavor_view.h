#pragma once

// The flavor view: which control groups the current flavor, mode, source and face show, the OUTPUT
// knob's place, the PERFORM overlay of the compact layout, the theme and art; and the actions of the
// flip switch and the layout chips.

namespace iplug::igraphics {
class IGraphics;
}
class Tarragon;

// Applies the view for the plug-in's current parameters and the flip switch's face, and redraws every
// control. UI thread.
void UpdateEditorForFlavor(iplug::igraphics::IGraphics& g, Tarragon& plugin);
// The same, only when what chooses the view differs from what the view was last shaped by. A host repeats
// its values (automation played back with the transport stopped, about 50 times a second): a value the view
// already shows repaints nothing. UI thread.
void ReshapeEditorIfItsInputsChanged(iplug::igraphics::IGraphics& g, Tarragon& plugin);

// Actions attached by the layout. UI thread.
void OnFlipSwitch(iplug::igraphics::IGraphics& g, Tarragon& plugin);
void OnCompactChip(iplug::igraphics::IGraphics& g, Tarragon& plugin);
void OnExpandChip(iplug::igraphics::IGraphics& g, Tarragon& plugin);
void OnPerformChip(iplug::igraphics::IGraphics& g, Tarragon& plugin);
