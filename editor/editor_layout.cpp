/*
 * Rebuilds the whole editor in a fixed order. It clears the perform callback and gestures and
 * removes all controls. It then attaches the window-wide flavor panel, the fonts, the text entry
 * and the illustration. Next, Builder places the panel controls in design coordinates, and they
 * are shifted down for the title band. The perform section is then laid out, expanded or compact
 * by the extra width, followed by the chips and the preset bar. Finally every control from
 * firstPlaced on is moved by the plate origin, and the flavor view is applied. Groups let the
 * flavor view show and hide sets of controls that share rectangles.
 */
#include "editor/editor_layout.h"

#include "editor/editor_ids.h"
#include "editor/flavor_panel.h"
#include "editor/flavor_view.h"
#include "editor/lit_buttons.h"
#include "editor/modular_knob.h"
#include "editor/perform/perform_controls.h"
#include "editor/perform/perform_section.h"
#include "editor/personality_illustration.h"
#include "editor/personality_selector.h"
#include "editor/preset_bar.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "framework/graphics/stock_controls.h"
#include "plugin/tarragon.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

using iplug::IRECT;

constexpr iplug::IColor kLayoutInk{255, 48, 43, 36};
constexpr float kExpandedMinExtraWidth = 240.f;

// Holds the graphics context and the plug-in so each helper can create a control and attach it
// with an optional tag and a group in one call.
struct Builder {
  iplug::IGraphics& g;
  Tarragon& plugin;

  void Knob(const IRECT& r, int param, const char* label, const char* group, bool big = false,
            int tag = iplug::kNoTag) {
    g.AttachControl(new ModularKnob(&plugin, r, param, label, big), tag, group);
  }
  void Buttons(const IRECT& r, int param, std::vector<std::string> segments, const char* caption,
               const char* group, int tag = iplug::kNoTag, iplug::IActionFunction action = nullptr) {
    g.AttachControl(new LitButtons(&plugin, r, param, std::move(segments), caption, std::move(action)), tag,
                    group);
  }
  void Text(const IRECT& r, const char* text, const iplug::IText& style, const char* group) {
    g.AttachControl(new iplug::ITextControl(r, text, style, iplug::COLOR_TRANSPARENT, false), iplug::kNoTag,
                    group);
  }
};

// Rows 3 to 45 of the layout, in creation order (which is drawing order).
void AttachPanelControls(Builder& b, const iplug::IText& body, const iplug::IVStyle& sliderStyle) {
  auto* selector = new PersonalitySelector(&b.plugin, {294, 76, 426, 114});
  selector->DisablePrompt(false);
  selector->SetTooltip("Choose filter personality");
  b.g.AttachControl(selector, iplug::kNoTag, kGroupFront);

  b.Knob({14, 45, 234, 260}, fe::kParamCutoff, "cutoff", kGroupSimple, true);
  // peak, Type, drive, move, speed, mix: three columns 142 apart, two rows 138 apart; Type and move
  // reach 22 px higher, room for their scale marks.
  const struct {
    int param;
    const char* label;
  } simple[] = {{fe::kParamPeak, "peak"}, {fe::kParamType, "Type"},   {fe::kParamDrive, "drive"},
                {fe::kParamMove, "move"}, {fe::kParamSpeed, "speed"}, {fe::kParamMix, "mix"}};
  for (int i = 0; i < 6; ++i) {
    // Worked example: i = 4 gives left = 142 + 18 = 160 and baseTop = 138 + 250 = 388; i = 1
    // (Type) gives left 160 and top 250 - 22 = 228.
    const float left = static_cast<float>(i % 3) * 142.f + 18.f;
    const float baseTop = static_cast<float>(i / 3) * 138.f + 250.f;
    // Type is index 1; the other tall knob is found by its parameter, move, at index 3.
    const bool tall = i == 1 || simple[i].param == fe::kParamMove;
    b.Knob({left, tall ? baseTop - 22.f : baseTop, left + 132.f, baseTop + 142.f}, simple[i].param,
           simple[i].label, kGroupSimple);
  }

  // The dual modes: two columns 216 apart, three rows 132 apart.
  const auto dualRect = [](int j) {
    // Worked example: j = 3 gives left = 216 + 27 = 243 and top = 132 + 131 = 263, so the knob
    // spans 243..431 by 263..395.
    const float left = static_cast<float>(j % 2) * 216.f + 27.f;
    const float top = static_cast<float>(j / 2) * 132.f + 131.f;
    return IRECT{left, top, left + 188.f, top + 132.f};
  };
  const struct {
    int param;
    const char* label;
  } twin[] = {{fe::kParamTwinCutoffA, "cutoff A"}, {fe::kParamTwinCutoffB, "cutoff B"},
              {fe::kParamTwinResA, "res A"},       {fe::kParamTwinResB, "res B"},
              {fe::kParamTwinTypeA, "type A"},     {fe::kParamTwinTypeB, "type B"}},
    scream[] = {{fe::kParamScreamLpCutoff, "LP cutoff"},
                {fe::kParamScreamHpCutoff, "HP cutoff"},
                {fe::kParamScreamLpRes, "LP res"},
                {fe::kParamScreamHpRes, "HP res"},
                {fe::kParamDrive, "drive"},
                {fe::kParamMix, "mix"}};
  // The twin and scream knobs reuse the same six rectangles; only their groups tell them apart.
  for (int j = 0; j < 6; ++j) {
    b.Knob(dualRect(j), twin[j].param, twin[j].label, kGroupTwin);
  }
  b.Buttons({26, 78, 130, 114}, fe::kParamTwinLink, {"LINK"}, nullptr, kGroupTwin);
  for (int j = 0; j < 6; ++j) {
    b.Knob(dualRect(j), scream[j].param, scream[j].label, kGroupScream);
  }

  // Three buttons share this rectangle, each in its own group.
  const IRECT modeSwitch{228, 565, 327, 616};
  b.Buttons(modeSwitch, fe::kParamTwinDual, {"DUAL"}, "controls", kGroupTwinMode);
  b.Buttons(modeSwitch, fe::kParamScreamDual, {"DUAL"}, "controls", kGroupScreamMode);
  b.Buttons(modeSwitch, fe::kParamPing, {"STRIKE"}, "ping", kGroupGateFront);
  b.Knob({302, 133, 424, 259}, fe::kParamGateTail, "tail", kGroupGateFront);

  b.Text({30, 80, 265, 116}, "CONTROLS / OUTPUT", iplug::IText(16.f, kLayoutInk, "Jost-Medium"), kGroupBack);
  b.Knob({18, 118, 150, 282}, fe::kParamMove, "move", kGroupDualBack);
  b.Knob({160, 140, 292, 282}, fe::kParamSpeed, "speed", kGroupDualBack);
  b.Knob({302, 140, 434, 282}, fe::kParamDrive, "drive", kGroupTwinBack);
  b.Knob({18, 282, 150, 424}, fe::kParamMix, "mix", kGroupTwinBack);
  b.Knob({160, 282, 292, 424}, fe::kParamTwinBalance, "A / B", kGroupTwinBack);
  b.Knob({302, 282, 434, 424}, fe::kParamOutput, "output", kGroupBack, false, kTagOutputKnob);
  b.Knob({18, 140, 150, 282}, fe::kParamGateShape, "shape", kGroupGateBack);
  b.Knob({160, 140, 292, 282}, fe::kParamGateStrike, "strike", kGroupGateBack);
  b.Knob({18, 140, 150, 282}, fe::kParamChaosBite, "bite", kGroupChaosBack);
  b.Knob({18, 420, 224, 557}, fe::kParamStereoSpread, "Stereo spread", kGroupTwinBack);
  b.Knob({244, 420, 432, 557}, fe::kParamKeyTrack, "Key track", kGroupKeytrack);
  b.g.AttachControl(new iplug::IVSliderControl({246, 435, 432, 488}, fe::kParamPingSense, "TRIGGER SENSE",
                                               sliderStyle, true, iplug::EDirection::Horizontal, 4.0, 8.f,
                                               2.f, false, 0.f, 0.f),
                    iplug::kNoTag, kGroupSense);
  b.Buttons({228, 565, 337, 616}, fe::kParamProcessing, {"Med", "High"}, "Processing", kGroupQuality);
  b.Text({228, 565, 337, 585}, "Processing", body, kGroupChaosQuality);
  b.Text({228, 586, 337, 616}, "High (fixed)", iplug::IText(13.f, kLayoutInk, "Jost-Regular"),
         kGroupChaosQuality);
  // This button has no named group; its tag lets other code find it.
  b.Buttons({24, 565, 211, 616}, fe::kParamSource, {"FOLLOW", "WAVE", "PLAY"}, "source", "",
            kTagSourceButtons);
  // The action lambda captures raw pointers rather than the Builder, because it is called long
  // after this Builder is gone.
  iplug::IGraphics* graphics = &b.g;
  Tarragon* plugin = &b.plugin;
  b.Buttons({350, 586, 432, 616}, iplug::kNoParameter, {"back"}, nullptr, "", kTagFlipSwitch,
            [graphics, plugin](iplug::IControl*) { OnFlipSwitch(*graphics, *plugin); });
}

// This matches kGroupBack, every group whose name contains "Back" (dualBack, twinBack, gateBack,
// chaosBack), and keytrack, sense, quality and chaosQuality. An empty group is not matched.
bool ShiftsLikeBackFace(std::string_view group) {
  return group == kGroupBack || group.find("Back") != std::string_view::npos || group == kGroupKeytrack ||
         group == kGroupSense || group == kGroupQuality || group == kGroupChaosQuality;
}

// Moves a control's drawing rectangle (its resize hook runs) and its target rectangle by the same amount.
void MoveControl(iplug::IControl& control, float dx, float dy) {
  // The target is saved first, since SetRECT runs the control's resize hook, which may change it.
  const IRECT target = control.GetTargetRECT();
  control.SetRECT(control.GetRECT().GetTranslated(dx, dy));
  control.SetTargetRECT(target.GetTranslated(dx, dy));
}

// The front-face controls sit lower than their design positions by the height of the title band.
void AlignPanelControls(iplug::IGraphics& g, int first) {
  for (int i = first; i < g.NControls(); ++i) {
    iplug::IControl& control = *g.GetControl(i);
    // The default shift is 42. Back-face groups, and controls whose top is at 560 or below, move
    // 12; the selector moves 32. For example, the cutoff knob's top goes from 45 to 87, and the
    // mode switch's from 565 to 577.
    float shift = 42.f;
    if (ShiftsLikeBackFace(control.GetGroup()) || control.GetRECT().T >= 560.f) {
      shift = 12.f;
    } else if (dynamic_cast<PersonalitySelector*>(&control) != nullptr) {
      shift = 32.f;
    }
    MoveControl(control, 0.f, shift);
  }
}

} // namespace

void BuildEditorLayout(iplug::igraphics::IGraphics& g, Tarragon& plugin) {
  // The reset callback and perform gestures are cleared before the controls go, so nothing reaches
  // perform controls while they are removed and rebuilt.
  plugin.performResetCallback = nullptr;
  CancelPerformGestures(&g);
  g.RemoveAllControls();

  const auto width = static_cast<float>(g.Width());
  const auto height = static_cast<float>(g.Height());
  // Attached first, so the panel is drawn beneath everything else.
  g.AttachControl(new FlavorPanel({0, 0, width, height}, &plugin));

  // A font that fails to load leaves its texts in the framework's default font.
  static_cast<void>(g.LoadFont("Jost-Regular", "Jost-Regular.ttf"));
  static_cast<void>(g.LoadFont("Jost-Medium", "Jost-Medium.ttf"));
  static_cast<void>(g.LoadFont("Rancho-Regular", "Rancho-Regular.ttf"));
  g.AttachTextEntryControl();

  const iplug::IText body(14.f, kLayoutInk, "Jost-Regular");
  const iplug::IVStyle sliderStyle = iplug::DEFAULT_STYLE.WithLabelText(body).WithValueText(body);

  g.AttachControl(new PersonalityIllustration({0, 0, width, height}, &plugin), iplug::kNoTag, kGroupFront);
  // Only controls from this index on are shifted and moved to the plate; the panel and the
  // illustration span the whole window and stay where they are.
  const int firstPlaced = g.NControls();

  Builder builder{g, plugin};
  AttachPanelControls(builder, body, sliderStyle);
  iplug::IControl* flip = g.GetControlWithTag(kTagFlipSwitch);
  // The flip switch takes the plug-in's remembered face, because IsBackFaceShown reads it.
  flip->SetValue(plugin.backFaceShown ? 1.0 : 0.0);
  AlignPanelControls(g, firstPlaced);

  const float extraWidth = width - kPlateWidth;
  // The threshold of 240 matches PlateOriginFor, which puts the plate at x = 0 from the same width
  // on.
  const bool expanded = extraWidth >= kExpandedMinExtraWidth;
  IRECT area;
  float strikeLimit = 0.f;
  if (expanded) {
    // In the expanded layout the perform section fills the space to the right of the plate.
    area = {470.f, 14.f, width - 10.f, 638.f};
    strikeLimit = width;
  } else {
    // c is the plate's x offset as PlateOriginFor computes it. The area is shifted by -c because
    // the final loop adds the origin back. For width 560: c = 50, and the area spans max(-34, 2) =
    // 2 to min(494, 458) = 458, which lands at 52..508 in the window.
    const float c = std::max(std::floor(extraWidth * 0.5f), 0.f);
    area = {std::max(16.f - c, 2.f), 58.f, std::min(width - 16.f - c, 458.f), 626.f};
    strikeLimit = area.R;
    const IRECT& flipRect = flip->GetRECT();
    // flipRect is already shifted but not yet moved to the plate, so it shares the area's
    // coordinates.
    if (flipRect.T < 626.f && area.R > flipRect.L) {
      // The strike pad ends short of the flip switch, which stays usable over the overlay.
      strikeLimit = flipRect.L - 8.f;
    }
  }
  const PerformRects rects = ComputePerformRects(area, strikeLimit);
  BuildPerformSection(g, plugin, rects);

  iplug::IGraphics* graphics = &g;
  Tarragon* owner = &plugin;
  const IRECT& r = rects[1];
  // The chip sits 8 px right of rects[1] and is 84 px wide, with the same top and bottom.
  const IRECT chipRect{r.R + 8.f, r.T, r.R + 92.f, r.B};
  if (expanded) {
    g.AttachControl(
        new PerfChip(chipRect, "COMPACT", [graphics, owner](PerfChip&) { OnCompactChip(*graphics, *owner); }),
        iplug::kNoTag, kGroupPerform);
  } else {
    g.AttachControl(
        new PerfChip(chipRect, "EXPAND", [graphics, owner](PerfChip&) { OnExpandChip(*graphics, *owner); }),
        iplug::kNoTag, kGroupPerform);
    // Only the compact layout has the PERFORM chip tag; FlavorPanel looks it up to decide whether
    // the overlay hides the title.
    g.AttachControl(new PerfChip({374, 5, 458, 31}, "PERFORM",
                                 [graphics, owner](PerfChip&) { OnPerformChip(*graphics, *owner); }),
                    kTagPerformChip);
  }

  // Set only now that the perform controls exist; the UI is looked up through owner at each call.
  plugin.performResetCallback = [owner] { ResetPerformControls(owner->GetUI()); };

  g.AttachControl(new PresetBar(&plugin));

  // This moves everything placed since firstPlaced, perform section and preset bar included.
  const PlateOrigin origin = PlateOriginFor(g.Width(), g.Height());
  if (origin.x > 0.f || origin.y > 0.f) {
    for (int i = firstPlaced; i < g.NControls(); ++i) {
      MoveControl(*g.GetControl(i), origin.x, origin.y);
    }
  }

  // Only the shown flavor's art is decoded. A switch unpacks its flavor's art on the spot (about 30 MiB
  // of LZ4 strips on several cores, a frame or two); decoding other flavors ahead would hold 30 MiB more
  // per flavor for switches that may never come.
  UpdateEditorForFlavor(g, plugin);
}
