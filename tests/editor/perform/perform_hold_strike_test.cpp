/*
 * Tests the perform section's hold buttons (KILL, DRY, DROP) and its strike pad against a clock
 * that stands still. Covered are press, release, Shift and touch-cancel sequences, section cancel
 * and reset, DROP's tempo-timed bar, the latch pip, strike velocity by press height, strike
 * multi-touch, the flash's lifetime and the pad's hints. PerformPress opens the editor in SetUp
 * and points the graphics' clock at its own now, which the tests advance by hand. RunHoldSteps
 * drives one button through a list of HoldSteps and checks the plug-in's GestureLog counters after
 * each step, relative to the start.
 */
#include "tests/editor/editor_fixture.h"

#include "editor/perform/perform_controls.h"
#include "editor/perform/perform_section.h"
#include "framework/graphics/recording_draw_context.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using iplug::EMouseAction;
using namespace std::chrono_literals;

// Returns the first control of type Control, or nullptr. A requires expression checked at compile
// time applies the label filter only to types that have Label(); for other types, such as the
// strike pad, label is ignored.
template <typename Control>
Control* FindControl(iplug::IGraphics& g, const char* label = nullptr) {
  for (int i = 0; i < g.NControls(); ++i) {
    auto* control = dynamic_cast<Control*>(g.GetControl(i));
    if (control == nullptr) {
      continue;
    }
    if constexpr (requires { control->Label(); }) {
      if (label != nullptr && std::strcmp(control->Label(), label) != 0) {
        continue;
      }
    }
    return control;
  }
  return nullptr;
}

// The editor on a clock that only moves when told to.
class PerformPress : public OpenEditor {
protected:
  void SetUp() override {
    OpenEditor::SetUp();
    Open();
    // The lambda captures this, so moving now in a test moves the time the graphics reads.
    G().SetClock([this] { return now; });
  }

  // Presses at the target's horizontal centre and a chosen height, which the strike pad turns into
  // velocity.
  void Press(const iplug::IControl& c, float y, iplug::IMouseMod mod = {.L = true}) {
    G().InjectMouse(EMouseAction::Down, c.GetTargetRECT().MW(), y, mod);
  }
  void Press(const iplug::IControl& c, iplug::IMouseMod mod = {.L = true}) {
    Press(c, c.GetTargetRECT().MH(), mod);
  }
  void Release(const iplug::IControl& c, iplug::IMouseMod mod = {.L = true}) {
    // Always releases at the target's centre, whatever height the press used.
    G().InjectMouse(EMouseAction::Up, c.GetTargetRECT().MW(), c.GetTargetRECT().MH(), mod);
  }

  // A recorder is installed for this one Paint and removed before returning, so the calls come
  // from this control alone.
  std::vector<iplug::DrawCall> PaintRecorded(iplug::IControl& c) {
    iplug::RecordingDrawContext recorder;
    G().SetDrawContext(&recorder);
    c.Paint(G());
    G().SetDrawContext(nullptr);
    return recorder.Calls();
  }

  double Value(int id) { return plugin.GetParam(id)->Value(); }

  std::chrono::steady_clock::time_point now{1h};
};

// One press or release and what the plug-in and the button show after it.
struct HoldStep {
  enum Kind { Down, Up, ShiftDown, TouchCancel } kind;
  int sends;  // GestureLog sends so far
  int begins; // GestureLog begins so far; every step closes what it opened, so ends follow begins at rest
  double value;
  bool latched;
};

void RunHoldSteps(iplug::IGraphics& g, Tarragon& plugin, PerfHoldButton& button,
                  const std::vector<HoldStep>& steps) {
  const iplug::IRECT r = button.GetTargetRECT();
  // Counts are checked as differences from this snapshot, so earlier cases on the same plug-in do
  // not shift the expectations.
  const iplug::GestureLog before = plugin.gestureLog;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << button.Label() << " step " << i);
    const HoldStep& s = steps[i];
    switch (s.kind) {
    case HoldStep::Down:
      g.InjectMouse(EMouseAction::Down, r.MW(), r.MH(), {.L = true});
      break;
    case HoldStep::ShiftDown:
      g.InjectMouse(EMouseAction::Down, r.MW(), r.MH(), {.L = true, .S = true});
      break;
    case HoldStep::Up:
      g.InjectMouse(EMouseAction::Up, r.MW(), r.MH(), {.L = true});
      break;
    case HoldStep::TouchCancel:
      g.InjectTouchCancel(r.MW(), r.MH(), {.L = true});
      break;
    }
    EXPECT_EQ(plugin.gestureLog.sends - before.sends, s.sends);
    EXPECT_EQ(plugin.gestureLog.begins - before.begins, s.begins);
    // Ends are compared only after steps that close a gesture; after a press, the gesture it began
    // is still open.
    if (s.kind != HoldStep::Down && s.kind != HoldStep::ShiftDown) {
      EXPECT_EQ(plugin.gestureLog.ends - before.ends, s.begins);
    }
    EXPECT_EQ(plugin.GetParam(button.GetParamIdx())->Value(), s.value);
    EXPECT_EQ(button.IsLatched(), s.latched);
    // Lit is expected to follow the parameter: lit whenever the value is 0.5 or more.
    EXPECT_EQ(button.IsHoldLit(), s.value >= 0.5);
  }
}

TEST_F(PerformPress, HoldButtonsHoldLatchAndUnlatch) {
  struct Case {
    const char* label;
    std::vector<HoldStep> steps;
  };
  // For KILL, the press begins a gesture and sends 1; the release sends 0 within that same
  // gesture, leaving 2 sends and 1 begin.
  const Case cases[] = {
      {"KILL", {{HoldStep::Down, 1, 1, 1.0, false}, {HoldStep::Up, 2, 1, 0.0, false}}},
      // A Shift press latches at the release (sending the held 1 once more); the next press turns the
      // parameter off at once and its release sends nothing.
      {"DRY",
       {{HoldStep::ShiftDown, 1, 1, 1.0, false},
        {HoldStep::Up, 2, 1, 1.0, true},
        {HoldStep::Down, 3, 2, 0.0, false},
        {HoldStep::Up, 3, 2, 0.0, false}}},
      // A cancelled touch turns a held parameter off and closes the gesture itself; a latch survives it.
      {"DROP",
       {{HoldStep::Down, 1, 1, 1.0, false},
        {HoldStep::TouchCancel, 2, 1, 0.0, false},
        {HoldStep::ShiftDown, 3, 2, 1.0, false},
        {HoldStep::Up, 4, 2, 1.0, true},
        {HoldStep::Down, 5, 3, 0.0, false},
        {HoldStep::TouchCancel, 5, 3, 0.0, false}}},
  };
  // The cases share one editor and each case ends with its button's parameter at 0.
  for (const Case& c : cases) {
    PerfHoldButton* button = FindControl<PerfHoldButton>(G(), c.label);
    ASSERT_NE(button, nullptr) << c.label;
    RunHoldSteps(G(), plugin, *button, c.steps);
  }
}

TEST_F(PerformPress, HoldLatchDropsWhenTheParameterIsTurnedOffFromOutside) {
  PerfHoldButton* kill = FindControl<PerfHoldButton>(G(), "KILL");
  Press(*kill, {.L = true, .S = true});
  Release(*kill);
  ASSERT_TRUE(kill->IsLatched());
  // The parameter is set directly, and the control hears of it through ApplyHostValue, as it would
  // from a host; seeing 0 drops the latch.
  plugin.GetParam(fe::kParamPerfKill)->Set(0.0);
  kill->ApplyHostValue(0.0);
  EXPECT_FALSE(kill->IsLatched());
  EXPECT_FALSE(kill->IsHoldLit());
  EXPECT_EQ(kill->GetValue(), 0.0);
}

TEST_F(PerformPress, HoldResetLeavesNothingOnAndEveryGestureClosed) {
  struct Case {
    const char* label;
    bool shift;   // latched by a Shift press and release before the reset
    bool pressed; // held down when the reset comes
  };
  // The three cases cover latched only, pressed only, and both.
  const Case cases[] = {{"KILL", true, false}, {"DRY", false, true}, {"DROP", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PerfHoldButton* button = FindControl<PerfHoldButton>(G(), c.label);
    const iplug::GestureLog start = plugin.gestureLog;
    if (c.shift) {
      Press(*button, {.L = true, .S = true});
      Release(*button);
    }
    if (c.pressed) {
      Press(*button);
    }
    // The reset comes while a gesture may still be open, and the counts below require it to close
    // that gesture, so begins and ends balance.
    button->ResetHoldButton();
    EXPECT_FALSE(button->IsLatched());
    EXPECT_FALSE(button->IsHoldLit());
    EXPECT_EQ(Value(button->GetParamIdx()), 0.0);
    EXPECT_EQ(plugin.gestureLog.begins - start.begins, plugin.gestureLog.ends - start.ends);
    if (c.pressed) {
      // The framework's release after a reset finds nothing to do.
      const iplug::GestureLog before = plugin.gestureLog;
      Release(*button);
      EXPECT_EQ(plugin.gestureLog.sends, before.sends);
      EXPECT_EQ(plugin.gestureLog.ends, before.ends);
    }
  }
}

TEST_F(PerformPress, SectionCancelAndResetReachTheHoldButtonsAndTheStrikePad) {
  struct Case {
    const char* name;
    // Both section functions take the graphics pointer and must reach the hold buttons and the
    // strike pad alike.
    void (*end)(iplug::IGraphics*);
    double latchedValueAfter; // a latch survives a cancel but not a reset
  };
  const Case cases[] = {{"cancel", CancelPerformGestures, 1.0}, {"reset", ResetPerformControls, 0.0}};
  PerfHoldButton* kill = FindControl<PerfHoldButton>(G(), "KILL");
  PerfHoldButton* dry = FindControl<PerfHoldButton>(G(), "DRY");
  PerfStrikePad* pad = FindControl<PerfStrikePad>(G());
  const iplug::IRECT r = pad->GetRECT();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press(*dry, {.L = true, .S = true});
    Release(*dry);
    Press(*kill);
    // A touch is also held on the strike pad, so both functions are checked for lifting it.
    pad->HandleMouseDown(r.MW(), r.MH(), {.L = true, .touchId = 7});
    c.end(&G());
    EXPECT_EQ(Value(fe::kParamPerfKill), 0.0);
    EXPECT_EQ(Value(fe::kParamPerfDry), c.latchedValueAfter);
    EXPECT_EQ(dry->IsLatched(), c.latchedValueAfter >= 0.5);
    EXPECT_EQ(pad->ActiveTouchCount(), 0);
    EXPECT_EQ(Value(fe::kParamPerfStrike), 0.0);
    // Releasing KILL and resetting DRY return both buttons to rest before the next case.
    Release(*kill);
    dry->ResetHoldButton();
  }
}

TEST_F(PerformPress, DropBarFillsInOneBarAtTheHostTempo) {
  struct Case {
    double tempoBpm;
    std::chrono::milliseconds held;
    double progress;
  };
  // At 120 BPM a bar of 4 beats lasts 2 s, so 1 s fills half and the bar stays at 1 from 2 s on. A
  // tempo of 0 behaves like 120. At 60 BPM a bar lasts 4 s, so 2 s fills half.
  const Case cases[] = {
      {120.0, 1000ms, 0.5}, {120.0, 2000ms, 1.0}, {120.0, 3000ms, 1.0},
      {0.0, 1000ms, 0.5},   {60.0, 2000ms, 0.5},
  };
  PerfHoldButton* drop = FindControl<PerfHoldButton>(G(), "DROP");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tempoBpm << " BPM, " << c.held.count() << " ms");
    plugin.SetTransportTempo(c.tempoBpm);
    Press(*drop);
    // Only the clock moves and no frame runs, so NeedsRedraw must report the filling bar on its
    // own.
    now += c.held;
    EXPECT_TRUE(drop->NeedsRedraw());
    const std::vector<iplug::DrawCall> calls = PaintRecorded(*drop);
    EXPECT_DOUBLE_EQ(drop->BarProgress(), c.progress);
    // The bar is the last thing painted, across the bottom of the face.
    const iplug::DrawCall& bar = calls.back();
    EXPECT_EQ(bar.op, "FillRoundRect");
    EXPECT_EQ(bar.color, (iplug::IColor{255, 255, 189, 76}));
    // The face is the rect inset by 4; the bar starts 4 px in from each side, so its width is (W -
    // 8) times the progress.
    const iplug::IRECT face = drop->GetRECT().GetInset(4.f);
    const float pressedShift = 1.f;
    EXPECT_FLOAT_EQ(bar.args[0], face.L + 4.f);
    EXPECT_FLOAT_EQ(bar.args[2], face.L + 4.f + (face.W() - 8.f) * static_cast<float>(c.progress));
    // A pressed face is drawn 1 px lower, so the bar's bottom is the face's bottom plus 1, less
    // half a pixel.
    EXPECT_FLOAT_EQ(bar.args[3], face.B + pressedShift - 0.5f);
    Release(*drop);
    // Releasing puts the progress back to exactly 0.
    EXPECT_EQ(drop->BarProgress(), 0.0);
  }
}

TEST_F(PerformPress, LatchedButtonShowsItsPip) {
  PerfHoldButton* dry = FindControl<PerfHoldButton>(G(), "DRY");
  Press(*dry, {.L = true, .S = true});
  Release(*dry);
  const std::vector<iplug::DrawCall> calls = PaintRecorded(*dry);
  const iplug::IRECT face = dry->GetRECT().GetInset(4.f);
  ASSERT_EQ(calls.back().op, "FillCircle");
  EXPECT_EQ(calls.back().color, (iplug::IColor{255, 255, 229, 170}));
  // The pip is centred 7 px in from the face's top-right corner, with a radius of 2.5.
  EXPECT_FLOAT_EQ(calls.back().args[0], face.R - 7.f);
  EXPECT_FLOAT_EQ(calls.back().args[1], face.T + 7.f);
  EXPECT_FLOAT_EQ(calls.back().args[2], 2.5f);
}

TEST_F(PerformPress, StrikeVelocityFollowsThePressHeight) {
  struct Case {
    float ny;
    double velocity;
  };
  // Velocity falls linearly from 1.0 at the top to 0.3 at the bottom: at mid-height, 1 - 0.5 * 0.7
  // = 0.65.
  const Case cases[] = {{0.f, 1.0}, {0.5f, 0.65}, {1.f, 0.3}};
  PerfStrikePad* pad = FindControl<PerfStrikePad>(G());
  ASSERT_NE(pad, nullptr);
  const iplug::IRECT r = pad->GetRECT();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ny);
    // The bottom edge itself is outside the pad, so it is pressed just above.
    Press(*pad, r.T + c.ny * (r.H() - 0.001f));
    EXPECT_NEAR(plugin.gestureLog.lastSentValue, c.velocity, 1e-3);
    EXPECT_NEAR(Value(fe::kParamPerfStrike), c.velocity, 1e-3);
    Release(*pad);
    // Releasing the only touch drops the strike to 0.
    EXPECT_EQ(Value(fe::kParamPerfStrike), 0.0);
  }
}

TEST_F(PerformPress, StrikeRisesFromZeroOnEveryTouchAndFallsAfterTheLast) {
  struct Step {
    bool down;
    std::uint64_t touch;
    float ny;
    std::vector<double> sent; // values sent by this step, each a complete gesture
  };
  // Touch 1 at the top sends 1.0, and pressing the same touch again sends nothing. Touch 2 at the
  // bottom first sends 0, then its own 0.3. Releasing touch 1 while touch 2 is held, and releasing
  // the unknown touch 9, send nothing; only the release of the last touch sends 0.
  const Step steps[] = {
      {true, 1, 0.f, {1.0}},      {true, 1, 0.5f, {}},                      // the same touch again
      {true, 2, 1.f, {0.0, 0.3}}, {false, 1, 0.f, {}}, {false, 9, 0.f, {}}, // unknown touch
      {false, 2, 0.f, {0.0}},
  };
  PerfStrikePad* pad = FindControl<PerfStrikePad>(G());
  ASSERT_NE(pad, nullptr);
  const iplug::IRECT r = pad->GetRECT();
  // last holds the latest value sent; the parameter keeps it through steps that send nothing.
  double last = 0.0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    const iplug::GestureLog before = plugin.gestureLog;
    const iplug::IMouseMod mod{.L = true, .touchId = s.touch};
    if (s.down) {
      pad->HandleMouseDown(r.MW(), r.T + s.ny * (r.H() - 0.001f), mod);
    } else {
      pad->HandleMouseUp(r.MW(), r.MH(), mod);
    }
    const int n = static_cast<int>(s.sent.size());
    // Each sent value is a gesture of its own, so begins, sends and ends all grow by the number of
    // values.
    EXPECT_EQ(plugin.gestureLog.begins - before.begins, n);
    EXPECT_EQ(plugin.gestureLog.sends - before.sends, n);
    EXPECT_EQ(plugin.gestureLog.ends - before.ends, n);
    if (n > 0) {
      last = s.sent.back();
      EXPECT_NEAR(plugin.gestureLog.lastSentValue, last, 1e-3);
    }
    EXPECT_NEAR(Value(fe::kParamPerfStrike), last, 1e-3);
  }
}

TEST_F(PerformPress, StrikeFlashLastsAFewFramesAndCancelLiftsEveryTouch) {
  PerfStrikePad* pad = FindControl<PerfStrikePad>(G());
  ASSERT_NE(pad, nullptr);
  const iplug::IRECT r = pad->GetRECT();
  pad->HandleMouseDown(r.MW(), r.MH(), {.L = true, .touchId = 1});
  pad->HandleMouseDown(r.MW(), r.MH(), {.L = true, .touchId = 2});
  // SetClean marks the presses as painted, so the NeedsRedraw answers below come from the flash
  // timing alone.
  pad->SetClean();
  // At 150 ms the flash still needs frames. At 170 ms the first query is true, for the frame that
  // paints the flash off, and a second query at the same time is false.
  now += 150ms;
  EXPECT_TRUE(pad->NeedsRedraw());
  now += 20ms;
  EXPECT_TRUE(pad->NeedsRedraw()); // the frame that paints the flash off
  EXPECT_FALSE(pad->NeedsRedraw());

  // Both touches are still down; the cancel lifts them together and puts the strike at 0.
  pad->CancelStrikeTouches();
  EXPECT_EQ(pad->ActiveTouchCount(), 0);
  EXPECT_EQ(Value(fe::kParamPerfStrike), 0.0);
}

TEST_F(PerformPress, StrikePadHintsSitAtTheTopAndBottomOfTheFace) {
  PerfStrikePad* pad = FindControl<PerfStrikePad>(G());
  const iplug::IRECT face = pad->GetRECT().GetInset(4.f);
  std::vector<iplug::DrawCall> hints;
  for (const iplug::DrawCall& call : PaintRecorded(*pad)) {
    if (call.op == "DrawText" && (call.text == "hard" || call.text == "soft")) {
      hints.push_back(call);
    }
  }
  ASSERT_EQ(hints.size(), 2u);
  // The first hint's top is 6 px below the face's top and the second's is 18 px above its bottom;
  // both are right-aligned 10 px in from the face's right edge.
  const float expectedTop[] = {face.T + 6.f, face.B - 18.f};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(hints[i].style.align, iplug::EAlign::Far);
    EXPECT_EQ(hints[i].style.FGColor, (iplug::IColor{255, 154, 158, 147}));
    EXPECT_FLOAT_EQ(hints[i].style.size, 10.f);
    EXPECT_FLOAT_EQ(hints[i].args[1], expectedTop[i]);
    EXPECT_FLOAT_EQ(hints[i].args[2], face.R - 10.f);
  }
  // hard comes first, at the top, where a press gives full velocity.
  EXPECT_EQ(hints[0].text, "hard");
}

} // namespace
