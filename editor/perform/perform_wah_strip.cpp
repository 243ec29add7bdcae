/*
 * Maps a vertical press to the wah position and keeps the wah switch on while the strip is
 * engaged. Value 0 is PERF WAH on/off and value 1 is PERF WAH POS; TrackWahPosition sets both,
 * ReleaseWahStrip turns the switch off. A latch keeps the wah on after release. SyncWahFromHost,
 * run from ApplyHostValue and every NeedsRedraw, disengages the strip when PERF WAH reads off from
 * outside. NotifyChange tells the owner, here the LATCH chip, that latched or engaged may have
 * changed.
 */
#include "editor/perform/perform_wah_strip.h"

#include "editor/flavor_panel.h"
#include "editor/perform/perform_helpers.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <algorithm>

namespace {

const iplug::IColor kAccent{255, 255, 189, 76};

bool WahOff(const Tarragon& plugin) {
  return plugin.GetParam(fe::kParamPerfWah)->Value() < 0.5;
}

} // namespace

PerfWahStrip::PerfWahStrip(Tarragon* owner, const iplug::IRECT& bounds)
    : IControl(bounds, {fe::kParamPerfWah, fe::kParamPerfWahPos}), plugin(owner) {
  SetDblAsSingleClick(true);
}

void PerfWahStrip::NotifyChange() {
  if (onChange) {
    onChange();
  }
}

void PerfWahStrip::HandleMouseDown(float, float y, const iplug::IMouseMod& mod) {
  // Right clicks and a second touch during a press are ignored.
  if (mod.R || pressActive) {
    return;
  }
  pressActive = true;
  touchId = mod.touchId;
  TrackWahPosition(y);
}

void PerfWahStrip::HandleMouseDrag(float, float y, float, float, const iplug::IMouseMod& mod) {
  if (!mod.R && pressActive && mod.touchId == touchId) {
    TrackWahPosition(y);
  }
}

void PerfWahStrip::HandleMouseUp(float, float, const iplug::IMouseMod& mod) {
  if (mod.R || !pressActive || mod.touchId != touchId) {
    return;
  }
  // Latched: the wah stays on at the last position; only the press ends.
  if (latched) {
    pressActive = false;
    SetDirty(false);
    return;
  }
  // Called while pressActive is still set, so the off value goes out inside the framework's
  // gesture for this press.
  ReleaseWahStrip();
  pressActive = false;
  NotifyChange();
}

void PerfWahStrip::HandleTouchCancel(float, float, const iplug::IMouseMod& mod) {
  if (pressActive && mod.touchId == touchId) {
    CancelWahStrip();
  }
}

void PerfWahStrip::CancelWahStrip() {
  if (!pressActive) {
    return;
  }
  // Same order: the value goes out along the press path, then the gestures the framework will not
  // close are closed here.
  ReleaseWahStrip();
  pressActive = false;
  latched = false;
  EndControlGestures(*this, *plugin);
  NotifyChange();
}

void PerfWahStrip::ResetWahStrip() {
  // Pressed: cancel alone ends the press and drops the latch.
  if (pressActive) {
    CancelWahStrip();
    return;
  }
  // After the sync, engaged means the wah is still on without a press, as after a latched release.
  SyncWahFromHost();
  if (engaged) {
    latched = false;
    SetValue(0.0, 0);
    // No press, so no framework gesture: SetParamFromUI carries the 0.
    SetParamFromUI(*plugin, fe::kParamPerfWah, 0.0, false);
    SetDirty(false);
    engaged = false;
    NotifyChange();
  } else if (latched) {
    latched = false;
    NotifyChange();
  }
}

void PerfWahStrip::TrackWahPosition(float y) {
  const float ny = std::clamp((y - mRECT.T) / mRECT.H(), 0.f, 1.f);
  // Top of the strip is 1, bottom 0; y at a quarter of the height gives 0.75.
  SetValue(1.0 - ny, 1);
  SetDirty(true, 1);
  // The switch is set again when the host turned it off during a latch or press, not only on the
  // first engagement.
  if (!engaged || WahOff(*plugin)) {
    SetValue(1.0, 0);
    SetDirty(true, 0);
    if (!engaged) {
      engaged = true;
      NotifyChange();
    }
  }
}

void PerfWahStrip::ReleaseWahStrip() {
  SetValue(0.0, 0);
  if (pressActive) {
    SetDirty(true, 0);
  } else {
    // Outside a press no framework gesture is open, so a complete one is sent.
    SetParamFromUI(*plugin, fe::kParamPerfWah, 0.0, false);
    SetDirty(false);
  }
  engaged = false;
}

void PerfWahStrip::ToggleWahLatch(bool on) {
  if (on == latched) {
    return;
  }
  latched = on;
  // Unlatching a strip that was only latched on turns the wah off; during a press the release at
  // mouse up does it.
  if (!on && engaged && !pressActive) {
    ReleaseWahStrip();
  }
  NotifyChange();
  SetDirty(false);
}

void PerfWahStrip::SyncWahFromHost() {
  // Skipped during a press, so a value still in flight from the press cannot disengage it.
  if (pressActive || !engaged || !WahOff(*plugin)) {
    return;
  }
  SetValue(0.0, 0);
  latched = false;
  engaged = false;
  SetDirty(false);
  NotifyChange();
}

void PerfWahStrip::ApplyHostValue(double value, int valIdx) {
  IControl::ApplyHostValue(value, valIdx);
  if (valIdx == 0 && value < 0.5) {
    SyncWahFromHost();
  }
}

bool PerfWahStrip::NeedsRedraw() {
  // Run each frame to catch changes that do not come through ApplyHostValue.
  SyncWahFromHost();
  return IControl::NeedsRedraw();
}

void PerfWahStrip::Paint(iplug::IGraphics& g) {
  const FlavorTheme& theme = ThemeForFlavor(CurrentFlavor(*plugin));
  const iplug::IRECT& r = mRECT;
  const iplug::IColor& ink = theme.ink;
  DrawPerformPlate(g, r, theme, false);
  g.DrawText(iplug::IText(13.f, {229, ink.R, ink.G, ink.B}, "Jost-Regular"), "WAH",
             {r.L, r.T + 6.f, r.R, r.T + 24.f});
  const iplug::IText rangeStyle(11.f, {140, ink.R, ink.G, ink.B}, "Jost-Regular");
  g.DrawText(rangeStyle, "2.2k", {r.L, r.T + 26.f, r.R, r.T + 40.f});
  g.DrawText(rangeStyle, "350", {r.L, r.B - 20.f, r.R, r.B - 6.f});
  // The handle stays 6 px inside the strip at either end.
  const float y = std::clamp(r.T + (1.f - static_cast<float>(GetValue(1))) * r.H(), r.T + 6.f, r.B - 6.f);
  g.FillRoundRect({engaged ? 255 : 102, kAccent.R, kAccent.G, kAccent.B},
                  {r.L + 8.f, y - 4.f, r.R - 8.f, y + 4.f}, 4.f);
}
