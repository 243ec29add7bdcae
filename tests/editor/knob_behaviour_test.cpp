#include "editor_fixture.h"

#include "editor/knob_readout.h"
#include "editor/modular_knob.h"
#include "framework/graphics/recording_draw_context.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using iplug::EMouseAction;
using namespace std::chrono_literals;

class KnobEditor : public OpenEditor {
protected:
  void OpenWithClock() {
    Open();
    G().SetClock([this] { return now; });
  }

  // The visible knob of a parameter (hidden ones share places with it).
  ModularKnob& Knob(int param) {
    for (int i = G().NControls() - 1; i >= 0; --i) {
      auto* k = dynamic_cast<ModularKnob*>(G().GetControl(i));
      if (k != nullptr && k->GetParamIdx() == param && !k->IsHidden()) {
        return *k;
      }
    }
    ADD_FAILURE() << "no visible knob of parameter " << param;
    return dynamic_cast<ModularKnob&>(*G().GetControl(3));
  }

  // Presses at the knob's centre, drags by dy in steps of 10 px, and leaves the mouse held.
  void PressAndDrag(ModularKnob& k, float dy, iplug::IMouseMod mod = {.L = true}) {
    const iplug::IRECT t = k.GetTargetRECT();
    float y = t.MH();
    G().InjectMouse(EMouseAction::Down, t.MW(), y, mod);
    const float step = dy < 0 ? -10.f : 10.f;
    for (float moved = 0.f; std::abs(moved) < std::abs(dy); moved += step) {
      y += step;
      G().InjectMouse(EMouseAction::Drag, t.MW(), y, mod);
    }
  }
  void Release(ModularKnob& k) {
    const iplug::IRECT t = k.GetTargetRECT();
    G().InjectMouse(EMouseAction::Up, t.MW(), t.MH(), {.L = true});
  }

  double Plain(int id) { return plugin.GetParam(id)->Value(); }

  iplug::IGraphics::TimePoint now{1h};
};

// 300 px upward sweep half the range on the big knob as on a small one; Shift makes it ten times finer.
TEST_F(KnobEditor, DragSweepsHalfTheRangeOverThreeHundredPixels) {
  const struct {
    int param;
    bool shift;
    double expected;
  } cases[] = {
      {fe::kParamCutoff, false, 0.5},
      {fe::kParamCutoff, true, 0.05},
      {fe::kParamPeak, false, 0.5},
      {fe::kParamMix, true, 0.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    plugin.GetParam(c.param)->SetNormalized(0.0);
    OpenWithClock();
    ModularKnob& k = Knob(c.param);
    PressAndDrag(k, -300.f, {.L = true, .S = c.shift});
    Release(k);
    EXPECT_NEAR(plugin.GetParam(c.param)->GetNormalized(), c.expected, 1e-9);
    plugin.DetachEditor();
    graphics.reset();
  }
}

TEST_F(KnobEditor, WheelStepsAndResetCountTheirGestures) {
  plugin.GetParam(fe::kParamMix)->SetNormalized(0.5);
  OpenWithClock();
  ModularKnob& mix = Knob(fe::kParamMix);
  const iplug::IRECT t = mix.GetTargetRECT();
  const struct {
    float notches;
    bool fine;
    double expected;
  } wheel[] = {{2.f, false, 0.52}, {-1.f, true, 0.519}, {-1.f, false, 0.509}};
  for (const auto& w : wheel) {
    const GestureLog before = plugin.gestureLog;
    G().InjectWheel(t.MW(), t.MH(), {.C = w.fine}, w.notches);
    EXPECT_NEAR(plugin.GetParam(fe::kParamMix)->GetNormalized(), w.expected, 1e-9);
    EXPECT_EQ(plugin.gestureLog.begins, before.begins); // wheel steps go without a gesture
    EXPECT_EQ(plugin.gestureLog.sends, before.sends + 1);
    EXPECT_TRUE(mix.ReadoutShown());
  }

  // A double click resets to the default, inside a gesture of its own, also when already there.
  for (int round = 0; round < 2; ++round) {
    const GestureLog before = plugin.gestureLog;
    G().InjectMouse(EMouseAction::Down, t.MW(), t.MH(), {.L = true}, 2);
    G().InjectMouse(EMouseAction::Up, t.MW(), t.MH(), {.L = true});
    EXPECT_DOUBLE_EQ(Plain(fe::kParamMix), plugin.GetParam(fe::kParamMix)->GetDefault());
    EXPECT_EQ(plugin.gestureLog.begins - before.begins, 1);
    EXPECT_EQ(plugin.gestureLog.sends - before.sends, 1);
    EXPECT_EQ(plugin.gestureLog.ends - before.ends, 1);
  }

  // The context menu offers typing and the same reset.
  iplug::IPopupMenu menu;
  mix.BuildContextMenu(menu);
  ASSERT_EQ(menu.NItems(), 2);
  mix.HandleContextChoice(0);
  EXPECT_TRUE(G().GetTextEntryStatus().open);
  EXPECT_EQ(G().GetTextEntryStatus().rect, mix.KnobReadoutRect());
}

TEST_F(KnobEditor, TwinLinkMovesThePartnerByTheSameRatio) {
  const struct {
    double link;
    float dragPx;
    double expectA, expectB;
  } cases[] = {
      // 600 -> 1200 Hz is log(2)/log(1000) of the range: B follows from 1800 to 3600 Hz.
      {1.0, 0.f, 1200.0, 3600.0},
      // Far upwards: B stops at 20000 Hz while A goes on.
      {1.0, -240.f, -1.0, 20000.0},
      {0.0, 0.f, 1200.0, 1800.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dragPx);
    SetPlain(fe::kParamFlavor, 7);
    SetPlain(fe::kParamTwinLink, c.link);
    SetPlain(fe::kParamTwinCutoffA, 600);
    SetPlain(fe::kParamTwinCutoffB, 1800);
    OpenWithClock();
    ModularKnob& a = Knob(fe::kParamTwinCutoffA);
    ModularKnob& b = Knob(fe::kParamTwinCutoffB);
    const GestureLog before = plugin.gestureLog;
    const float px =
        c.dragPx != 0.f ? c.dragPx : static_cast<float>(-600.0 * std::log(2.0) / std::log(1000.0));
    const iplug::IRECT t = a.GetTargetRECT();
    G().InjectMouse(EMouseAction::Down, t.MW(), t.MH(), {.L = true});
    G().InjectMouse(EMouseAction::Drag, t.MW(), t.MH() + px, {.L = true});
    G().InjectMouse(EMouseAction::Up, t.MW(), t.MH() + px, {.L = true});
    if (c.expectA > 0) {
      EXPECT_NEAR(Plain(fe::kParamTwinCutoffA), c.expectA, 0.5);
    } else {
      EXPECT_GT(Plain(fe::kParamTwinCutoffA), 6000.0);
      EXPECT_LT(Plain(fe::kParamTwinCutoffA), 20000.0);
    }
    EXPECT_NEAR(Plain(fe::kParamTwinCutoffB), c.expectB, 1.5);
    EXPECT_NEAR(b.GetValue(), plugin.GetParam(fe::kParamTwinCutoffB)->GetNormalized(), 1e-9);
    // One drag step: the press's own begin/send/end, plus one of each for the partner when linked.
    const int partner = c.link > 0.5 ? 1 : 0;
    EXPECT_EQ(plugin.gestureLog.begins - before.begins, 1 + partner);
    EXPECT_EQ(plugin.gestureLog.sends - before.sends, 1 + partner);
    EXPECT_EQ(plugin.gestureLog.ends - before.ends, 1 + partner);
    EXPECT_EQ(b.ReadoutShown(), c.link > 0.5);
    plugin.DetachEditor();
    graphics.reset();
  }
}

// The readout stays while the mouse is held, hides 1.2 s after release, and shows for host automation
// but not for the first value nor a restored state.
TEST_F(KnobEditor, ReadoutShowsForChangesAndHidesAfterItsTime) {
  OpenWithClock();
  ModularKnob& cutoff = Knob(fe::kParamCutoff);
  EXPECT_FALSE(cutoff.ReadoutShown()); // the first value at attach does not show it
  PressAndDrag(cutoff, -20.f);
  now += 10s;
  G().RunFrame(now);
  EXPECT_TRUE(cutoff.ReadoutShown());
  Release(cutoff);
  now += 1199ms;
  G().RunFrame(now);
  EXPECT_TRUE(cutoff.ReadoutShown());
  now += 1ms;
  G().RunFrame(now);
  EXPECT_FALSE(cutoff.ReadoutShown());

  plugin.restoring = true;
  cutoff.ApplyHostValue(0.1);
  plugin.restoring = false;
  EXPECT_FALSE(cutoff.ReadoutShown());
  cutoff.ApplyHostValue(0.1);
  EXPECT_FALSE(cutoff.ReadoutShown()); // unchanged
  cutoff.ApplyHostValue(0.2);
  EXPECT_TRUE(cutoff.ReadoutShown());
}

TEST_F(OpenEditor, ReadoutWordsFollowTheKnobAndItsContext) {
  const struct {
    int flavor, param;
    double normalized;
    int source;
    const char* text;
  } cases[] = {
      {0, fe::kParamSpeed, 0.5, 0, "200 ms"},      {0, fe::kParamSpeed, 0.5, 1, "10.00 Hz"},
      {0, fe::kParamSpeed, 0.5, 2, "283 ms"},      {1, fe::kParamType, 0.25, 0, "LP > BP 25%"},
      {0, fe::kParamType, 0.25, 0, "LP > BP 50%"}, {0, fe::kParamType, 0.75, 0, "BP > HP 50%"},
      {0, fe::kParamType, 0.5, 0, "BP"},           {5, fe::kParamType, 0.5, 0, "LP > BP 50%"},
      {2, fe::kParamTwinTypeA, 0.003, 0, "LP"},    {0, fe::kParamCutoff, 0.0, 0, "20 Hz"},
      {0, fe::kParamMove, 0.0, 0, "-100%"},
  };
  for (const auto& c : cases) {
    SetPlain(fe::kParamSource, c.source);
    plugin.GetParam(c.param)->SetNormalized(c.normalized);
    EXPECT_EQ(KnobReadoutText(plugin, c.param, c.flavor), c.text) << c.param << " " << c.normalized;
  }
}

// TYPE and MOVE carry three marks of five halo-drawn copies each; ACID's TYPE has no middle mark.
TEST_F(OpenEditor, ScaleMarksAndReadoutPaint) {
  const struct {
    int flavor, param, texts;
  } cases[] = {{0, fe::kParamType, 5 + 15},
               {1, fe::kParamType, 5 + 10},
               {0, fe::kParamMove, 5 + 15},
               {0, fe::kParamPeak, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    SetPlain(fe::kParamFlavor, c.flavor);
    Open();
    ModularKnob* knob = nullptr;
    for (int i = 0; i < G().NControls(); ++i) {
      if (auto* k = dynamic_cast<ModularKnob*>(G().GetControl(i)); k && k->GetParamIdx() == c.param) {
        knob = k;
        break;
      }
    }
    ASSERT_NE(knob, nullptr);
    iplug::RecordingDrawContext recorder;
    G().SetDrawContext(&recorder);
    knob->Paint(G());
    EXPECT_EQ(recorder.Count("DrawText"), c.texts);
    knob->ShowKnobReadout();
    recorder.Clear();
    knob->Paint(G());
    G().SetDrawContext(nullptr);
    EXPECT_EQ(recorder.Count("DrawText"), c.texts + 1);
    const auto boxes = recorder.CallsNamed("FillRoundRect");
    ASSERT_EQ(boxes.size(), 1u);
    const iplug::IRECT r = knob->KnobReadoutRect();
    EXPECT_EQ(boxes[0].args, (std::vector<float>{r.L, r.T, r.R, r.B, 6}));
    plugin.DetachEditor();
    graphics.reset();
  }
}

} // namespace
