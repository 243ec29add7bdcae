// The editor repaints only what changed and presents only that. After a run of changes, each shown by
// such a partial frame, the window must show exactly what a repaint of everything paints.
#include "editor_fixture.h"

#include "editor/editor_ids.h"
#include "editor/flavor_view.h"
#include "editor/perform/perform_xy_pad.h"
#include "framework/graphics/cairo_draw_context.h"
#include "framework/graphics/editor_window.h"
#include "framework/platform/headless.h"
#include "tests/graphics/pixel_probe.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How many pixels differ, so that a failure says how far off it is.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) {
    return -1;
  }
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    n += a[i] != b[i] ? 1 : 0;
  }
  return n;
}

// What a freshly opened editor on `from`'s settings and face shows, painted whole.
std::vector<std::uint32_t> WhatAFreshEditorShows(const Tarragon& from) {
  Tarragon other{iplug::InstanceInfo{}};
  for (int id = 0; id < fe::kParamCount; ++id) {
    other.GetParam(id)->Set(from.GetParam(id)->Value());
  }
  other.backFaceShown = from.backFaceShown;
  const std::unique_ptr<iplug::IGraphics> g(other.MakeEditorGraphics());
  EXPECT_TRUE(other.LayoutEditor(*g));
  other.AttachEditor(*g, *g);
  const TempFolder folder;
  EXPECT_TRUE(g->RenderPng(folder.Path("fresh.png").c_str()));
  std::vector<std::uint32_t> pixels = gfxtest::CanvasPixels(*g);
  other.DetachEditor();
  return pixels;
}

class PartialRepaint : public OpenEditor {
protected:
  void OpenInWindow() {
    Open();
    window = iplug::igraphics::EditorWindow::Open(G(), system, {});
    ASSERT_NE(window, nullptr);
    window->Show();
    system.Loop().RunPending();
    window->Frame();
  }
  void TearDown() override {
    window.reset();
    OpenEditor::TearDown();
  }
  platform::HeadlessWindow& Shown() { return *system.Windows().front(); }
  void Drag(float x, float y0, std::initializer_list<float> steps) {
    iplug::IMouseMod mod;
    mod.L = true;
    G().InjectMouse(iplug::EMouseAction::Down, x, y0, mod);
    window->Frame();
    float y = y0;
    for (const float dy : steps) {
      y += dy;
      G().InjectMouse(iplug::EMouseAction::Drag, x, y, mod);
      window->Frame();
    }
    G().InjectMouse(iplug::EMouseAction::Up, x, y, mod);
    window->Frame();
  }

  // The canvas and the window must hold what a repaint of everything paints (RenderPng paints every
  // control afresh, from nothing kept by earlier frames).
  void ExpectWhatAFullRepaintPaints() {
    const std::vector<std::uint32_t> painted = gfxtest::CanvasPixels(G());
    const std::vector<std::uint32_t> shown = Shown().LastFrame();
    const TempFolder folder;
    ASSERT_TRUE(G().RenderPng(folder.Path("full.png").c_str()));
    const std::vector<std::uint32_t> full = gfxtest::CanvasPixels(G());
    EXPECT_EQ(Differing(painted, full), 0) << "pixels the partial repaints left different";
    EXPECT_EQ(Differing(shown, full), 0) << "pixels the partial presents left different";
  }

  platform::HeadlessSystem system;
  std::unique_ptr<iplug::igraphics::EditorWindow> window;
};

TEST_F(PartialRepaint, TheWindowShowsWhatAFullRepaintPaintsAfterChangesShownOneByOne) {
  OpenInWindow();
  const int fullFrames = Shown().PresentCount();
  Drag(124, 200, {-1, -3, -7, 2, -20, 5});                             // CUTOFF
  Drag(84, 360, {4, 9, -1});                                           // PEAK, below CUTOFF's readout
  plugin.SetParameterFromHostController(fe::kParamFlavor, 1.0 / 10.0); // ACID
  window->Frame();
  Drag(368, 360, {-6, -6});        // DRIVE
  system.Loop().AdvanceBy(2000ms); // the readouts time out, each frame on the window's timer
  G().GetControlWithTag(kTagFlipSwitch)->SetValue(1.0);
  OnFlipSwitch(G(), plugin);
  window->Frame();
  Drag(368, 360, {-10}); // OUTPUT on the back face
  system.Loop().AdvanceBy(2000ms);
  ASSERT_GT(Shown().PresentCount(), fullFrames + 10);

  ExpectWhatAFullRepaintPaints();
}

// The host switches the flavor while a knob is held, between a pointer move and its frame; the drag goes on
// over the new flavor's panel.
TEST_F(PartialRepaint, AFlavorChangeFromTheHostDuringADragShowsWhatAFullRepaintPaints) {
  OpenInWindow();
  iplug::IMouseMod mod;
  mod.L = true;
  G().InjectMouse(iplug::EMouseAction::Down, 124, 200, mod);
  window->Frame();
  float y = 200;
  for (const float dy : {-2.f, -4.f, -3.f, -5.f, 6.f}) {
    y += dy;
    G().InjectMouse(iplug::EMouseAction::Drag, 124, y, mod);
    if (dy == -5.f) {
      plugin.SetParameterFromHostController(fe::kParamFlavor, fe::kFlavorGate / 10.0);
    }
    window->Frame();
  }
  ExpectWhatAFullRepaintPaints();
  G().InjectMouse(iplug::EMouseAction::Up, 124, y, mod);
}

// A knob's move repaints the knob and, apart from it, where the XY pad's home ring (which shows the
// cutoff) was and goes, not the pad's face or the window around them.
TEST_F(PartialRepaint, AKnobsMoveRepaintsTheKnobAndWhatShowsItsValue) {
  OpenInWindow();
  iplug::IControl* cutoff = nullptr;
  iplug::IRECT pad;
  for (int i = 0; i < G().NControls(); ++i) {
    iplug::IControl* c = G().GetControl(i);
    if (c->GetParamIdx() == fe::kParamCutoff && !c->IsHidden()) {
      cutoff = c;
    }
    if (dynamic_cast<PerfXYPad*>(c) != nullptr && !c->IsHidden()) {
      pad = c->GetRECT();
    }
  }
  ASSERT_NE(cutoff, nullptr);
  ASSERT_FALSE(pad.Empty());
  iplug::IMouseMod mod;
  mod.L = true;
  G().InjectMouse(iplug::EMouseAction::Down, 124, 200, mod);
  window->Frame();
  // The first move may also change the preset bar's name.
  G().InjectMouse(iplug::EMouseAction::Drag, 124, 195, mod);
  window->Frame();
  G().InjectMouse(iplug::EMouseAction::Drag, 124, 150, mod);
  G().RunFrame();
  const iplug::IRECT knob = cutoff->GetRECT();
  float inPad = 0.f;
  bool knobRepainted = false;
  for (const platform::PixelRect& a : G().RepaintedAreas()) {
    const iplug::IRECT area{static_cast<float>(a.x), static_cast<float>(a.y),
                            static_cast<float>(a.x + a.width),
                            static_cast<float>(a.y + a.height)}; // screen scale 1
    if (area == knob) {
      knobRepainted = true;
      continue;
    }
    EXPECT_TRUE(pad.Contains(area)) << area.L << "," << area.T << " " << area.R << "," << area.B;
    inPad += area.W() * area.H();
  }
  EXPECT_TRUE(knobRepainted);
  EXPECT_GT(inPad, 0.f) << "the ring moved";
  EXPECT_LT(inPad, 0.05f * pad.W() * pad.H());
  G().InjectMouse(iplug::EMouseAction::Up, 124, 150, mod);
}

// A host sends its parameters' values again and again (automation played back with the transport
// stopped): a value the editor already shows paints nothing and wakes nothing, also one that chooses what
// the view shows (the flavor, the modulation source, a dual mode); a moved one repaints the knob and, in
// the XY pad, only where the home ring was and where it goes.
TEST_F(PartialRepaint, AHostsValueRepaintsOnlyWhatItChanges) {
  OpenInWindow();
  iplug::IRECT pad;
  for (int i = 0; i < G().NControls(); ++i) {
    if (dynamic_cast<PerfXYPad*>(G().GetControl(i)) != nullptr && !G().GetControl(i)->IsHidden()) {
      pad = G().GetControl(i)->GetRECT();
    }
  }
  ASSERT_FALSE(pad.Empty());
  // The ring's strokes with their anti-aliased edge span under 20 px; two such squares, rounded out.
  constexpr float kTwoRings = 2.f * 22.f * 22.f;
  struct Case {
    const char* what;
    int param;
    double normalized; // < 0: the value it has
  };
  const Case cases[] = {
      {"CUTOFF unchanged", fe::kParamCutoff, -1.0},
      {"PEAK unchanged", fe::kParamPeak, -1.0},
      {"FLAVOR unchanged", fe::kParamFlavor, -1.0},
      {"SOURCE unchanged", fe::kParamSource, -1.0},
      {"TWIN DUAL unchanged", fe::kParamTwinDual, -1.0},
      {"SCREAM DUAL unchanged", fe::kParamScreamDual, -1.0},
      {"CUTOFF moved", fe::kParamCutoff, 0.3},
      {"PEAK moved", fe::kParamPeak, 0.9},
      {"CUTOFF again at its new value", fe::kParamCutoff, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system.Loop().AdvanceBy(3000ms); // readouts gone, nothing due
    ASSERT_FALSE(window->FramesRunning());
    const double before = plugin.GetParam(c.param)->GetNormalized();
    const double value = c.normalized < 0.0 ? before : c.normalized;
    for (int push = 0; push < 3; ++push) {
      plugin.SetParameterFromHostController(c.param, value);
    }
    const bool moves = value != before;
    EXPECT_EQ(window->FramesRunning(), moves) << "a frame asked for";
    G().RunFrame();
    if (!moves) {
      EXPECT_TRUE(G().RepaintedAreas().empty()) << G().RepaintedAreas().size() << " areas repainted";
      continue;
    }
    float inPad = 0.f;
    int padAreas = 0;
    for (const platform::PixelRect& a : G().RepaintedAreas()) {
      const iplug::IRECT area{static_cast<float>(a.x), static_cast<float>(a.y),
                              static_cast<float>(a.x + a.width), static_cast<float>(a.y + a.height)};
      if (pad.Contains(area)) {
        inPad += area.W() * area.H();
        ++padAreas;
      }
    }
    EXPECT_GE(padAreas, 1) << "the ring moved";
    EXPECT_LE(padAreas, 2);
    EXPECT_LE(inPad, kTwoRings);
  }
}

// What chooses the view (the flavor, a dual mode, the modulation source) may change from the host's
// controller side, from its processor side (the value is then already the plug-in's when the controller's
// copy arrives), from the editor or with a state the host loads: the next frame shows what an editor opened
// on the new settings shows.
TEST_F(PartialRepaint, AChangeOfWhatChoosesTheViewShowsInTheNextFrameWhereverItComesFrom) {
  OpenInWindow();
  const auto stateWith = [](int flavor) {
    Tarragon source{iplug::InstanceInfo{}};
    source.GetParam(fe::kParamFlavor)->Set(flavor);
    iplug::IByteChunk chunk;
    EXPECT_TRUE(source.WriteHostState(chunk));
    return chunk;
  };
  const iplug::IByteChunk chaos = stateWith(fe::kFlavorChaos);
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"FLAVOR from the host",
       [&] { plugin.SetParameterFromHostController(fe::kParamFlavor, fe::kFlavorScream / 10.0); }},
      {"SCREAM DUAL from the host",
       [&] { plugin.SetParameterFromHostController(fe::kParamScreamDual, 1.0); }},
      {"FLAVOR from the processor side, then the same value from the controller side",
       [&] {
         plugin.SetParameterFromHostProcessor(fe::kParamFlavor, fe::kFlavorTwin / 10.0, 0);
         plugin.SetParameterFromHostController(fe::kParamFlavor, fe::kFlavorTwin / 10.0);
       }},
      {"TWIN DUAL from the processor side, then the controller side",
       [&] {
         plugin.SetParameterFromHostProcessor(fe::kParamTwinDual, 1.0, 0);
         plugin.SetParameterFromHostController(fe::kParamTwinDual, 1.0);
       }},
      {"FLAVOR chosen in the editor",
       [&] { plugin.SendValueFromEditor(fe::kParamFlavor, fe::kFlavorGate / 10.0); }},
      {"the back face, then SOURCE PLAY from the host",
       [&] {
         G().GetControlWithTag(kTagFlipSwitch)->SetValue(1.0);
         OnFlipSwitch(G(), plugin);
         plugin.SetParameterFromHostController(fe::kParamSource, 1.0);
       }},
      {"a state load that changes the flavor", [&] { ASSERT_TRUE(plugin.ReadHostState(chaos)); }},
      {"the same state loaded again", [&] { ASSERT_TRUE(plugin.ReadHostState(chaos)); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    window->Frame();
    EXPECT_EQ(Differing(Shown().LastFrame(), WhatAFreshEditorShows(plugin)), 0)
        << "pixels that differ from a freshly opened editor's";
  }
}

} // namespace
