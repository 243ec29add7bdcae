/*
 * Draws a box naming the current flavor in its ink, with a small chevron at the right. A press or
 * a double click anywhere on it opens the value prompt for the flavor parameter, with value index
 * 0.
 */
#include "editor/personality_selector.h"

#include "editor/flavor_panel.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

PersonalitySelector::PersonalitySelector(Tarragon* owner, const iplug::IRECT& bounds)
    : IControl(bounds, fe::kParamFlavor), plugin(owner) {}

void PersonalitySelector::HandleMouseDown(float, float, const iplug::IMouseMod&) {
  PromptUserInput(0);
}

void PersonalitySelector::HandleDoubleClick(float, float, const iplug::IMouseMod&) {
  PromptUserInput(0);
}

void PersonalitySelector::Paint(iplug::IGraphics& g) {
  const iplug::IColor ink = ThemeForFlavor(CurrentFlavor(*plugin)).ink;
  g.DrawRoundRect(ink, mRECT, 4.f, nullptr, 1.f);
  const std::string name = plugin->GetParam(fe::kParamFlavor)->GetDisplayText();
  // The name stops 30 pixels short of the right edge, leaving the chevron, centred 16 pixels in,
  // clear.
  g.DrawText(iplug::IText(18.f, ink, "Jost-Regular", iplug::EAlign::Near), name.c_str(),
             {mRECT.L + 12.f, mRECT.T, mRECT.R - 30.f, mRECT.B});
  const float cx = mRECT.R - 16.f;
  const float cy = (mRECT.T + mRECT.B) / 2.f;
  // The two strokes meet at (cx, cy + 2), below their ends, forming a downward chevron.
  g.DrawLine(ink, cx - 4.f, cy - 2.f, cx, cy + 2.f, nullptr, 1.5f);
  g.DrawLine(ink, cx, cy + 2.f, cx + 4.f, cy - 2.f, nullptr, 1.5f);
}
