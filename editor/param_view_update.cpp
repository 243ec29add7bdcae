#include "editor/param_view_update.h"

#include "editor/flavor_view.h"
#include "editor/perform/perform_xy_pad.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

namespace {

// The parameters ReadViewInputs reads: they choose the groups shown, the theme and the OUTPUT knob's place.
bool ShapesTheView(int paramIdx) {
  return paramIdx == fe::kParamFlavor || paramIdx == fe::kParamSource || paramIdx == fe::kParamTwinDual ||
         paramIdx == fe::kParamScreamDual;
}

} // namespace

void UpdateEditorForParam(iplug::igraphics::IGraphics& g, Tarragon& plugin, int paramIdx) {
  if (ShapesTheView(paramIdx)) {
    ReshapeEditorIfItsInputsChanged(g, plugin);
    return;
  }
  g.ForAllControls([paramIdx](iplug::igraphics::IControl& control) {
    auto* pad = dynamic_cast<PerfXYPad*>(&control);
    // A hidden pad is redrawn when it is shown again.
    if (pad != nullptr && !pad->IsHidden() && pad->ShowsParam(paramIdx)) {
      pad->ShowReferenceMoved();
    }
  });
}
