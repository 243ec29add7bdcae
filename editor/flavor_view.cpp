/*
 * Decides which control groups the editor shows from the flavor, the SOURCE value, the TWIN and
 * SCREAM dual switches and the face shown. It then places the OUTPUT knob, applies the PERFORM
 * overlay and recolours every control. ReadViewInputs gathers the inputs once, and
 * UpdateEditorForFlavor applies them and stores their shape in plugin.viewShapedBy.
 * ReshapeEditorIfItsInputsChanged compares against that stored shape to skip repeats. The chip and
 * flip-switch actions first change the plug-in's view flags, then either reshape the view or
 * request a resize.
 */
#include "editor/flavor_view.h"

#include "editor/apply_flavor_theme.h"
#include "editor/editor_ids.h"
#include "editor/flavor_panel.h"
#include "editor/perform/perform_controls.h"
#include "editor/perform/perform_section.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <utility>

namespace {

// What shapes the view, and where the layout puts the plate.
struct ViewInputs : FlavorViewShape {
  // Where the plate sits in the window. It is kept outside FlavorViewShape so that it takes no
  // part in the comparison that decides whether to reshape.
  PlateOrigin origin;
};

FlavorViewShape ShapeOf(const ViewInputs& in) {
  // Slices off the origin, leaving only the fields inherited from FlavorViewShape.
  return in;
}

ViewInputs ReadViewInputs(const iplug::IGraphics& g, const Tarragon& plugin) {
  ViewInputs in;
  in.flavor = CurrentFlavor(plugin);
  in.source = static_cast<int>(plugin.GetParam(fe::kParamSource)->Value());
  in.back = IsBackFaceShown(g);
  // Each dual flag holds only for its own flavor, so a TWIN DUAL value left on does not count once
  // another flavor is chosen.
  in.twinDual = in.flavor == fe::kFlavorTwin && plugin.GetParam(fe::kParamTwinDual)->Value() >= 0.5;
  in.screamDual = in.flavor == fe::kFlavorScream && plugin.GetParam(fe::kParamScreamDual)->Value() >= 0.5;
  in.origin = PlateOriginFor(g.Width(), g.Height());
  return in;
}

void ShowGroup(iplug::IGraphics& g, const char* group, bool shown) {
  g.ForControlInGroup(group, [shown](iplug::IControl& control) { control.Hide(!shown); });
}

void PlaceOutputKnob(iplug::IGraphics& g, const ViewInputs& in) {
  iplug::IControl* knob = g.GetControlWithTag(kTagOutputKnob);
  if (knob == nullptr) {
    return;
  }
  // Dual modes and GATE move the knob right. For example, a plain CREAM view puts it at origin.x +
  // 160 and origin.y + 152, and TWIN dual puts it at origin.x + 302 and origin.y + 294.
  const float left =
      in.origin.x + ((in.twinDual || in.screamDual || in.flavor == fe::kFlavorGate) ? 302.f : 160.f);
  const float top = in.origin.y + 12.f + (in.twinDual ? 282.f : 140.f);
  knob->SetTargetRECT({left, top, left + 132.f, top + 142.f});
  // The drawn rectangle reaches 26 px above the 132x142 target, so only the lower part takes the
  // mouse.
  knob->SetRECT({left, top - 26.f, left + 132.f, top + 142.f});
}

void ApplyPerformView(iplug::IGraphics& g, Tarragon& plugin, bool back) {
  auto* chip = dynamic_cast<PerfChip*>(g.GetControlWithTag(kTagPerformChip));
  // Without a perform chip, the perform group is simply shown and no overlay state is touched.
  if (chip == nullptr) {
    ShowGroup(g, kGroupPerform, true);
    return;
  }
  if (back) {
    // The back face always closes the overlay, so flipping back to the front starts without it.
    plugin.performOverlayOpen = false;
  }
  const bool overlay = plugin.performOverlayOpen;
  if (chip->IsOn() != overlay) {
    chip->SetOn(overlay);
    // SetDirty(false) redraws the chip without triggering its action.
    chip->SetDirty(false);
  }
  chip->Hide(back);
  ShowGroup(g, kGroupPerform, overlay);
  if (overlay) {
    // These hides run after UpdateEditorForFlavor's group pass, so the overlay overrides whatever
    // that pass showed on the front.
    for (const char* group : {kGroupFront, kGroupSimple, kGroupTwin, kGroupScream, kGroupTwinMode,
                              kGroupScreamMode, kGroupGateFront}) {
      ShowGroup(g, group, false);
    }
  }
  if (iplug::IControl* source = g.GetControlWithTag(kTagSourceButtons)) {
    source->Hide(overlay);
  }
}

} // namespace

void UpdateEditorForFlavor(iplug::IGraphics& g, Tarragon& plugin) {
  const ViewInputs in = ReadViewInputs(g, plugin);
  PlaceOutputKnob(g, in);

  const bool front = !in.back;
  const bool dual = in.twinDual || in.screamDual;
  // This pass decides every listed group's visibility, so running it again leaves none of them in
  // a state left from the previous flavor.
  const std::pair<const char*, bool> groups[] = {
      {kGroupFront, front},
      {kGroupSimple, front && !dual},
      {kGroupTwin, front && in.twinDual},
      {kGroupScream, front && in.screamDual},
      {kGroupTwinMode, front && in.flavor == fe::kFlavorTwin},
      {kGroupScreamMode, front && in.flavor == fe::kFlavorScream},
      {kGroupGateFront, front && in.flavor == fe::kFlavorGate},
      {kGroupBack, in.back},
      {kGroupDualBack, in.back && dual},
      {kGroupChaosBack, in.back && in.flavor == fe::kFlavorChaos},
      {kGroupTwinBack, in.back && in.twinDual},
      {kGroupGateBack, in.back && in.flavor == fe::kFlavorGate},
      {kGroupKeytrack, in.back && in.source == fe::kSourcePlay},
      {kGroupSense, in.back && in.source == fe::kSourceFollow && in.flavor == fe::kFlavorGate},
      {kGroupQuality, in.back && in.flavor != fe::kFlavorChaos},
      {kGroupChaosQuality, in.back && in.flavor == fe::kFlavorChaos},
  };
  for (const auto& [group, shown] : groups) {
    ShowGroup(g, group, shown);
  }

  // Must follow the group pass, because it partly overrides it.
  ApplyPerformView(g, plugin, in.back);

  const FlavorTheme& row = ThemeForFlavor(in.flavor);
  for (int i = 0; i < g.NControls(); ++i) {
    // The theme goes to every control, not only the visible ones, so hidden groups are already
    // coloured when they are shown.
    ApplyFlavorTheme(in.flavor, row, *g.GetControl(i));
  }
  g.SetAllControlsDirty();
  // Recorded last, once the view matches these inputs.
  plugin.viewShapedBy = ShapeOf(in);
}

void ReshapeEditorIfItsInputsChanged(iplug::IGraphics& g, Tarragon& plugin) {
  // Repeated host values give an equal shape, so nothing is hidden, recoloured or redrawn.
  if (plugin.viewShapedBy != ShapeOf(ReadViewInputs(g, plugin))) {
    UpdateEditorForFlavor(g, plugin);
  }
}

void OnFlipSwitch(iplug::IGraphics& g, Tarragon& plugin) {
  const iplug::IControl* flip = g.GetControlWithTag(kTagFlipSwitch);
  // A missing flip switch counts as the front face.
  plugin.backFaceShown = flip != nullptr && flip->GetValue() > 0.5;
  if (plugin.backFaceShown && g.GetControlWithTag(kTagPerformChip) != nullptr) {
    // Turning to the back face resets the perform controls, but only when a perform chip exists.
    ResetPerformControls(&g);
  }
  UpdateEditorForFlavor(g, plugin);
}

void OnCompactChip(iplug::IGraphics& g, Tarragon& plugin) {
  ResetPerformControls(&g);
  // Both layout chips close the overlay and reset the perform controls. They do not reshape the
  // view themselves; only RequestResize follows.
  plugin.performOverlayOpen = false;
  plugin.expandedLayout = false;
  plugin.RequestResize();
}

void OnExpandChip(iplug::IGraphics& g, Tarragon& plugin) {
  ResetPerformControls(&g);
  plugin.performOverlayOpen = false;
  plugin.expandedLayout = true;
  plugin.RequestResize();
}

void OnPerformChip(iplug::IGraphics& g, Tarragon& plugin) {
  if (plugin.performOverlayOpen) {
    // Closing the overlay resets the perform controls, while opening it leaves them as they are.
    ResetPerformControls(&g);
  }
  plugin.performOverlayOpen = !plugin.performOverlayOpen;
  UpdateEditorForFlavor(g, plugin);
}
