/*
 * Lays out and builds the perform controls and reaches them all through the framework group
 * kGroupPerform. ComputePerformRects scales the area to a fixed design height; BuildPerformSection
 * creates the controls, wires the pad and strip to their chips through change callbacks and
 * attaches everything to the group. CancelPerformGestures and ResetPerformControls walk that group
 * and call each control's own cancel or reset by its concrete type.
 */
#include "editor/perform/perform_section.h"

#include "editor/editor_ids.h"
#include "editor/perform/perform_controls.h"
#include "engine/params.h"
#include "framework/graphics/igraphics.h"

#include <algorithm>

PerformRects ComputePerformRects(const iplug::IRECT& area, float strikeLimit) {
  const float l = area.L;
  const float t = area.T;
  const float r = area.R;
  const float b = area.B;
  // Below the 26 px chip row and its 8 px gap the height is split in design units of 590: 414 for
  // pad and strip, 10 gap, 74 for the buttons, 8 gap, and the remaining 84 for the strike pad.
  // With 624 px of height s is 1 and y1 lies 448 px below the top.
  const float s = (b - t - 34.f) / 590.f;
  const float y1 = t + 34.f + 414.f * s;
  const float y2 = y1 + 10.f * s;
  const float y3 = y2 + 74.f * s;
  const float y4 = y3 + 8.f * s;
  // Three buttons share the width after two 7 px gaps: 314 px wide gives w = 100.
  const float w = (r - l - 14.f) / 3.f;
  return {{
      {l, t, l + 70.f, t + 26.f},
      {l + 78.f, t, l + 134.f, t + 26.f},
      {r - 86.f, t, r, t + 26.f},
      {l, t + 34.f, r - 94.f, y1},
      {r - 86.f, t + 34.f, r, y1},
      {l, y2, l + w, y3},
      {l + w + 7.f, y2, l + 2.f * w + 7.f, y3},
      {l + 2.f * w + 14.f, y2, r, y3},
      {l, y4, std::min(strikeLimit, r), b},
  }};
}

void BuildPerformSection(iplug::IGraphics& g, Tarragon& plugin, const PerformRects& rects) {
  auto* pad = new PerfXYPad(&plugin, rects[3]);
  auto* strip = new PerfWahStrip(&plugin, rects[4]);
  auto* padLatch =
      new PerfChip(rects[0], "LATCH", [pad](PerfChip&) { pad->ToggleXYLatch(!pad->IsLatched()); });
  auto* set = new PerfChip(rects[1], "SET", [pad](PerfChip&) { pad->CommitXYPosition(); });
  auto* stripLatch =
      new PerfChip(rects[2], "LATCH", [strip](PerfChip&) { strip->ToggleWahLatch(!strip->IsLatched()); });
  // Only a change is written, and SetDirty(false) repaints a chip without sending any parameter
  // value.
  const auto syncPadChips = [pad, padLatch, set] {
    if (padLatch->IsOn() != pad->IsLatched()) {
      padLatch->SetOn(pad->IsLatched());
      padLatch->SetDirty(false);
    }
    // SET is usable only while the pad is engaged, since CommitXYPosition does nothing otherwise.
    if (set->IsEnabled() != pad->IsEngaged()) {
      set->SetEnabled(pad->IsEngaged());
      set->SetDirty(false);
    }
  };
  const auto syncStripChip = [strip, stripLatch] {
    if (stripLatch->IsOn() != strip->IsLatched()) {
      stripLatch->SetOn(strip->IsLatched());
      stripLatch->SetDirty(false);
    }
  };
  pad->SetChangeCallback(syncPadChips);
  strip->SetChangeCallback(syncStripChip);
  // A fresh pad is neither latched nor engaged, so SET starts disabled.
  syncPadChips();
  // The strip also starts neither latched nor engaged, so its LATCH chip starts off.
  syncStripChip();
  auto* kill = new PerfHoldButton(&plugin, rects[5], fe::kParamPerfKill, "KILL");
  auto* drop = new PerfHoldButton(&plugin, rects[6], fe::kParamPerfRise, "DROP");
  auto* dry = new PerfHoldButton(&plugin, rects[7], fe::kParamPerfDry, "DRY");
  auto* strike = new PerfStrikePad(&plugin, rects[8]);
  for (iplug::IControl* control : std::initializer_list<iplug::IControl*>{
           pad, strip, padLatch, set, stripLatch, kill, drop, dry, strike}) {
    // All nine go into kGroupPerform, which the cancel and reset below walk.
    g.AttachControl(control, iplug::kNoTag, kGroupPerform);
  }
}

void CancelPerformGestures(iplug::IGraphics* g) {
  if (g == nullptr) {
    return;
  }
  // Cancel ends only what is pressed now; latches survive, except on the pad and strip when their
  // own press is cancelled.
  g->ForControlInGroup(kGroupPerform, [](iplug::IControl& control) {
    if (auto* pad = dynamic_cast<PerfXYPad*>(&control)) {
      pad->CancelXYPad();
    } else if (auto* strip = dynamic_cast<PerfWahStrip*>(&control)) {
      strip->CancelWahStrip();
    } else if (auto* hold = dynamic_cast<PerfHoldButton*>(&control)) {
      hold->CancelHoldButton();
    } else if (auto* strike = dynamic_cast<PerfStrikePad*>(&control)) {
      strike->CancelStrikeTouches();
    } else if (auto* chip = dynamic_cast<PerfChip*>(&control)) {
      chip->ForgetPress();
    }
  });
}

void ResetPerformControls(iplug::IGraphics* g) {
  if (g == nullptr) {
    return;
  }
  g->ForControlInGroup(kGroupPerform, [](iplug::IControl& control) {
    if (auto* pad = dynamic_cast<PerfXYPad*>(&control)) {
      pad->ResetXYPad();
    } else if (auto* strip = dynamic_cast<PerfWahStrip*>(&control)) {
      strip->ResetWahStrip();
    } else if (auto* hold = dynamic_cast<PerfHoldButton*>(&control)) {
      hold->ResetHoldButton();
    } else if (auto* strike = dynamic_cast<PerfStrikePad*>(&control)) {
      // The strike pad has nothing latched, so its reset is the same as its cancel.
      strike->CancelStrikeTouches();
    } else if (auto* chip = dynamic_cast<PerfChip*>(&control)) {
      chip->ForgetPress();
    }
  });
}
