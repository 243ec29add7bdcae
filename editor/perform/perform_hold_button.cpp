/*
 * Drives one on/off perform parameter from a press: a plain press holds it at 1 until release, a
 * Shift press latches it until the next press, and for DROP a bar fills while the parameter is on.
 * Press events set pressActive, holding and shiftAtPress; ReleaseHoldButton and CancelHoldButton
 * end a press along the framework's gesture or by closing it themselves. SyncHoldFromHost, called
 * from ApplyHostValue and from every NeedsRedraw, drops a latch once the parameter reads off from
 * outside. Paint advances the bar from the elapsed time and the host tempo.
 */
#include "editor/perform/perform_hold_button.h"

#include "editor/lit_button_painter.h"
#include "editor/perform/perform_helpers.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <algorithm>
#include <chrono>

namespace {

const iplug::IColor kAccent{255, 255, 189, 76};
const iplug::IColor kLatchPip{255, 255, 229, 170};
constexpr double kDefaultTempoBpm = 120.0;

} // namespace

PerfHoldButton::PerfHoldButton(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx,
                               const char* labelText)
    : IControl(bounds, paramIdx), plugin(owner), label(labelText), isRise(paramIdx == fe::kParamPerfRise) {
  // A quick second press reaches HandleMouseDown as an ordinary press, so a latch can be released
  // at any speed.
  SetDblAsSingleClick(true);
}

std::int64_t PerfHoldButton::NowNs() const {
  // Uses the UI's clock once attached, and the steady clock before that.
  const auto now = GetUI() != nullptr ? GetUI()->Now() : std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
}

void PerfHoldButton::HandleMouseDown(float, float, const iplug::IMouseMod& mod) {
  // Right clicks are ignored, and so is a second finger while one press is active: only the touch
  // in touchId can end it.
  if (mod.R || pressActive) {
    return;
  }
  pressActive = true;
  touchId = mod.touchId;
  if (latched) {
    // The press that follows a latch turns the parameter off at once.
    latched = false;
    barProgress = 0.0;
    // Inside the press the framework has opened; SetDirty(true) below sends the value to the
    // parameter.
    SetValue(0.0);
  } else {
    shiftAtPress = mod.S;
    holding = true;
    barProgress = 0.0;
    lastProgressNs = NowNs();
    SetValue(1.0);
  }
  SetDirty(true);
}

void PerfHoldButton::HandleMouseUp(float, float, const iplug::IMouseMod& mod) {
  if (pressActive && !mod.R && mod.touchId == touchId) {
    // Other touches and right buttons never end the press.
    ReleaseHoldButton();
  }
}

void PerfHoldButton::ReleaseHoldButton() {
  pressActive = false;
  if (shiftAtPress) {
    // The value is still 1, so the parameter stays on and the DROP bar keeps filling.
    latched = true;
    shiftAtPress = false;
    holding = false;
    SetDirty(true);
    return;
  }
  if (holding) {
    holding = false;
    SetValue(0.0);
    SetDirty(true);
  }
  // Reached also by the press that cleared a latch, where the value is already 0.
  barProgress = 0.0;
}

void PerfHoldButton::HandleTouchCancel(float, float, const iplug::IMouseMod& mod) {
  if (pressActive && mod.touchId == touchId) {
    CancelHoldButton();
  }
}

void PerfHoldButton::CancelHoldButton() {
  if (!pressActive) {
    return;
  }
  // A cancelled Shift press does not latch: holding is still set, so the parameter goes to 0 as
  // for a plain press.
  shiftAtPress = false;
  pressActive = false;
  if (holding) {
    holding = false;
    SetValue(0.0);
    SetDirty(true);
  }
  barProgress = 0.0;
  // The framework will not close the gesture it opened for a cancelled press, so it is closed here.
  if (plugin != nullptr) {
    EndControlGestures(*this, *plugin);
  }
}

void PerfHoldButton::ResetHoldButton() {
  // Cancel comes first so that the sync below and the latch check see no press in progress.
  CancelHoldButton();
  SyncHoldFromHost();
  if (!latched) {
    return;
  }
  latched = false;
  barProgress = 0.0;
  SetValue(0.0);
  if (plugin != nullptr) {
    // No press is active here, so no framework gesture exists to carry the value: SetParamFromUI
    // opens and closes its own; SetDirty(false) then only repaints.
    SetParamFromUI(*plugin, GetParamIdx(), 0.0, false);
  }
  SetDirty(false);
}

void PerfHoldButton::SyncHoldFromHost() {
  // Skipped while pressed so that a value still on its way from the press cannot drop it.
  if (pressActive || !latched || plugin == nullptr || plugin->GetParam(GetParamIdx())->Value() >= 0.5) {
    return;
  }
  latched = false;
  barProgress = 0.0;
  SetValue(0.0);
  SetDirty(false);
}

bool PerfHoldButton::IsHoldLit() const {
  // Both the local state and the parameter must be on, so a host that switches it off turns the
  // light off at once.
  return (holding || latched) && plugin != nullptr && plugin->GetParam(GetParamIdx())->Value() >= 0.5;
}

void PerfHoldButton::ApplyHostValue(double value, int valIdx) {
  IControl::ApplyHostValue(value, valIdx);
  if (value < 0.5) {
    SyncHoldFromHost();
  }
}

bool PerfHoldButton::NeedsRedraw() {
  if (IsHidden()) {
    return false;
  }
  SyncHoldFromHost();
  if (IsHoldLit() != lastPaintedLit) {
    return true;
  }
  // DROP repaints every frame while held, and while latched only until the bar is full.
  if (isRise && (holding || latched) && (holding || barProgress < 1.0)) {
    return true;
  }
  return IControl::NeedsRedraw();
}

void PerfHoldButton::AdvanceBar() {
  const std::int64_t now = NowNs();
  const double dtSeconds = static_cast<double>(now - lastProgressNs) * 1e-9;
  lastProgressNs = now;
  const double hostTempo = plugin != nullptr ? plugin->GetTempo() : 0.0;
  // A host that reports no tempo (0 or less) gets 120 BPM.
  const double tempoBpm = hostTempo > 0.0 ? hostTempo : kDefaultTempoBpm;
  // Four beats fill the bar.
  barProgress = std::min(barProgress + dtSeconds * tempoBpm / 240.0, 1.0);
}

void PerfHoldButton::Paint(iplug::IGraphics& g) {
  const bool lit = IsHoldLit();
  // Stored so that NeedsRedraw can tell when the lit state changes without a value change.
  lastPaintedLit = lit;
  const iplug::IRECT face = DrawLitButton(g, mRECT.GetInset(2.f), label, lit, holding, 15.f);
  if (latched) {
    g.FillCircle(kLatchPip, face.R - 7.f, face.T + 7.f, 2.5f);
  }
  if (!isRise) {
    return;
  }
  if (holding || latched) {
    // Advanced only while painting; the elapsed time since the last paint is measured, so skipped
    // frames do not slow it.
    AdvanceBar();
  }
  if (lit && barProgress > 0.0) {
    // The bar keeps 4 px free at each side, so barProgress 0.5 covers half of the face width less
    // 8 px.
    const float barRight = face.L + 4.f + (face.W() - 8.f) * static_cast<float>(barProgress);
    g.FillRoundRect(kAccent, {face.L + 4.f, face.B - 3.5f, barRight, face.B - 0.5f}, 1.5f);
  }
}
