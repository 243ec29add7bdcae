#include "editor/perform_controls.h"

#include "editor/flavor_panel.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/Tarragon.h"

namespace {

const FlavorTheme& ThemeOf(const Tarragon* plugin) {
  return ThemeForFlavor(plugin != nullptr ? CurrentFlavor(*plugin) : 0);
}

const FlavorTheme& ThemeOf(const iplug::IControl& control) {
  return ThemeOf(dynamic_cast<const Tarragon*>(control.GetDelegate()));
}

} // namespace

PerfHoldButton::PerfHoldButton(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx,
                               const char* labelText)
    : IControl(bounds, paramIdx), plugin(owner), label(labelText) {
  SetDblAsSingleClick(true);
}

void PerfHoldButton::Paint(iplug::IGraphics& g) {
  g.FillRoundRect({255, 40, 43, 42}, mRECT, 5.f);
  g.FillRoundRect({255, 62, 65, 62}, mRECT.GetInset(2.f), 3.f);
  g.DrawText(iplug::IText(15.f, {255, 203, 207, 196}, "Jost-Regular"), label, mRECT);
}

PerfStrikePad::PerfStrikePad(Tarragon* owner, const iplug::IRECT& bounds) : IControl(bounds), plugin(owner) {
  SetWantsMultiTouch(true);
  SetDblAsSingleClick(true);
}

void PerfStrikePad::Paint(iplug::IGraphics& g) {
  g.FillRoundRect({255, 40, 43, 42}, mRECT, 5.f);
  g.FillRoundRect({255, 62, 65, 62}, mRECT.GetInset(2.f), 3.f);
  g.DrawText(iplug::IText(15.f, {255, 203, 207, 196}, "Jost-Regular"), "STRIKE", mRECT);
}

PerfChip::PerfChip(const iplug::IRECT& bounds, const char* labelText, ReleaseCallback releaseCallback)
    : IControl(bounds), label(labelText), onRelease(std::move(releaseCallback)) {
  SetDblAsSingleClick(true);
}

void PerfChip::HandleMouseDown(float, float, const iplug::IMouseMod& mod) {
  pressActive = enabled && !mod.R;
}

void PerfChip::HandleMouseUp(float x, float y, const iplug::IMouseMod&) {
  const bool released = pressActive && mTargetRECT.Contains(x, y);
  pressActive = false;
  if (released && onRelease) {
    onRelease(*this);
  }
}

void PerfChip::HandleTouchCancel(float, float, const iplug::IMouseMod&) {
  pressActive = false;
}

void PerfChip::Paint(iplug::IGraphics& g) {
  const iplug::IColor ink = ThemeOf(*this).ink;
  if (on) {
    g.FillRoundRect(ink, mRECT, 6.f);
  } else {
    g.DrawRoundRect(ink, mRECT.GetInset(0.75f), 5.25f, nullptr, 1.5f);
  }
  g.DrawText(iplug::IText(12.f, on ? ThemeOf(*this).background : ink, "Jost-Regular"), label, mRECT);
}
