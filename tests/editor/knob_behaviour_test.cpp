#include "editor_fixture.h"

#include "editor/knob_readout.h"
#include "editor/modular_knob.h"
#include "framework/graphics/editor_window.h"
#include "framework/graphics/recording_draw_context.h"
#include "framework/platform/headless.h"
#include "resources/knob_scale.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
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
    const iplug::GestureLog before = plugin.gestureLog;
    G().InjectWheel(t.MW(), t.MH(), {.C = w.fine}, w.notches);
    EXPECT_NEAR(plugin.GetParam(fe::kParamMix)->GetNormalized(), w.expected, 1e-9);
    EXPECT_EQ(plugin.gestureLog.begins, before.begins); // wheel steps go without a gesture
    EXPECT_EQ(plugin.gestureLog.sends, before.sends + 1);
    EXPECT_TRUE(mix.ReadoutShown());
  }

  // A double click resets to the default, inside a gesture of its own, also when already there.
  for (int round = 0; round < 2; ++round) {
    const iplug::GestureLog before = plugin.gestureLog;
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

// "Enter value..." shows the value as the readout does and reads typed text in the same units; text it
// cannot read leaves the value alone and the field open, saying so.
TEST_F(KnobEditor, EnteredValueShowsAndReadsTheReadoutsUnits) {
  const struct {
    int param;
    double before; // plain value set first
    const char* shown;
    const char* typed;
    double after; // plain value, or normalized for SPEED and TYPE; NaN: unchanged and the field stays open
  } cases[] = {
      {fe::kParamDrive, 0.1, "10%", "50", 0.5},
      {fe::kParamDrive, 0.1, "10%", "75 %", 0.75},
      {fe::kParamDrive, 0.1, "10%", "50 Hz", NAN},
      {fe::kParamMove, 0.0, "0%", "-50", -0.5},
      {fe::kParamCutoff, 1000.0, "1000 Hz", "2k", 2000.0},
      {fe::kParamCutoff, 1000.0, "1000 Hz", "2000 Hz", 2000.0},
      {fe::kParamCutoff, 1000.0, "1000 Hz", "2.5 kHz", 2500.0},
      {fe::kParamCutoff, 1000.0, "1000 Hz", "99999", 20000.0},
      {fe::kParamCutoff, 1000.0, "1000 Hz", "loud", NAN},
      {fe::kParamSpeed, -1.0, "200 ms", "2000", 1.0},
      {fe::kParamSpeed, -1.0, "200 ms", "0.02 s", 0.0},
      {fe::kParamType, -1.0, "LP > BP 50%", "HP", 1.0},
      {fe::kParamType, -1.0, "LP > BP 50%", "bp > hp 50%", 0.75},
      {fe::kParamType, -1.0, "LP > BP 50%", "10", 0.1},
      {fe::kParamType, -1.0, "LP > BP 50%", "HP > LP 5%", NAN},
  };
  OpenWithClock();
  for (const auto& c : cases) {
    const std::string label = std::string(c.typed) + " on param " + std::to_string(c.param);
    iplug::IParam& param = *plugin.GetParam(c.param);
    if (c.param == fe::kParamSpeed) {
      SetPlain(fe::kParamSource, 0); // FOLLOW: release in ms
      param.SetNormalized(0.5);
    } else if (c.param == fe::kParamType) {
      param.SetNormalized(0.25);
    } else {
      SetPlain(c.param, c.before);
    }
    G().PushParamToControls(c.param, param.GetNormalized());
    const double normalizedBefore = param.GetNormalized();
    ModularKnob& knob = Knob(c.param);
    const iplug::IRECT t = knob.GetTargetRECT();
    now += 1s;
    G().InjectMouse(EMouseAction::Down, t.MW(), t.MH(), {.R = true});
    G().InjectMouse(EMouseAction::Up, t.MW(), t.MH(), {.R = true});
    ASSERT_TRUE(G().IsPopupMenuOpen()) << label;
    const iplug::IRECT item = G().PopupMenuItemRects()[0].second;
    G().InjectMouse(EMouseAction::Down, item.MW(), item.MH(), {.L = true});
    G().InjectMouse(EMouseAction::Up, item.MW(), item.MH(), {.L = true});
    const iplug::TextEntryStatus opened = G().GetTextEntryStatus();
    ASSERT_TRUE(opened.open) << label;
    EXPECT_EQ(opened.selection, c.shown) << label << ": opens with the readout's text, all selected";
    G().InjectChar(c.typed);
    G().InjectKey(iplug::IKeyPress("", iplug::vk::kReturn));
    const iplug::TextEntryStatus closed = G().GetTextEntryStatus();
    if (std::isnan(c.after)) {
      EXPECT_TRUE(closed.open) << label;
      EXPECT_EQ(closed.note, "Not a value") << label;
      EXPECT_EQ(param.GetNormalized(), normalizedBefore) << label;
      G().InjectKey(iplug::IKeyPress("", iplug::vk::kEscape));
      continue;
    }
    EXPECT_FALSE(closed.open) << label;
    const bool normalized = c.param == fe::kParamSpeed || c.param == fe::kParamType;
    EXPECT_NEAR(normalized ? param.GetNormalized() : param.Value(), c.after, 1e-9) << label;
  }
}

// A typed value that cannot be read stays on show beside the note and is mended where it stands: a slip
// of one character costs one Backspace, not the whole text.
TEST_F(KnobEditor, UnreadableTypedValueStaysShownAndIsMendedInPlace) {
  OpenWithClock();
  SetPlain(fe::kParamCutoff, 1000.0);
  G().PushParamToControls(fe::kParamCutoff, plugin.GetParam(fe::kParamCutoff)->GetNormalized());
  const iplug::IRECT t = Knob(fe::kParamCutoff).GetTargetRECT();
  G().InjectMouse(EMouseAction::Down, t.MW(), t.MH(), {.R = true});
  G().InjectMouse(EMouseAction::Up, t.MW(), t.MH(), {.R = true});
  ASSERT_TRUE(G().IsPopupMenuOpen());
  const iplug::IRECT item = G().PopupMenuItemRects()[0].second;
  G().InjectMouse(EMouseAction::Down, item.MW(), item.MH(), {.L = true});
  G().InjectMouse(EMouseAction::Up, item.MW(), item.MH(), {.L = true});
  ASSERT_TRUE(G().GetTextEntryStatus().open);
  G().InjectChar("2000 Hzz");
  G().InjectKey(iplug::IKeyPress("", iplug::vk::kReturn));
  ASSERT_EQ(G().GetTextEntryStatus().note, "Not a value");

  iplug::RecordingDrawContext recorder(&G().Fonts());
  G().SetDrawContext(&recorder);
  G().RunFrame();
  G().SetDrawContext(nullptr);
  std::vector<std::string> texts;
  for (const iplug::DrawCall& call : recorder.CallsNamed("DrawText")) {
    texts.push_back(call.text);
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "2000 Hzz"), texts.end()) << "the typed text is shown";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Not a value"), texts.end()) << "and so is the note";

  G().InjectKey(iplug::IKeyPress("", iplug::vk::kBack));
  EXPECT_EQ(G().GetTextEntryStatus().text, u"2000 Hz");
  EXPECT_EQ(G().GetTextEntryStatus().note, "") << "an edit takes the note away";
  G().InjectKey(iplug::IKeyPress("", iplug::vk::kReturn));
  EXPECT_FALSE(G().GetTextEntryStatus().open);
  EXPECT_NEAR(plugin.GetParam(fe::kParamCutoff)->Value(), 2000.0, 1e-9);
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
    const iplug::GestureLog before = plugin.gestureLog;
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

// In a window the editor sleeps while the readout waits, and wakes once to hide it on time.
TEST_F(KnobEditor, ASleepingEditorHidesTheReadoutOnTime) {
  Open();
  platform::HeadlessSystem windows;
  auto window = iplug::igraphics::EditorWindow::Open(G(), windows, {});
  ASSERT_NE(window, nullptr);
  window->Show();
  windows.Loop().AdvanceBy(1s);
  ModularKnob& cutoff = Knob(fe::kParamCutoff);
  cutoff.ApplyHostValue(0.2);
  ASSERT_TRUE(cutoff.ReadoutShown());
  windows.Loop().AdvanceBy(1100ms);
  EXPECT_TRUE(cutoff.ReadoutShown());
  EXPECT_FALSE(window->FramesRunning()) << "nothing moves while the readout waits";
  const int presented = window->PresentedFrames();
  windows.Loop().AdvanceBy(200ms);
  EXPECT_FALSE(cutoff.ReadoutShown());
  EXPECT_EQ(window->PresentedFrames(), presented + 1) << "the readout's disappearance is on screen";
  windows.Loop().AdvanceBy(1s);
  EXPECT_FALSE(window->FramesRunning());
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

// The knob art's printed scale on screen, from the description the art generator prints it by; a cell spans
// r / kKnobRadius on screen.
struct Tick {
  float x0, y0, x1, y1, halfWidth;
};

std::vector<Tick> PrintedTicks(const KnobCircle& k) {
  const double cell = k.radius / res::kKnobRadius;
  std::vector<Tick> ticks;
  for (int i = 0; i < res::kKnobTickCount; ++i) {
    const double a = (res::kKnobTickFirstDegrees + res::kKnobTickStepDegrees * i) * std::numbers::pi / 180.0;
    const bool isLong = res::KnobTickIsLong(i);
    const double inner = res::kKnobTickInner * cell;
    const double outer = (isLong ? res::kKnobLongTickOuter : res::kKnobShortTickOuter) * cell;
    const double width = isLong ? res::kKnobLongTickWidth : res::kKnobShortTickWidth;
    ticks.push_back({k.cx + static_cast<float>(inner * std::sin(a)),
                     k.cy - static_cast<float>(inner * std::cos(a)),
                     k.cx + static_cast<float>(outer * std::sin(a)),
                     k.cy - static_cast<float>(outer * std::cos(a)), static_cast<float>(width / 2.0 * cell)});
  }
  return ticks;
}

float PointToBox(float x, float y, const iplug::IRECT& b) {
  return std::hypot(std::max({b.L - x, 0.f, x - b.R}), std::max({b.T - y, 0.f, y - b.B}));
}

float PointToSegment(float x, float y, const Tick& t) {
  const float vx = t.x1 - t.x0;
  const float vy = t.y1 - t.y0;
  const float f = std::clamp(((x - t.x0) * vx + (y - t.y0) * vy) / (vx * vx + vy * vy), 0.f, 1.f);
  return std::hypot(x - (t.x0 + f * vx), y - (t.y0 + f * vy));
}

// The gap between a box and a tick's stroke (0 when they meet): a segment and a box apart are nearest at
// an end of the segment or a corner of the box.
float BoxToTick(const iplug::IRECT& b, const Tick& t) {
  for (int i = 0; i <= 100; ++i) {
    const float f = static_cast<float>(i) / 100.f;
    if (b.Contains(t.x0 + f * (t.x1 - t.x0), t.y0 + f * (t.y1 - t.y0))) {
      return 0.f;
    }
  }
  float d = std::min(PointToBox(t.x0, t.y0, b), PointToBox(t.x1, t.y1, b));
  for (const auto& [x, y] : {std::pair{b.L, b.T}, {b.R, b.T}, {b.L, b.B}, {b.R, b.B}}) {
    d = std::min(d, PointToSegment(x, y, t));
  }
  return std::max(d - t.halfWidth, 0.f);
}

// The scale marks a knob paints: each mark's text box (its measured width, a capital's height of 0.7 em
// about its middle), and the caption's box (its measured width, from a capital's top to a descender's
// foot), painted with the editor's fonts.
struct PaintedMarks {
  std::vector<std::pair<std::string, iplug::IRECT>> marks;
  iplug::IRECT caption;
};

PaintedMarks PaintMarks(iplug::IGraphics& g, ModularKnob& knob) {
  iplug::RecordingDrawContext recorder(&g.Fonts());
  g.SetDrawContext(&recorder);
  knob.Paint(g);
  g.SetDrawContext(nullptr);
  PaintedMarks out;
  bool captionSeen = false;
  for (const iplug::DrawCall& text : recorder.CallsNamed("DrawText")) {
    iplug::IRECT box{text.args[0], text.args[1], text.args[2], text.args[3]};
    const float middle = box.MH();
    g.MeasureText(text.style, text.text.c_str(), box);
    const float size = text.style.size;
    if (size != 13.f) {
      if (!captionSeen) {
        out.caption = {box.L, middle - 0.35f * size, box.R, middle + 0.6f * size};
        captionSeen = true;
      }
      continue;
    }
    out.marks.emplace_back(text.text,
                           iplug::IRECT{box.L, middle - 0.35f * size, box.R, middle + 0.35f * size});
  }
  return out;
}

std::vector<ModularKnob*> KnobsOf(iplug::IGraphics& g, int param) {
  std::vector<ModularKnob*> knobs;
  for (int i = 0; i < g.NControls(); ++i) {
    if (auto* k = dynamic_cast<ModularKnob*>(g.GetControl(i)); k && k->GetParamIdx() == param) {
      knobs.push_back(k);
    }
  }
  return knobs;
}

// No scale mark touches the printed ticks around its knob (GATE's "BOTH" read "BQTH" where the top tick
// crossed its "O") or the knob itself, for every flavor's TYPE names and the MOVE signs.
TEST_F(OpenEditor, ScaleMarksStayClearOfTheKnobTicks) {
  Open();
  for (int flavor = 0; flavor < 11; ++flavor) {
    SetPlain(fe::kParamFlavor, flavor);
    for (const int param : {fe::kParamType, fe::kParamMove, fe::kParamTwinTypeA, fe::kParamTwinTypeB}) {
      for (ModularKnob* knob : KnobsOf(G(), param)) {
        const KnobCircle k = KnobGeometry(knob->GetTargetRECT(), param, knob->IsBig());
        for (const auto& [text, box] : PaintMarks(G(), *knob).marks) {
          const std::string label =
              "flavor " + std::to_string(flavor) + " param " + std::to_string(param) + " mark " + text;
          EXPECT_GE(PointToBox(k.cx, k.cy, box), k.radius) << label << ": over the knob";
          for (const Tick& t : PrintedTicks(k)) {
            EXPECT_GT(BoxToTick(box, t), 0.5f) << label;
          }
        }
      }
    }
  }
}

// Every scale mark is drawn whole: each text, its halo included, lies inside the rectangle the knob paints
// in (beyond it the frame cut WAH's PEDAL to "EDAL", COMB's PHASE to "PHAS"), and clear of the knob's
// caption, for every flavor in both layouts.
TEST_F(OpenEditor, EveryScaleMarkIsWholeAndClearOfTheCaption) {
  for (const bool expanded : {false, true}) {
    plugin.expandedLayout = expanded;
    Open();
    for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
      SetPlain(fe::kParamFlavor, flavor);
      for (const int param : {fe::kParamType, fe::kParamMove, fe::kParamTwinTypeA, fe::kParamTwinTypeB}) {
        for (ModularKnob* knob : KnobsOf(G(), param)) {
          const PaintedMarks painted = PaintMarks(G(), *knob);
          EXPECT_FALSE(painted.marks.empty()) << "flavor " << flavor << " param " << param;
          for (const auto& [text, box] : painted.marks) {
            const std::string label = std::string(expanded ? "expanded" : "compact") + ", flavor " +
                                      std::to_string(flavor) + ", param " + std::to_string(param) + ", " +
                                      text;
            EXPECT_TRUE(knob->GetRECT().Contains(box.GetPadded(0.5f))) << label;
            EXPECT_FALSE(box.Intersects(painted.caption)) << label;
          }
        }
      }
    }
    plugin.DetachEditor();
    graphics.reset();
  }
}

} // namespace
