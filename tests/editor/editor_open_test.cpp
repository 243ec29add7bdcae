/*
 * Drives an opened editor through its two window widths, injected mouse input and rendering. Mouse
 * effects are read from the plug-in's gesture log as differences from a copy taken before the
 * input, so sends made while opening do not count. The last test writes PNG frames of every
 * flavor, of the twin dual front and back, and of a compact editor, into a build folder.
 */
#include "editor_fixture.h"

#include "editor/editor_ids.h"
#include "editor/flavor_theme.h"
#include "editor/flavor_view.h"

#include <filesystem>
#include <string>

namespace {

// A modifier with only the left button set, used for every injected event.
iplug::IMouseMod LeftButton() {
  iplug::IMouseMod mod;
  mod.L = true;
  return mod;
}

// The fixture's plug-in opens expanded unless expandedLayout is cleared first.
TEST_F(OpenEditor, EveryInstanceOpensExpandedAndCompactAfterTheSwitch) {
  Open();
  EXPECT_EQ(G().Width(), 869);
  EXPECT_EQ(G().Height(), 652);
  EXPECT_EQ(plugin.GetUI(), graphics.get());
  plugin.DetachEditor();

  plugin.expandedLayout = false;
  Open();
  EXPECT_EQ(G().Width(), 460);
  EXPECT_EQ(G().Height(), 652);
}

// Down at x 124, then three drags of 10 px upward each (y 190, 180, 170), then up: one begin,
// three sends and one end.
TEST_F(OpenEditor, AKnobDragIsOneGestureWithASendPerStep) {
  Open();
  const iplug::GestureLog before = plugin.gestureLog;
  const iplug::IMouseMod mod = LeftButton();
  // The CUTOFF knob stands at (14, 87, 234, 302).
  G().InjectMouse(iplug::EMouseAction::Down, 124, 200, mod);
  for (int step = 1; step <= 3; ++step) {
    G().InjectMouse(iplug::EMouseAction::Drag, 124, 200.f - 10.f * static_cast<float>(step), mod);
  }
  G().InjectMouse(iplug::EMouseAction::Up, 124, 170, mod);

  const iplug::GestureLog& log = plugin.gestureLog;
  EXPECT_EQ(log.begins - before.begins, 1);
  EXPECT_EQ(log.sends - before.sends, 3);
  EXPECT_EQ(log.ends - before.ends, 1);
  EXPECT_EQ(log.lastBeginParam, fe::kParamCutoff);
  EXPECT_EQ(log.lastSentParam, fe::kParamCutoff);
  EXPECT_DOUBLE_EQ(log.lastSentValue, plugin.GetParam(fe::kParamCutoff)->GetNormalized());
  // Dragging upward raises the sent value.
  EXPECT_GT(log.lastSentValue, before.lastSentValue);
}

TEST_F(OpenEditor, AClickOnASourceButtonSendsItsValueAndUpdatesTheView) {
  Open();
  // Turns to the back face first, where the keytrack group is checked below.
  iplug::IControl* flip = G().GetControlWithTag(kTagFlipSwitch);
  flip->SetValue(1.0);
  OnFlipSwitch(G(), plugin);
  const iplug::GestureLog before = plugin.gestureLog;
  // PLAY is the third of the SOURCE buttons (24, 577, 211, 628).
  G().InjectMouse(iplug::EMouseAction::Down, 190, 615, LeftButton());
  G().InjectMouse(iplug::EMouseAction::Up, 190, 615, LeftButton());
  EXPECT_EQ(plugin.gestureLog.begins - before.begins, 1);
  EXPECT_EQ(plugin.gestureLog.sends - before.sends, 1);
  EXPECT_EQ(plugin.gestureLog.ends - before.ends, 1);
  EXPECT_EQ(plugin.gestureLog.lastSentParam, fe::kParamSource);
  // PLAY sets SOURCE to the plain value 2.
  EXPECT_EQ(plugin.GetParam(fe::kParamSource)->Value(), 2.0);
  bool keytrackShown = false;
  // Each control overwrites the flag, so the last one visited decides.
  G().ForControlInGroup("keytrack", [&](iplug::IControl& c) { keytrackShown = !c.IsHidden(); });
  EXPECT_TRUE(keytrackShown);
}

// Writes a frame of every flavor into the build folder, to be looked at; nothing compares pixels.
TEST_F(OpenEditor, RendersAFrameOfEveryFlavor) {
  const std::filesystem::path folder = TARRAGON_EDITOR_FRAME_DIR;
  std::filesystem::create_directories(folder);
  // Indexed by the flavor value f, from 0 up to kFlavorCount - 1.
  const char* const names[] = {"cream", "acid", "sand", "scream", "liquid", "chaos",
                               "gate",  "twin", "comb", "wah",    "chip"};
  Open();
  for (int f = 0; f < fe::kFlavorCount; ++f) {
    SetPlain(fe::kParamFlavor, f);
    UpdateEditorForFlavor(G(), plugin);
    const std::filesystem::path file = folder / (std::string(names[f]) + ".png");
    ASSERT_TRUE(G().RenderPng(file.c_str())) << file;
    // A frame file of 10000 bytes or less fails the test.
    EXPECT_GT(std::filesystem::file_size(file), 10000u) << file;
  }
  // Flavor 7 with TWIN DUAL on gives the second illustration.
  SetPlain(fe::kParamTwinDual, 1.0);
  SetPlain(fe::kParamFlavor, 7);
  UpdateEditorForFlavor(G(), plugin);
  ASSERT_TRUE(G().RenderPng((folder / "twin-dual.png").c_str()));
  G().GetControlWithTag(kTagFlipSwitch)->SetValue(1.0);
  OnFlipSwitch(G(), plugin);
  ASSERT_TRUE(G().RenderPng((folder / "twin-dual-back.png").c_str()));
  plugin.DetachEditor();

  // Reopens compact on the front face of flavor 4.
  plugin.expandedLayout = false;
  plugin.backFaceShown = false;
  SetPlain(fe::kParamFlavor, 4);
  Open();
  ASSERT_TRUE(G().RenderPng((folder / "liquid-compact.png").c_str()));
}

} // namespace
