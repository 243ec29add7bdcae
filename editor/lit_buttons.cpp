/*
 * Implements a row of buttons: the target rectangle is split into equal cells, one per segment
 * label, and the parameter value picks which cell is lit. A click maps to a segment and sets the
 * normalized value. The exceptions are PING, which stays at 1 only while pressed, and single
 * buttons, which toggle.
 */
#include "editor/lit_buttons.h"

#include "editor/flavor_panel.h"
#include "editor/lit_button_painter.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <algorithm>
#include <cmath>

namespace {

// Room above the buttons for the caption; the caption itself is drawn in the top 20 px.
constexpr float kCaptionRoom = 21.f;
constexpr float kCaptionHeight = 20.f;
constexpr float kCellInset = 2.f;
constexpr float kLabelSize = 13.f;

} // namespace

LitButtons::LitButtons(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx,
                       std::vector<std::string> segmentLabels, const char* captionText,
                       iplug::IActionFunction action)
    : IControl(bounds, paramIdx, std::move(action)), plugin(owner), segments(std::move(segmentLabels)),
      caption(captionText) {
  if (HasCaption()) {
    // The caption strip is left out of the target, so clicks on it press no button and the cells
    // are laid out below it.
    SetTargetRECT({bounds.L, bounds.T + kCaptionRoom, bounds.R, bounds.B});
  }
}

bool LitButtons::IsLit(std::size_t i) const {
  const double v = GetValue();
  // A single button is lit above half. With n segments, the value is scaled by n - 1 and rounded,
  // so three segments at 0.5 light segment 1.
  if (segments.size() == 1) {
    return v > 0.5;
  }
  // std::round takes halves away from zero.
  return static_cast<double>(i) == std::round(static_cast<double>(segments.size() - 1) * v);
}

void LitButtons::HandleMouseDown(float x, float, const iplug::IMouseMod&) {
  pressed = true;
  const std::size_t n = segments.size();
  double value = 0.0;
  // PING is momentary: a press sends 1, and the mouse-up sends 0.
  if (GetParamIdx() == fe::kParamPing) {
    value = 1.0;
  } else if (n <= 1) {
    // A lone button toggles between 0 and 1.
    value = GetValue() > 0.5 ? 0.0 : 1.0;
  } else {
    const iplug::IRECT& t = mTargetRECT;
    const double position =
        static_cast<double>(x - t.L) / static_cast<double>(t.R - t.L) * static_cast<double>(n);
    // The click's share of the width picks the cell. For example, 70% across three segments gives
    // 2.1, so segment 2 and value 1.0. Clicks past the edges are held to the end cells.
    const double segment = std::clamp(std::trunc(position), 0.0, static_cast<double>(n - 1));
    value = segment / static_cast<double>(n - 1);
  }
  SetValue(value);
  // SetDirty(true) also passes the new value on, while the mouse-up below only redraws, except for
  // PING.
  SetDirty(true);
}

void LitButtons::HandleMouseUp(float, float, const iplug::IMouseMod&) {
  pressed = false;
  if (GetParamIdx() == fe::kParamPing) {
    SetValue(0.0);
    SetDirty(true);
  } else {
    SetDirty(false);
  }
}

void LitButtons::Paint(iplug::IGraphics& g) {
  const FlavorTheme& row = ThemeForFlavor(CurrentFlavor(*plugin));
  if (HasCaption()) {
    g.DrawText(iplug::IText(14.f, row.ink, "Jost-Regular"), caption,
               {mRECT.L, mRECT.T, mRECT.R, mRECT.T + kCaptionHeight});
  }
  // Only the flip switch, which has no parameter, replaces its segment labels with face names.
  const bool flip = GetParamIdx() == iplug::kNoParameter;
  const std::size_t n = segments.size();
  // With no segments the loop draws nothing, and the max keeps the division off zero.
  const float cellWidth = mTargetRECT.W() / static_cast<float>(std::max<std::size_t>(n, 1));
  for (std::size_t i = 0; i < n; ++i) {
    const float left = mTargetRECT.L + cellWidth * static_cast<float>(i);
    const iplug::IRECT cell =
        iplug::IRECT{left, mTargetRECT.T, left + cellWidth, mTargetRECT.B}.GetInset(kCellInset);
    const bool lit = IsLit(i);
    // The flip switch names the face it leads to.
    const char* text = flip ? (lit ? "front" : "back") : segments[i].c_str();
    DrawLitButton(g, cell, text, lit, pressed, kLabelSize);
  }
}
