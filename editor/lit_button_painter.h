#pragma once

// The one painter of a lit push button cap, shared by the lit button rows, the perform hold buttons
// and the strike pad, so that every button of the editor looks and presses alike.

#include "framework/graphics/value_types.h"

namespace iplug::igraphics {
class IGraphics;
}

// Draws one button in r: shadow, body, face (1 px lower while pressed), highlight, label (with a glow
// when lit) and the indicator bar. Returns the face rectangle, where callers place further marks.
// UI thread.
iplug::IRECT DrawLitButton(iplug::IGraphics& g, const iplug::IRECT& r, const char* label, bool lit,
                           bool pressed, float fontSize);
