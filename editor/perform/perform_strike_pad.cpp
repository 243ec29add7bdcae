/*
 * Turns each touch into one strike: PERF STRIKE is raised from 0 to a velocity taken from the
 * touch height, and returns to 0 once the last active touch is gone. The control has no bound
 * parameter, so every value goes out through SetParamFromUI as a complete gesture. activeTouches
 * holds the ids of the fingers down; a short flash after each touch keeps NeedsRedraw asking for
 * frames until it ends.
 */
#include "editor/perform/perform_strike_pad.h"

#include "editor/lit_button_painter.h"
#include "editor/perform/perform_helpers.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <algorithm>
#include <chrono>

namespace {

const iplug::IColor kHint{255, 154, 158, 147};
// 160 ms of lit face after each touch.
constexpr std::int64_t kFlashNs = 160'000'000;

} // namespace

// No parameter is bound, so the framework opens no gesture for its presses.
PerfStrikePad::PerfStrikePad(Tarragon* owner, const iplug::IRECT& bounds) : IControl(bounds), plugin(owner) {
  SetWantsMultiTouch(true);
  SetDblAsSingleClick(true);
}

std::int64_t PerfStrikePad::NowNs() const {
  const auto now = GetUI() != nullptr ? GetUI()->Now() : std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
}

double PerfStrikePad::StrikeValue() const {
  // Reads plugin without a check; callers check it first.
  return plugin->GetParam(fe::kParamPerfStrike)->Value();
}

void PerfStrikePad::HandleMouseDown(float, float y, const iplug::IMouseMod& mod) {
  // A touch id already down is ignored, so a repeated down for one finger fires no second strike.
  if (mod.R || plugin == nullptr ||
      std::find(activeTouches.begin(), activeTouches.end(), mod.touchId) != activeTouches.end()) {
    return;
  }
  const double ny = std::clamp(static_cast<double>((y - mRECT.T) / (mRECT.B - mRECT.T)), 0.0, 1.0);
  // Top gives 1.0, bottom 0.3; halfway down gives 0.5 * 0.7 + 0.3 = 0.65.
  const double velocity = (1.0 - ny) * 0.7 + 0.3;
  // Every touch raises PERF STRIKE from 0: the rising edge is what fires a strike.
  if (StrikeValue() > 0.0) {
    SetParamFromUI(*plugin, fe::kParamPerfStrike, 0.0, false);
  }
  SetParamFromUI(*plugin, fe::kParamPerfStrike, velocity, false);
  activeTouches.push_back(mod.touchId);
  flash = true;
  flashStartNs = NowNs();
  // SetDirty(false) repaints only; the values went out above.
  SetDirty(false);
}

void PerfStrikePad::HandleMouseUp(float, float, const iplug::IMouseMod& mod) {
  ReleaseStrikeTouch(mod.touchId);
}

void PerfStrikePad::HandleTouchCancel(float, float, const iplug::IMouseMod& mod) {
  ReleaseStrikeTouch(mod.touchId);
}

void PerfStrikePad::ReleaseStrikeTouch(std::uint64_t touchId) {
  const auto it = std::find(activeTouches.begin(), activeTouches.end(), touchId);
  if (it == activeTouches.end()) {
    return;
  }
  activeTouches.erase(it);
  // While any other finger is still down the value stays, so the next touch's reset to 0 makes the
  // new edge.
  if (activeTouches.empty() && plugin != nullptr && StrikeValue() > 0.0) {
    SetParamFromUI(*plugin, fe::kParamPerfStrike, 0.0, false);
  }
  SetDirty(false);
}

void PerfStrikePad::CancelStrikeTouches() {
  while (!activeTouches.empty()) {
    // Releases from the back until empty; only the last release sends 0.
    ReleaseStrikeTouch(activeTouches.back());
  }
}

bool PerfStrikePad::NeedsRedraw() {
  if (flash) {
    // Once 160 ms have passed the flash ends, with one more frame to paint the unlit face.
    if (NowNs() - flashStartNs >= kFlashNs) {
      flash = false;
    }
    return true;
  }
  return IControl::NeedsRedraw();
}

void PerfStrikePad::Paint(iplug::IGraphics& g) {
  const iplug::IRECT face =
      DrawLitButton(g, mRECT.GetInset(2.f), "STRIKE", flash, !activeTouches.empty(), 17.f);
  const iplug::IText hint(10.f, kHint, "Jost-Regular", iplug::EAlign::Far, iplug::EVAlign::Middle);
  g.DrawText(hint, "hard", {face.L, face.T + 6.f, face.R - 10.f, face.T + 18.f});
  g.DrawText(hint, "soft", {face.L, face.B - 18.f, face.R - 10.f, face.B - 6.f});
}
