/*
 * Drives a filter sweep from a two-axis press and turns it into knob values on SET. Value 0 is
 * PERF XY on/off, value 1 is X and value 2 is Y; TrackXYPosition sets them and records a short
 * trail, ReleaseXYPad switches the sweep off and starts a glide of the dot to the home point drawn
 * from the filter's own cutoff and peak. CommitXYPosition writes the position into the active
 * filter's parameters and sets commitHeld so the finger still down is ignored until it lifts.
 * SyncXYFromHost, run from ApplyHostValue and every NeedsRedraw, disengages the pad when PERF XY
 * reads off from outside; NotifyChange updates the chips.
 */
#include "editor/perform/perform_xy_pad.h"

#include "editor/flavor_panel.h"
#include "editor/perform/perform_helpers.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"
#include "plugin/tarragon.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The dot takes 250 ms to glide home; trail points fade over 400 ms.
constexpr std::int64_t kGlideNs = 250'000'000;
constexpr std::int64_t kTrailFadeNs = 400'000'000;
// Trail points are at least 6 px apart, six kept in a ring buffer.
constexpr float kTrailSpacingPx = 6.f;
constexpr int kTrailLength = 6;
const iplug::IColor kAccent{255, 255, 189, 76};

double PlainValue(const Tarragon& plugin, int paramId) {
  return plugin.GetParam(paramId)->Value();
}

// The cutoff the filter's own knobs stand on, and the parameter it lives in.
int ReferenceCutoffParam(const Tarragon& plugin) {
  // Dual modes take their first filter as reference, so the home ring and SET follow that filter.
  if (IsTwinDual(plugin)) {
    return fe::kParamTwinCutoffA;
  }
  return IsScreamDual(plugin) ? fe::kParamScreamLpCutoff : fe::kParamCutoff;
}

int ReferencePeakParam(const Tarragon& plugin) {
  if (IsTwinDual(plugin)) {
    return fe::kParamTwinResA;
  }
  return IsScreamDual(plugin) ? fe::kParamScreamLpRes : fe::kParamPeak;
}

iplug::IColor WithAlpha(const iplug::IColor& c, int alpha) {
  return {alpha, c.R, c.G, c.B};
}

} // namespace

PerfXYPad::PerfXYPad(Tarragon* owner, const iplug::IRECT& bounds)
    : IControl(bounds, {fe::kParamPerfXy, fe::kParamPerfX, fe::kParamPerfY}), plugin(owner) {
  SetDblAsSingleClick(true);
}

std::int64_t PerfXYPad::NowNs() const {
  const auto now = GetUI() != nullptr ? GetUI()->Now() : std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
}

void PerfXYPad::NotifyChange() {
  if (onChange) {
    onChange();
  }
}

void PerfXYPad::HandleMouseDown(float x, float y, const iplug::IMouseMod& mod) {
  if (mod.R || pressActive) {
    return;
  }
  // After SET during a press, that finger's further downs are ignored; a different finger clears
  // commitHeld and starts a new press.
  if (commitHeld) {
    if (mod.touchId == touchId) {
      return;
    }
    commitHeld = false;
  }
  pressActive = true;
  touchId = mod.touchId;
  // A new press stops any glide and starts an empty trail.
  gliding = false;
  trailCount = 0;
  TrackXYPosition(x, y);
}

void PerfXYPad::HandleMouseDrag(float x, float y, float, float, const iplug::IMouseMod& mod) {
  if (mod.R || !pressActive || mod.touchId != touchId) {
    return;
  }
  TrackXYPosition(x, y);
}

void PerfXYPad::HandleMouseUp(float, float, const iplug::IMouseMod& mod) {
  if (mod.R) {
    return;
  }
  // The finger held through a SET lifts: nothing to release, the sweep is already off.
  if (commitHeld && mod.touchId == touchId) {
    commitHeld = false;
    return;
  }
  if (!pressActive || mod.touchId != touchId) {
    return;
  }
  // Latched: the sweep stays on at the last point; only the press ends.
  if (latched) {
    pressActive = false;
    SetDirty(false);
    return;
  }
  // Called before pressActive is cleared, so the off value goes out in the press's own gesture.
  ReleaseXYPad(true);
  pressActive = false;
  NotifyChange();
}

void PerfXYPad::HandleTouchCancel(float, float, const iplug::IMouseMod& mod) {
  // The framework will not close the gesture of a cancelled touch held through a SET, so it is
  // closed here.
  if (commitHeld && mod.touchId == touchId) {
    commitHeld = false;
    EndControlGestures(*this, *plugin);
    return;
  }
  if (pressActive && mod.touchId == touchId) {
    ReleaseXYPad(true);
    pressActive = false;
    latched = false;
    EndControlGestures(*this, *plugin);
    NotifyChange();
  }
}

void PerfXYPad::CancelXYPad() {
  // A pressed pad is released with a glide and loses its latch; a SET-held finger only has its
  // gesture closed.
  if (pressActive && !commitHeld) {
    ReleaseXYPad(true);
    pressActive = false;
    latched = false;
    EndControlGestures(*this, *plugin);
    NotifyChange();
  } else if (commitHeld) {
    commitHeld = false;
    EndControlGestures(*this, *plugin);
  }
}

void PerfXYPad::ResetXYPad() {
  // Pressed or SET-held: cancel alone handles it.
  if (pressActive || commitHeld) {
    CancelXYPad();
    return;
  }
  SyncXYFromHost();
  if (engaged) {
    latched = false;
    // No glide on reset: the dot and trail vanish at once.
    ReleaseXYPad(false);
    NotifyChange();
  } else if (latched) {
    latched = false;
    NotifyChange();
  }
}

void PerfXYPad::TrackXYPosition(float x, float y) {
  const float nx = std::clamp((x - mRECT.L) / mRECT.W(), 0.f, 1.f);
  const float ny = std::clamp((y - mRECT.T) / mRECT.H(), 0.f, 1.f);
  SetValue(nx, 1);
  SetDirty(true, 1);
  // Top of the pad is Y = 1, as for the wah strip.
  SetValue(1.0 - ny, 2);
  SetDirty(true, 2);
  // The switch is set again when the host turned it off during a latch or press; NotifyChange runs
  // only on first engagement.
  if (!engaged || PlainValue(*plugin, fe::kParamPerfXy) < 0.5) {
    SetValue(1.0, 0);
    SetDirty(true, 0);
    if (!engaged) {
      engaged = true;
      NotifyChange();
    }
  }
  const float py = 1.f - ny;
  if (trailCount > 0) {
    // The newest point sits just behind trailHead: with trailHead 0 it is slot 5.
    const TrailPoint& newest = trail[static_cast<std::size_t>((trailHead + kTrailLength - 1) % kTrailLength)];
    const float dx = mRECT.W() * (nx - newest.x);
    const float dy = mRECT.H() * (py - newest.y);
    // Closer than 6 px to the newest point: no new trail point.
    if (dx * dx + dy * dy < kTrailSpacingPx * kTrailSpacingPx) {
      return;
    }
  }
  trail[static_cast<std::size_t>(trailHead)] = {nx, py, NowNs()};
  trailHead = (trailHead + 1) % kTrailLength;
  trailCount = std::min(trailCount + 1, kTrailLength);
}

void PerfXYPad::SwitchSweepOff() {
  SetValue(0.0, 0);
  // During a press the off value goes out inside the framework's gesture; otherwise a complete
  // gesture is sent.
  if (pressActive) {
    SetDirty(true, 0);
  } else {
    SetParamFromUI(*plugin, fe::kParamPerfXy, 0.0, false);
    SetDirty(false);
  }
}

void PerfXYPad::ReleaseXYPad(bool glide) {
  SwitchSweepOff();
  engaged = false;
  gliding = glide;
  if (glide) {
    // The glide starts from the last pad position and ends at the home point Paint computes.
    glideStartX = static_cast<float>(GetValue(1));
    glideStartY = static_cast<float>(GetValue(2));
    glideStartNs = NowNs();
  } else {
    trailCount = 0;
  }
  SetDirty(false);
}

void PerfXYPad::ToggleXYLatch(bool on) {
  if (on == latched) {
    return;
  }
  latched = on;
  // Unlatching a pad only latched on releases it with a glide; during a press mouse up releases
  // it.
  if (!on && engaged && !pressActive) {
    ReleaseXYPad(true);
  }
  NotifyChange();
  SetDirty(false);
}

void PerfXYPad::CommitXYPosition() {
  // Only an engaged pad has a position worth committing.
  if (!engaged) {
    return;
  }
  const double x = GetValue(1);
  const double y = GetValue(2);
  // X spans 20 Hz to 20 kHz logarithmically: x = 0.5 gives about 632 Hz.
  const double hz = 20.0 * std::pow(1000.0, x);
  const int reference = ReferenceCutoffParam(*plugin);
  // The reference is floored at 20 Hz so the ratio stays finite. Reference 1000 Hz and x = 0.5
  // give a ratio of about 0.632.
  const double ratio = hz / std::max(PlainValue(*plugin, reference), 20.0);
  if (IsTwinDual(*plugin)) {
    // Both dual cutoffs scale by the same ratio, keeping their spacing: with cutoffs 1000 and 2000
    // Hz and ratio 0.632 they become about 632 and 1265 Hz; SetParamFromUI clamps each to its
    // range.
    SetParamFromUI(*plugin, fe::kParamTwinCutoffA, PlainValue(*plugin, fe::kParamTwinCutoffA) * ratio, true);
    SetParamFromUI(*plugin, fe::kParamTwinCutoffB, PlainValue(*plugin, fe::kParamTwinCutoffB) * ratio, true);
    // Y goes in as the plain resonance value; refreshControls makes the knobs show every new
    // value.
    SetParamFromUI(*plugin, fe::kParamTwinResA, y, true);
    SetParamFromUI(*plugin, fe::kParamTwinResB, y, true);
  } else if (IsScreamDual(*plugin)) {
    SetParamFromUI(*plugin, fe::kParamScreamLpCutoff, PlainValue(*plugin, fe::kParamScreamLpCutoff) * ratio,
                   true);
    SetParamFromUI(*plugin, fe::kParamScreamHpCutoff, PlainValue(*plugin, fe::kParamScreamHpCutoff) * ratio,
                   true);
    SetParamFromUI(*plugin, fe::kParamScreamLpRes, y, true);
    SetParamFromUI(*plugin, fe::kParamScreamHpRes, y, true);
  } else {
    SetParamFromUI(*plugin, fe::kParamCutoff, hz, true);
    SetParamFromUI(*plugin, fe::kParamPeak, y, true);
  }
  // SwitchSweepOff runs while pressActive is still set, so a press in progress sends the off value
  // in its own gesture.
  SwitchSweepOff();
  engaged = false;
  gliding = false;
  trailCount = 0;
  SetDirty(false);
  // A finger still on the pad becomes SET-held: its drags and release are ignored until it lifts.
  commitHeld = pressActive;
  pressActive = false;
  latched = false;
  NotifyChange();
  // The engine would otherwise glide from the morph back to the new values; jump there instead.
  plugin->pendingEvents.RequestSnap();
}

void PerfXYPad::SyncXYFromHost() {
  // Skipped during a press, so a value still in flight from it cannot disengage the pad.
  if (pressActive || !engaged || PlainValue(*plugin, fe::kParamPerfXy) >= 0.5) {
    return;
  }
  SetValue(0.0, 0);
  latched = false;
  engaged = false;
  gliding = false;
  trailCount = 0;
  SetDirty(false);
  NotifyChange();
}

void PerfXYPad::ApplyHostValue(double value, int valIdx) {
  IControl::ApplyHostValue(value, valIdx);
  if (valIdx == 0 && value < 0.5) {
    SyncXYFromHost();
  }
}

bool PerfXYPad::NeedsRedraw() {
  SyncXYFromHost();
  const std::int64_t now = NowNs();
  // When the glide ends the trail goes too, with one more frame to paint them gone.
  if (gliding && now - glideStartNs >= kGlideNs) {
    gliding = false;
    trailCount = 0;
    return true;
  }
  if (IControl::NeedsRedraw() || gliding) {
    return true;
  }
  if (trailCount > 0) {
    const TrailPoint& newest = trail[static_cast<std::size_t>((trailHead + kTrailLength - 1) % kTrailLength)];
    // After a press or glide, frames continue until the newest trail point is 400 ms old.
    return now - newest.timeNs < kTrailFadeNs;
  }
  return false;
}

bool PerfXYPad::ShowsParam(int paramIdx) const {
  // True for the two parameters the home ring is drawn from, which change with the dual modes.
  return paramIdx == ReferenceCutoffParam(*plugin) || paramIdx == ReferencePeakParam(*plugin);
}

void PerfXYPad::PaintLabels(iplug::IGraphics& g, const iplug::IColor& ink) {
  const iplug::IRECT& r = mRECT;
  g.DrawText(iplug::IText(13.f, WithAlpha(ink, 229), "Jost-Regular", iplug::EAlign::Near), "XY SWEEP",
             {r.L + 10.f, r.T + 6.f, r.R - 10.f, r.T + 24.f});
  const iplug::IColor dim = WithAlpha(ink, 140);

  const iplug::IText cutoffStyle(11.f, dim, "Jost-Regular", iplug::EAlign::Near);
  const iplug::IRECT cutoffBox{r.L + 10.f, r.B - 22.f, r.R - 10.f, r.B - 6.f};
  g.DrawText(cutoffStyle, "cutoff", cutoffBox);
  iplug::IRECT m = cutoffBox;
  g.MeasureText(cutoffStyle, "cutoff", m);
  float c = m.MH();
  // A small arrow to the right of "cutoff", pointing right.
  g.DrawLine(dim, m.R + 4.f, c, m.R + 13.f, c, nullptr, 1.f);
  g.DrawLine(dim, m.R + 13.f, c, m.R + 10.f, c - 3.f, nullptr, 1.f);
  g.DrawLine(dim, m.R + 13.f, c, m.R + 10.f, c + 3.f, nullptr, 1.f);

  const iplug::IText peakStyle(11.f, dim, "Jost-Regular", iplug::EAlign::Far);
  const iplug::IRECT peakBox{r.L + 10.f, r.T + 8.f, r.R - 8.f, r.T + 24.f};
  g.DrawText(peakStyle, "peak", peakBox);
  m = peakBox;
  g.MeasureText(peakStyle, "peak", m);
  c = m.MH();
  // A small arrow left of "peak", pointing up.
  g.DrawLine(dim, m.L - 7.f, c + 4.5f, m.L - 7.f, c - 4.5f, nullptr, 1.f);
  g.DrawLine(dim, m.L - 7.f, c - 4.5f, m.L - 10.f, c - 1.5f, nullptr, 1.f);
  g.DrawLine(dim, m.L - 7.f, c - 4.5f, m.L - 4.f, c - 1.5f, nullptr, 1.f);
}

namespace {

constexpr float kRingRadius = 8.25f;
constexpr float kRingWidth = 1.5f;

} // namespace

PerfXYPad::Home PerfXYPad::HomePoint() const {
  const iplug::IRECT& r = mRECT;
  Home h;
  const double reference = std::max(PlainValue(*plugin, ReferenceCutoffParam(*plugin)), 20.0);
  // Inverse of the mapping in CommitXYPosition: reference 632 Hz gives x of about 0.5; 20 kHz or
  // more gives 1.
  h.x = static_cast<float>(std::clamp(std::log(reference / 20.0) / std::log(1000.0), 0.0, 1.0));
  h.y = static_cast<float>(std::clamp(PlainValue(*plugin, ReferencePeakParam(*plugin)), 0.0, 1.0));
  // At the ends of the ranges the home point lies on the pad's edge: the ring moves in just enough to stay
  // whole (the pad clips what lies outside it) and off the plate's 2 px frame.
  constexpr float kFrameWidth = 2.f;
  // 8.25 radius + 0.75 half stroke + 2 frame + 1 spare = 12 px from each edge.
  constexpr float kRingInset = kRingRadius + 0.5f * kRingWidth + kFrameWidth + 1.f;
  h.ringX = std::clamp(r.L + r.W() * h.x, r.L + kRingInset, r.R - kRingInset);
  h.ringY = std::clamp(r.T + r.H() * (1.f - h.y), r.T + kRingInset, r.B - kRingInset);
  return h;
}

iplug::IRECT PerfXYPad::RingBounds(float ringX, float ringY) {
  // Half the stroke outside the radius, and a pixel more for its anti-aliased edge.
  const float reach = kRingRadius + 0.5f * kRingWidth + 1.f;
  return {ringX - reach, ringY - reach, ringX + reach, ringY + reach};
}

void PerfXYPad::ShowReferenceMoved() {
  // With no ring painted yet there is nothing to move: the whole pad is repainted.
  if (paintedRing.Empty()) {
    SetDirty(false);
    return;
  }
  const Home h = HomePoint();
  const iplug::IRECT ring = RingBounds(h.ringX, h.ringY);
  if (ring == paintedRing) {
    return; // a value sent again, or one that leaves the ring where it stands: the same pixels
  }
  // Otherwise only the old and new ring areas are marked for repaint.
  SetDirtyPart(paintedRing);
  SetDirtyPart(ring);
}

void PerfXYPad::Paint(iplug::IGraphics& g) {
  const FlavorTheme& theme = ThemeForFlavor(CurrentFlavor(*plugin));
  const iplug::IRECT& r = mRECT;
  DrawPerformPlate(g, r, theme, true);
  PaintLabels(g, theme.ink);

  const Home home = HomePoint();
  const float homeX = home.x;
  const float homeY = home.y;
  // Eight 25-degree arcs, one every 45 degrees, make a dashed ring.
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 45.f;
    g.DrawArc(WithAlpha(theme.ink, 153), home.ringX, home.ringY, kRingRadius, a, a + 25.f, nullptr,
              kRingWidth);
  }
  // Kept for ShowReferenceMoved, which repaints this area when the home point moves.
  paintedRing = RingBounds(home.ringX, home.ringY);

  const std::int64_t now = NowNs();
  for (int j = 0; j < trailCount; ++j) {
    const TrailPoint& p =
        trail[static_cast<std::size_t>((trailHead - trailCount + j + 2 * kTrailLength) % kTrailLength)];
    const double age = std::min(static_cast<double>(now - p.timeNs) / static_cast<double>(kTrailFadeNs), 1.0);
    // Newer points are brighter: the newest weighs 0.1 + 0.14 * 5 = 0.8, the oldest of a full
    // trail 0.1, each scaled down by its age.
    const double a = (1.0 - age) * (0.1 + 0.14 * (j - trailCount + kTrailLength));
    if (a > 0.0) {
      g.FillCircle(WithAlpha(kAccent, static_cast<int>(255.0 * std::min(a, 1.0))), r.L + r.W() * p.x,
                   r.T + r.H() * (1.f - p.y), 4.f);
    }
  }

  float px = 0.f;
  float py = 0.f;
  if (engaged) {
    px = static_cast<float>(GetValue(1));
    py = static_cast<float>(GetValue(2));
  } else if (gliding) {
    const float t = std::min(static_cast<float>(now - glideStartNs) / static_cast<float>(kGlideNs), 1.f);
    // Ease-out: at t = 0.5 the dot has covered 75% of the way home.
    const float k = 1.f - (1.f - t) * (1.f - t);
    px = glideStartX + (homeX - glideStartX) * k;
    py = glideStartY + (homeY - glideStartY) * k;
  } else {
    // Neither engaged nor gliding: no dot.
    return;
  }
  const float dotX = r.L + r.W() * px;
  const float dotY = r.T + r.H() * (1.f - py);
  g.FillCircle(WithAlpha(kAccent, 71), dotX, dotY, 15.f);
  g.DrawCircle(kAccent, dotX, dotY, 14.f, nullptr, 2.f);
}
