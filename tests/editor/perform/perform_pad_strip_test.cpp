/*
 * Tests the perform section's XY pad, wah strip and their chips by injecting mouse presses into an
 * open editor and reading back plain parameter values, the plugin's gesture log and the draw calls
 * a control records. The fixture drives the editor's clock from the `now` member, so glides and
 * trail fading advance only when a test moves it. Tests snapshot Log() before an action and
 * compare with Delta afterwards, so counts left by earlier cases in the same test cancel out.
 * Drawing is checked by painting one control into a RecordingDrawContext and filtering its calls
 * by op name.
 */
#include "tests/editor/editor_fixture.h"

#include "editor/editor_ids.h"
#include "editor/perform/perform_controls.h"
#include "editor/perform/perform_helpers.h"
#include "editor/perform/perform_section.h"
#include "framework/graphics/recording_draw_context.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using iplug::DrawCall;
using namespace std::chrono_literals;

// The expanded layout's pad (470, 48, 765, 462) and strip (773, 48, 859, 462), their chips above.
constexpr float kPadL = 470, kPadT = 48, kPadR = 765, kPadB = 462;
// The strip shares the pad's top edge, so a pad offset such as kPadT + d lands at the same height
// on the strip.
constexpr float kStripL = 773, kStripT = 48;

// Begin, send and end totals read from the plugin's gesture log; the defaulted == lets EXPECT_EQ
// compare whole triples.
struct Counts {
  int begins, sends, ends;
  bool operator==(const Counts&) const = default;
};

class PerformSurfaces : public OpenEditor {
protected:
  // ForControlInGroup visits the perform group and dynamic_cast sorts each control by type. Chips
  // are appended in visiting order, which the index-based chip helpers rely on. A failed ASSERT
  // here stops SetUp and skips the test body, so tests may use pad, strip and chips[0] to chips[2]
  // without checks.
  void SetUp() override {
    OpenEditor::SetUp();
    Open();
    // The lambda reads `now` on every call, so each later change to `now` is what the editor sees
    // as the current time.
    G().SetClock([this] { return now; });
    G().ForControlInGroup(kGroupPerform, [this](iplug::IControl& c) {
      if (auto* p = dynamic_cast<PerfXYPad*>(&c)) {
        pad = p;
      } else if (auto* s = dynamic_cast<PerfWahStrip*>(&c)) {
        strip = s;
      } else if (auto* chip = dynamic_cast<PerfChip*>(&c)) {
        chips.push_back(chip);
      }
    });
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(strip, nullptr);
    ASSERT_GE(chips.size(), 3u);
  }

  // Every event has the left button held. The touch id defaults to 0, so consecutive calls act as
  // one pointer; another id is a second finger whose presses leave the first one's press in place.
  void Mouse(iplug::EMouseAction action, float x, float y, std::uint64_t touch = 0) {
    iplug::IMouseMod mod;
    mod.L = true;
    mod.touchId = touch;
    G().InjectMouse(action, x, y, mod);
  }
  void Click(float x, float y) {
    Mouse(iplug::EMouseAction::Down, x, y);
    Mouse(iplug::EMouseAction::Up, x, y);
  }
  // The chips in build order: pad LATCH, SET, strip LATCH.
  void ClickChip(int index) {
    // SetUp guarantees at least three chips, so indices 0 to 2 are in range; nothing checks beyond
    // that.
    const iplug::IRECT& r = chips[static_cast<std::size_t>(index)]->GetRECT();
    Click(r.MW(), r.MH());
  }
  // SET pressed with a second finger while the first one holds the pad.
  void ClickChipWhilePressed() {
    // Touch id 1 keeps the pad's press on touch 0 held while SET is clicked.
    const iplug::IRECT& r = chips[1]->GetRECT();
    Mouse(iplug::EMouseAction::Down, r.MW(), r.MH(), 1);
    Mouse(iplug::EMouseAction::Up, r.MW(), r.MH(), 1);
  }
  // Value() is the plain value, not the normalized one.
  double Plain(int id) const { return plugin.GetParam(id)->Value(); }
  Counts Log() const { return {plugin.gestureLog.begins, plugin.gestureLog.sends, plugin.gestureLog.ends}; }
  // Field-wise difference; for example after {8, 11, 8} and before {5, 7, 5} give {3, 4, 3}.
  static Counts Delta(Counts after, Counts before) {
    return {after.begins - before.begins, after.sends - before.sends, after.ends - before.ends};
  }

  // The recorder lives on this stack frame, so the draw context is set back to nullptr before
  // returning to avoid leaving the editor pointing at it.
  std::vector<DrawCall> PaintCalls(iplug::IControl& control) {
    iplug::RecordingDrawContext recorder(&G().Fonts());
    G().SetDrawContext(&recorder);
    control.Paint(G());
    G().SetDrawContext(nullptr);
    return recorder.Calls();
  }
  // Keeps the matching calls in their paint order, so indices into the result follow drawing
  // order.
  static std::vector<DrawCall> Named(const std::vector<DrawCall>& calls, std::string_view op) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls) {
      if (c.op == op) {
        out.push_back(c);
      }
    }
    return out;
  }

  // The clock starts at a nonzero time and moves only when a test advances it.
  iplug::IGraphics::TimePoint now{std::chrono::seconds(1000)};
  PerfXYPad* pad = nullptr;
  PerfWahStrip* strip = nullptr;
  std::vector<PerfChip*> chips;
};

// The pad is 295 px wide (765 - 470) and 414 px tall (462 - 48); x grows rightward from 0 and y
// grows upward, 1 at the top. Third case: x = 470 + 73.75 gives 73.75 / 295 = 0.25, and y = 48 +
// 310.5 gives 1 - 310.5 / 414 = 0.25.
TEST_F(PerformSurfaces, PressPositionMapsToClampedXAndY) {
  const struct {
    float x, y;
    double perfX, perfY, wahPos;
  } cases[] = {
      {kPadL, kPadT, 0.0, 1.0, 1.0},
      {kPadR - 0.5f, kPadB - 0.5f, 1.0 - 0.5 / 295, 0.5 / 414, 0.5 / 414},
      {kPadL + 0.25f * 295, kPadT + 0.75f * 414, 0.25, 0.25, 0.25},
  };
  for (const auto& c : cases) {
    // A press alone already writes PERF X and PERF Y and turns PERF XY on, before any drag.
    Mouse(iplug::EMouseAction::Down, c.x, c.y);
    EXPECT_NEAR(Plain(fe::kParamPerfX), c.perfX, 1e-5) << c.x;
    EXPECT_NEAR(Plain(fe::kParamPerfY), c.perfY, 1e-5) << c.y;
    EXPECT_EQ(Plain(fe::kParamPerfXy), 1.0);
    // Dragging beyond the rectangle stays at its edge.
    Mouse(iplug::EMouseAction::Drag, kPadL - 50, kPadB + 80);
    EXPECT_EQ(Plain(fe::kParamPerfX), 0.0);
    EXPECT_EQ(Plain(fe::kParamPerfY), 0.0);
    Mouse(iplug::EMouseAction::Up, kPadL - 50, kPadB + 80);
    EXPECT_EQ(Plain(fe::kParamPerfXy), 0.0);

    // The same vertical offset on the strip gives WAH POS the value PERF Y had, since both map
    // height the same way.
    const float stripY = kStripT + (c.y - kPadT);
    Mouse(iplug::EMouseAction::Down, kStripL + 10, stripY);
    EXPECT_NEAR(Plain(fe::kParamPerfWahPos), c.wahPos, 1e-5) << stripY;
    EXPECT_EQ(Plain(fe::kParamPerfWah), 1.0);
    // Above the strip's top clamps to 1.
    Mouse(iplug::EMouseAction::Drag, kStripL + 10, kStripT - 30);
    EXPECT_EQ(Plain(fe::kParamPerfWahPos), 1.0);
    Mouse(iplug::EMouseAction::Up, kStripL + 10, kStripT - 30);
    EXPECT_EQ(Plain(fe::kParamPerfWah), 0.0);
  }
}

// Press and release, and what each way of ending a press leaves in the gesture log: every gesture the
// framework opened is closed exactly once.
TEST_F(PerformSurfaces, EveryWayOfEndingAPressClosesItsGestures) {
  // Per surface the expected counts are the same for all four endings, so however the press ends,
  // every gesture it opened closes once; on each surface sends exceed begins by one.
  const struct {
    const char* name;
    bool padControl;
    // Any other value falls to the default branch, the group reset.
    int ending; // 0 release, 1 touch cancel, 2 group cancel, 3 group reset
    Counts expected;
  } cases[] = {
      {"pad release", true, 0, {3, 4, 3}},         {"pad touch cancel", true, 1, {3, 4, 3}},
      {"pad group cancel", true, 2, {3, 4, 3}},    {"pad group reset", true, 3, {3, 4, 3}},
      {"strip release", false, 0, {2, 3, 2}},      {"strip touch cancel", false, 1, {2, 3, 2}},
      {"strip group cancel", false, 2, {2, 3, 2}}, {"strip group reset", false, 3, {2, 3, 2}},
  };
  for (const auto& c : cases) {
    const float x = c.padControl ? kPadL + 100 : kStripL + 10;
    const float y = kPadT + 100;
    const Counts before = Log();
    Mouse(iplug::EMouseAction::Down, x, y);
    switch (c.ending) {
    case 0:
      Mouse(iplug::EMouseAction::Up, x, y);
      break;
    case 1: {
      iplug::IMouseMod mod;
      // A default IMouseMod carries touch id 0, the same pointer as the press.
      G().InjectTouchCancel(x, y, mod);
      break;
    }
    case 2:
      CancelPerformGestures(&G());
      break;
    default:
      ResetPerformControls(&G());
      break;
    }
    EXPECT_EQ(Delta(Log(), before), c.expected) << c.name;
    EXPECT_EQ(Plain(c.padControl ? fe::kParamPerfXy : fe::kParamPerfWah), 0.0) << c.name;
    // The unlatched pad glides home after every ending, the group reset included.
    EXPECT_FALSE(c.padControl ? pad->IsEngaged() : strip->IsEngaged()) << c.name;
    if (c.padControl) {
      EXPECT_TRUE(pad->IsGliding()) << c.name;
    }
    // The mouse's own release after any other ending closes nothing a second time.
    if (c.ending != 0) {
      Mouse(iplug::EMouseAction::Up, x, y);
      EXPECT_EQ(Delta(Log(), before), c.expected) << c.name << ", after the release";
    }
  }
}

// Chip 0 latches the pad and chip 2 the strip. After the latch click, a whole Click leaves the
// surface on; switching the latch off then costs exactly one complete gesture on that surface's on
// parameter, writing 0.
TEST_F(PerformSurfaces, LatchKeepsTheSweepOnUntilItIsSwitchedOff) {
  const struct {
    bool padControl;
    int latchChip;
    int onParam;
  } cases[] = {{true, 0, fe::kParamPerfXy}, {false, 2, fe::kParamPerfWah}};
  for (const auto& c : cases) {
    ClickChip(c.latchChip);
    EXPECT_TRUE(chips[static_cast<std::size_t>(c.latchChip)]->IsOn());
    // Both clicks sit 50 px below the shared top edge, on the pad at 50 px in and on the strip at
    // 10 px in.
    Click(c.padControl ? kPadL + 50 : kStripL + 10, kPadT + 50);
    EXPECT_EQ(Plain(c.onParam), 1.0);

    const Counts before = Log();
    ClickChip(c.latchChip);
    EXPECT_EQ(Delta(Log(), before), (Counts{1, 1, 1}));
    EXPECT_EQ(plugin.gestureLog.lastSentParam, c.onParam);
    EXPECT_EQ(Plain(c.onParam), 0.0);
    EXPECT_FALSE(chips[static_cast<std::size_t>(c.latchChip)]->IsOn());
    if (c.padControl) {
      EXPECT_TRUE(pad->IsGliding());
      // With the pad off, SET (chip 1) is disabled.
      EXPECT_FALSE(chips[1]->IsEnabled());
    }
  }
}

// Expected results: in plain mode nx 0.5 gives CUTOFF 20 * sqrt(1000), about 632.5 Hz, and PEAK
// takes py. In scream dual the LP cutoff follows the same mapping while HP keeps its ratio to LP:
// 250 * 632.5 / 1000, about 158.1 Hz. Twin dual at nx 1 puts both cutoffs at 20000 and both
// resonances at py. Flavor 7 with TWIN DUAL and flavor 3 with SCREAM DUAL are the mode pairs the
// last test checks.
TEST_F(PerformSurfaces, SetCommitsThePositionIntoTheFilterAndSnapsTheSmoothing) {
  const struct {
    const char* mode;
    double flavor, twinDual, screamDual;
    float nx, py;
    std::vector<std::pair<int, double>> before, after;
  } cases[] = {
      {"plain",
       0,
       0,
       0,
       0.5f,
       0.7f,
       {},
       {{fe::kParamCutoff, 20.0 * std::sqrt(1000.0)}, {fe::kParamPeak, 0.7}}},
      {"twin dual",
       7,
       1,
       0,
       1.f,
       0.25f,
       {{fe::kParamTwinCutoffA, 600}, {fe::kParamTwinCutoffB, 1800}},
       {{fe::kParamTwinCutoffA, 20000},
        {fe::kParamTwinCutoffB, 20000},
        {fe::kParamTwinResA, 0.25},
        {fe::kParamTwinResB, 0.25}}},
      {"scream dual",
       3,
       0,
       1,
       0.5f,
       0.5f,
       {{fe::kParamScreamLpCutoff, 1000}, {fe::kParamScreamHpCutoff, 250}},
       {{fe::kParamScreamLpCutoff, 20.0 * std::sqrt(1000.0)},
        {fe::kParamScreamHpCutoff, 250 * 20.0 * std::sqrt(1000.0) / 1000},
        {fe::kParamScreamLpRes, 0.5},
        {fe::kParamScreamHpRes, 0.5}}},
  };
  for (const auto& c : cases) {
    SetPlain(fe::kParamFlavor, c.flavor);
    SetPlain(fe::kParamTwinDual, c.twinDual);
    SetPlain(fe::kParamScreamDual, c.screamDual);
    for (const auto& [id, value] : c.before) {
      SetPlain(id, value);
    }
    // The right edge itself belongs to the gap beside the pad.
    const float x = std::min(kPadL + c.nx * (kPadR - kPadL), kPadR - 0.01f);
    // y is inverted: py 0.7 lands 0.3 of the height below the top.
    const float y = kPadT + (1.f - c.py) * (kPadB - kPadT);
    Mouse(iplug::EMouseAction::Down, x, y);
    (void)plugin.pendingEvents.TakeSnap();

    const Counts before = Log();
    ClickChipWhilePressed();
    // One complete gesture per written parameter; PERF XY goes off inside the press, as one send.
    const int writes = static_cast<int>(c.after.size());
    // For example twin dual writes four parameters, giving {4, 5, 4}; plain writes two, giving {2,
    // 3, 2}.
    EXPECT_EQ(Delta(Log(), before), (Counts{writes, writes + 1, writes})) << c.mode;
    for (const auto& [id, value] : c.after) {
      EXPECT_NEAR(Plain(id), value, 1e-3 * value) << c.mode << " param " << id;
    }
    EXPECT_EQ(Plain(fe::kParamPerfXy), 0.0) << c.mode;
    EXPECT_TRUE(plugin.pendingEvents.TakeSnap()) << c.mode;
    EXPECT_TRUE(pad->IsCommitHeld());
    EXPECT_FALSE(chips[1]->IsEnabled());

    // The held press now moves nothing, and its release only closes the framework's gestures.
    const Counts held = Log();
    Mouse(iplug::EMouseAction::Drag, kPadL + 1, kPadT + 1);
    Mouse(iplug::EMouseAction::Up, kPadL + 1, kPadT + 1);
    // Only the three gestures the press opened close; the drag and release send nothing.
    EXPECT_EQ(Delta(Log(), held), (Counts{0, 0, 3})) << c.mode;
    EXPECT_EQ(Plain(fe::kParamPerfXy), 0.0);
    EXPECT_FALSE(pad->IsCommitHeld());
    EXPECT_FALSE(pad->IsGliding());

    // SET on a pad that is not engaged does nothing.
    const Counts idle = Log();
    // Called directly after the release, with the pad no longer engaged.
    pad->CommitXYPosition();
    EXPECT_EQ(Delta(Log(), idle), (Counts{0, 0, 0}));
    EXPECT_FALSE(plugin.pendingEvents.TakeSnap());
  }
}

// Both surfaces are latched and on. Reset turns each off with one complete gesture and, unlike the
// unlatched reset in the ending test, the pad does not glide.
TEST_F(PerformSurfaces, ResetTurnsLatchedSurfacesOffWithOneGestureEachAndNoGlide) {
  ClickChip(0);
  ClickChip(2);
  Click(kPadL + 80, kPadT + 80);
  Click(kStripL + 10, kPadT + 80);
  ASSERT_TRUE(pad->IsEngaged() && strip->IsEngaged());

  const Counts before = Log();
  ResetPerformControls(&G());
  EXPECT_EQ(Delta(Log(), before), (Counts{2, 2, 2}));
  EXPECT_EQ(Plain(fe::kParamPerfXy), 0.0);
  EXPECT_EQ(Plain(fe::kParamPerfWah), 0.0);
  // The list is built after the reset, so every flag is read in its post-reset state.
  for (const bool state : {pad->IsLatched(), pad->IsEngaged(), pad->IsGliding(), strip->IsLatched(),
                           strip->IsEngaged(), chips[0]->IsOn(), chips[1]->IsEnabled(), chips[2]->IsOn()}) {
    EXPECT_FALSE(state);
  }
}

// Host writes switch the surfaces off without any gesture from the editor, drop both latches and
// change the alpha of the strip's last FillRoundRect.
TEST_F(PerformSurfaces, HostTurningTheEffectOffDropsLatchAndDimsTheThumb) {
  ClickChip(0);
  ClickChip(2);
  Click(kPadL + 80, kPadT + 80);
  Click(kStripL + 10, kPadT + 80);
  // back() takes the last filled rounded rectangle the strip paints, the thumb the test name
  // refers to.
  EXPECT_EQ(Named(PaintCalls(*strip), "FillRoundRect").back().color.A, 255);

  const Counts before = Log();
  plugin.SetParameterFromHostController(fe::kParamPerfXy, 0.0);
  plugin.SetParameterFromHostController(fe::kParamPerfWah, 0.0);
  EXPECT_EQ(Delta(Log(), before), (Counts{0, 0, 0}));
  EXPECT_FALSE(pad->IsLatched() || pad->IsEngaged() || strip->IsLatched() || strip->IsEngaged());
  EXPECT_FALSE(chips[0]->IsOn() || chips[2]->IsOn());
  EXPECT_EQ(Named(PaintCalls(*strip), "FillRoundRect").back().color.A, 102);
}

// The first drag is 5 px from the press (a 3-4-5 triangle), under the 6 px spacing, so the trail
// keeps one point. Six drags follow, each 20 px further and 10 ms later; the trail holds six, so
// the press point is overwritten.
TEST_F(PerformSurfaces, TrailKeepsSixPointsAtLeastSixPixelsApartAndFades) {
  Mouse(iplug::EMouseAction::Down, kPadL + 10, kPadT + 200);
  Mouse(iplug::EMouseAction::Drag, kPadL + 13, kPadT + 204); // 5 px from the newest point
  EXPECT_EQ(pad->TrailCount(), 1);
  for (int i = 1; i <= 6; ++i) {
    now += 10ms;
    Mouse(iplug::EMouseAction::Drag, kPadL + 10 + 20.f * static_cast<float>(i), kPadT + 200);
  }
  EXPECT_EQ(pad->TrailCount(), 6);
  // Oldest first: the first point was overwritten; alphas 0.1 ... 0.8 of the full accent, minus their age.
  const std::vector<DrawCall> dots = Named(PaintCalls(*pad), "FillCircle");
  // Six trail circles come first, then the dot itself.
  ASSERT_EQ(dots.size(), 6u + 1u);
  for (int j = 0; j < 6; ++j) {
    const auto& d = dots[static_cast<std::size_t>(j)];
    EXPECT_FLOAT_EQ(d.args[0], kPadL + 10 + 20.f * static_cast<float>(j + 1)) << j;
    // At paint time the newest point (j = 5) is 0 ms old and the oldest 50 ms; over a 400 ms fade,
    // j = 0 has age 0.125, giving alpha trunc(255 * 0.875 * 0.1) = 22.
    const double age = (50.0 - 10.0 * j) / 400.0;
    EXPECT_EQ(d.color.A, static_cast<int>(255.0 * (1 - age) * (0.1 + 0.14 * j))) << j;
    EXPECT_EQ(d.args[2], 4.f);
  }
  now += 400ms;
  // 400 ms later every point has reached full age, so only the dot circle is drawn.
  EXPECT_EQ(Named(PaintCalls(*pad), "FillCircle").size(), 1u); // only the dot is left
  Mouse(iplug::EMouseAction::Up, kPadL + 130, kPadT + 200);
}

// CUTOFF 20 * 1000^0.25 is a quarter of the way along the pad's log axis and PEAK 0.5 is half its
// height, which gives homeX and homeY. The dot starts where the click released.
TEST_F(PerformSurfaces, DotGlidesHomeWithAnEaseOutAndANewPressStopsIt) {
  SetPlain(fe::kParamCutoff, 20.0 * std::pow(1000.0, 0.25));
  SetPlain(fe::kParamPeak, 0.5);
  const float homeX = kPadL + 0.25f * 295, homeY = kPadT + 0.5f * 414;
  const float startX = kPadL + 0.75f * 295, startY = kPadT + 0.25f * 414;
  Click(startX, startY);
  const struct {
    std::chrono::milliseconds at;
    float k;
  } steps[] = {{0ms, 0.f}, {125ms, 0.75f}, {250ms, 1.f}};
  // Step times are offsets from the moment of release.
  const auto release = now;
  for (const auto& s : steps) {
    now = release + s.at;
    const std::vector<DrawCall> circles = Named(PaintCalls(*pad), "DrawCircle");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_NEAR(circles[0].args[0], startX + (homeX - startX) * s.k, 1e-3);
    EXPECT_NEAR(circles[0].args[1], startY + (homeY - startY) * s.k, 1e-3);
    EXPECT_EQ(circles[0].args[2], 14.f);
  }
  EXPECT_TRUE(pad->NeedsRedraw());
  EXPECT_FALSE(pad->IsGliding());
  // The home ring: eight dashes around the filter's own point.
  const std::vector<DrawCall> arcs = Named(PaintCalls(*pad), "DrawArc");
  ASSERT_EQ(arcs.size(), 8u);
  EXPECT_NEAR(arcs[3].args[0], homeX, 1e-3);
  EXPECT_NEAR(arcs[3].args[1], homeY, 1e-3);
  EXPECT_EQ((std::vector<float>{arcs[3].args[2], arcs[3].args[3], arcs[3].args[4]}),
            (std::vector<float>{8.25f, 135.f, 160.f}));

  // A new click starts another glide; 100 ms into it a press on the pad stops it.
  Click(startX, startY);
  now += 100ms;
  Mouse(iplug::EMouseAction::Down, kPadL, kPadT);
  EXPECT_FALSE(pad->IsGliding());
  Mouse(iplug::EMouseAction::Up, kPadL, kPadT);
}

// The home ring stays whole inside the pad, off its 2 px frame, at the ends of the CUTOFF and PEAK ranges,
// where its centre would stand on the pad's edge.
TEST_F(PerformSurfaces, HomeRingStaysWholeInsideThePadAtTheEndsOfItsRanges) {
  const iplug::IRECT r = pad->GetRECT();
  const struct {
    double cutoffHz, peak;
  } cases[] = {{20.0, 0.5}, {20000.0, 0.5}, {1000.0, 0.0}, {1000.0, 1.0}, {20.0, 1.0}, {1000.0, 0.5}};
  for (const auto& c : cases) {
    SetPlain(fe::kParamCutoff, c.cutoffHz);
    SetPlain(fe::kParamPeak, c.peak);
    const std::vector<DrawCall> arcs = Named(PaintCalls(*pad), "DrawArc");
    ASSERT_EQ(arcs.size(), 8u);
    const float cx = arcs[0].args[0], cy = arcs[0].args[1];
    // args[5] is the stroke width, so reach is the ring's outer extent from its centre.
    const float reach = arcs[0].args[2] + 0.5f * arcs[0].args[5]; // radius and half the stroke
    EXPECT_TRUE(r.GetInset(2.f).Contains(iplug::IRECT{cx - reach, cy - reach, cx + reach, cy + reach}))
        << c.cutoffHz << " Hz, peak " << c.peak << ": ring at " << cx << "," << cy;
  }
  // Away from the edges it marks the filter's own point exactly.
  EXPECT_NEAR(Named(PaintCalls(*pad), "DrawArc")[0].args[0], r.L + r.W() * std::log(50.0) / std::log(1000.0),
              1e-3);
}

// The plate is the first call, a FillRoundRect in the flavor-0 background's red scaled by 0.7 and
// truncated, corner radius 10. Grid lines are counted as DrawLine calls with alpha 24: six on the
// pad, none on the strip. The single frame is inset 1 px, radius 9, stroke 2.
TEST_F(PerformSurfaces, PlateIsDarkenedWithAGridOnThePadOnly) {
  const FlavorTheme& theme = ThemeForFlavor(0);
  const struct {
    iplug::IControl* control;
    size_t gridLines;
  } cases[] = {{pad, 6}, {strip, 0}};
  for (const auto& c : cases) {
    const std::vector<DrawCall> calls = PaintCalls(*c.control);
    const iplug::IRECT& r = c.control->GetRECT();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].op, "FillRoundRect");
    EXPECT_EQ(calls[0].color.R, static_cast<int>(theme.background.R * 0.7));
    EXPECT_EQ(calls[0].args, (std::vector<float>{r.L, r.T, r.R, r.B, 10.f}));
    size_t grid = 0;
    for (const DrawCall& line : Named(calls, "DrawLine")) {
      grid += line.color.A == 24 ? 1u : 0u;
    }
    EXPECT_EQ(grid, c.gridLines);
    const std::vector<DrawCall> frames = Named(calls, "DrawRoundRect");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].color.A, 89);
    EXPECT_EQ(frames[0].args, (std::vector<float>{r.L + 1, r.T + 1, r.R - 1, r.B - 1, 9.f, 2.f}));
  }
  // The pad's second grid line is the horizontal one at a quarter of its height.
  const DrawCall line = Named(PaintCalls(*pad), "DrawLine")[1];
  EXPECT_EQ(line.args,
            (std::vector<float>{kPadL + 2, kPadT + 0.25f * 414, kPadR - 2, kPadT + 0.25f * 414, 1.f}));
}

TEST_F(PerformSurfaces, SetParamFromUICountsOneCompleteClampedGesture) {
  const struct {
    int id;
    double plain, expectedNorm;
  } cases[] = {{fe::kParamPeak, 0.3, 0.3}, {fe::kParamPeak, 7.0, 1.0}, {fe::kParamPerfKill, -2.0, 0.0}};
  for (const auto& c : cases) {
    const Counts before = Log();
    SetParamFromUI(plugin, c.id, c.plain, true);
    EXPECT_EQ(Delta(Log(), before), (Counts{1, 1, 1}));
    EXPECT_EQ(plugin.gestureLog.lastBeginParam, c.id);
    EXPECT_EQ(plugin.gestureLog.lastSentParam, c.id);
    EXPECT_DOUBLE_EQ(plugin.gestureLog.lastSentValue, c.expectedNorm);
  }
  const struct {
    iplug::IControl* control;
    int ends;
  } controls[] = {{pad, 3}, {strip, 2}, {chips[0], 0}};
  // EndControlGestures adds three ends for the pad, two for the strip and none for a chip.
  for (const auto& c : controls) {
    const int before = plugin.gestureLog.ends;
    EndControlGestures(*c.control, plugin);
    EXPECT_EQ(plugin.gestureLog.ends - before, c.ends);
  }
}

// Twin dual needs flavor 7 with TWIN DUAL on and scream dual needs flavor 3 with SCREAM DUAL on;
// flavor 0 gives neither even with both switches on.
TEST_F(PerformSurfaces, DualModesFollowTheTruncatedFlavorAndTheirSwitch) {
  const struct {
    double flavor, twinDual, screamDual;
    bool twin, scream;
  } cases[] = {{7, 1, 1, true, false},
               {7, 0, 1, false, false},
               {3, 1, 0, false, false},
               {3, 0, 1, false, true},
               {0, 1, 1, false, false}};
  for (const auto& c : cases) {
    SetPlain(fe::kParamFlavor, c.flavor);
    SetPlain(fe::kParamTwinDual, c.twinDual);
    SetPlain(fe::kParamScreamDual, c.screamDual);
    EXPECT_EQ(IsTwinDual(plugin), c.twin) << c.flavor;
    EXPECT_EQ(IsScreamDual(plugin), c.scream) << c.flavor;
  }
}

} // namespace
