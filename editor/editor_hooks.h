#pragma once

// What the editor hands every Tarragon instance: the graphics factory, the layout and the flavor
// view. The deliverables register these (with the automation driver's starter) before creating an
// instance.

#include "plugin/tarragon.h"

// The hooks with makeGraphics, buildLayout and updateForParam set; startDriver is left empty. Any thread.
[[nodiscard]] TarragonEditorHooks MakeEditorHooks();
