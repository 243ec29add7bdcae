#pragma once

// The per-control step of the flavor view: art for the flavor, and the framework's slider and text
// labels recoloured in its theme.

#include "editor/flavor_theme.h"

namespace iplug::igraphics {
class IControl;
}

// UI thread.
void ApplyFlavorTheme(int flavor, const FlavorTheme& row, iplug::igraphics::IControl& control);
