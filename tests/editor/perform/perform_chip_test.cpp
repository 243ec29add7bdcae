/*
 * Tests the perform chip, a labelled button that runs its callback on release. The tests cover
 * which press and release sequences fire it, how it tracks touches, how the layout chips defer
 * their switch to the next idle tick without any host gesture, and how it paints in each on and
 * enabled combination. FindChip looks chips up by label among the editor's controls. Click presses
 * and releases the centre of a rect with the left button.
 */
#include "tests/editor/editor_fixture.h"

#include "editor/flavor_panel.h"
#include "editor/perform/perform_controls.h"
#include "framework/graphics/recording_draw_context.h"

#include <cstring>
#include <vector>

namespace {

using iplug::EMouseAction;

// Returns the first chip whose label matches by strcmp, or nullptr when none does.
PerfChip* FindChip(iplug::IGraphics& g, const char* label) {
  for (int i = 0; i < g.NControls(); ++i) {
    if (auto* chip = dynamic_cast<PerfChip*>(g.GetControl(i));
        chip && std::strcmp(chip->Label(), label) == 0) {
      return chip;
    }
  }
  return nullptr;
}

// Down then up at the same centre point, so the release lands over the chip that took the press.
void Click(iplug::IGraphics& g, const iplug::IRECT& r) {
  g.InjectMouse(EMouseAction::Down, r.MW(), r.MH(), {.L = true});
  g.InjectMouse(EMouseAction::Up, r.MW(), r.MH(), {.L = true});
}

class ChipPress : public OpenEditor {
protected:
  // A chip of our own in a free corner of the window, counting its callbacks.
  PerfChip& AttachCountingChip() {
    // The callback only counts, so fired tells how many releases the chip accepted.
    auto* chip = new PerfChip({700, 600, 760, 626}, "TEST", [this](PerfChip&) { ++fired; });
    G().AttachControl(chip);
    return *chip;
  }
  int fired = 0;
};

TEST_F(ChipPress, FiresOnlyOnAReleaseOverTheEnabledChipOfTheTrackedPress) {
  struct Case {
    const char* name;
    bool enabled;
    bool rightButton;
    float releaseDx; // release point relative to the chip's centre
    bool cancelTouch;
    int expectedFires;
  };
  // Only the plain left click should fire. The chip is 60 px wide (700 to 760), so a release 60 px
  // right of centre lands at 790, off the chip.
  const Case cases[] = {
      {"click", true, false, 0.f, false, 1},          {"dragged off the chip", true, false, 60.f, false, 0},
      {"disabled", false, false, 0.f, false, 0},      {"right button", true, true, 0.f, false, 0},
      {"touch cancelled", true, false, 0.f, true, 0},
  };
  Open();
  PerfChip& chip = AttachCountingChip();
  const iplug::IRECT r = chip.GetTargetRECT();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One chip serves every case, so the count and the enabled state are reset each time.
    fired = 0;
    chip.SetEnabled(c.enabled);
    const iplug::IMouseMod mod{.L = !c.rightButton, .R = c.rightButton};
    // The handlers are called on the chip directly rather than through InjectMouse, so the chip's
    // own checks decide each outcome.
    chip.HandleMouseDown(r.MW(), r.MH(), mod);
    if (c.cancelTouch) {
      chip.HandleTouchCancel(r.MW(), r.MH(), mod);
    }
    chip.HandleMouseUp(r.MW() + c.releaseDx, r.MH(), mod);
    EXPECT_EQ(fired, c.expectedFires);
  }
}

TEST_F(ChipPress, IgnoresASecondTouchAndTheReleaseOfAnUnknownOne) {
  Open();
  PerfChip& chip = AttachCountingChip();
  const iplug::IRECT r = chip.GetTargetRECT();
  // Touch 7 starts the tracked press. Touch 8 arrives while 7 is held and is ignored, so its
  // release fires nothing; only 7's release fires, once.
  chip.HandleMouseDown(r.MW(), r.MH(), {.L = true, .touchId = 7});
  chip.HandleMouseDown(r.MW(), r.MH(), {.L = true, .touchId = 8});
  chip.HandleMouseUp(r.MW(), r.MH(), {.L = true, .touchId = 8});
  EXPECT_EQ(fired, 0);
  chip.HandleMouseUp(r.MW(), r.MH(), {.L = true, .touchId = 7});
  EXPECT_EQ(fired, 1);
}

TEST_F(OpenEditor, LayoutChipsSwitchTheLayoutAtTheNextIdleTickWithoutHostGestures) {
  struct Step {
    const char* opener; // the chip that shows the layout chip first, if any
    const char* chip;
    int widthAfterTick;
    const char* chipAfterTick;
  };
  const Step steps[] = {{nullptr, "COMPACT", 460, "EXPAND"},
                        // The compact layout shows EXPAND with the perform overlay.
                        {"PERFORM", "EXPAND", 869, "COMPACT"}};
  Open();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.chip);
    // Snapshot of the gesture counters, so the step can show that clicking a layout chip begins,
    // sends and ends no host gesture.
    const iplug::GestureLog gesturesBefore = plugin.gestureLog;
    if (s.opener != nullptr) {
      // The steps run in order: the first leaves the editor compact, which the second step's
      // opener needs.
      Click(G(), FindChip(G(), s.opener)->GetTargetRECT());
    }
    PerfChip* chip = FindChip(G(), s.chip);
    ASSERT_NE(chip, nullptr);
    const int widthBefore = G().Width();
    const int controlsBefore = G().NControls();
    // The click alone leaves the width, the control count and the chip object unchanged, so the
    // chip is not replaced while it handles its own release.
    Click(G(), chip->GetTargetRECT());
    EXPECT_EQ(G().Width(), widthBefore);
    EXPECT_EQ(G().NControls(), controlsBefore);
    EXPECT_EQ(FindChip(G(), s.chip), chip);
    // The switch lands here: the width becomes 460 when compact or 869 when expanded, and the
    // opposite chip appears.
    plugin.OnIdleTick();
    EXPECT_EQ(G().Width(), s.widthAfterTick);
    EXPECT_NE(FindChip(G(), s.chipAfterTick), nullptr);
    EXPECT_EQ(plugin.gestureLog.begins, gesturesBefore.begins);
    EXPECT_EQ(plugin.gestureLog.sends, gesturesBefore.sends);
    EXPECT_EQ(plugin.gestureLog.ends, gesturesBefore.ends);
  }
}

TEST_F(OpenEditor, ChipPaintsAPillWhenOnAnOutlineWhenOffAndFadesWhenDisabled) {
  struct Case {
    bool on;
    bool enabled;
    const char* pillOp;
    int pillAlpha;
    int labelAlpha;
  };
  const Case cases[] = {
      {true, true, "FillRoundRect", 255, 255},
      {true, false, "FillRoundRect", 102, 102},
      {false, true, "DrawRoundRect", 89, 255},
      {false, false, "DrawRoundRect", 35, 102},
  };
  // Flavor 4 selects the theme whose ink and background colours the pill and label are compared
  // against.
  SetPlain(fe::kParamFlavor, 4.0);
  Open();
  const FlavorTheme& row = ThemeForFlavor(4);
  PerfChip* chip = FindChip(G(), "COMPACT");
  ASSERT_NE(chip, nullptr);
  const iplug::IRECT r = chip->GetRECT();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "on " << c.on << " enabled " << c.enabled);
    chip->SetOn(c.on);
    chip->SetEnabled(c.enabled);
    iplug::RecordingDrawContext recorder;
    G().SetDrawContext(&recorder);
    chip->Paint(G());
    G().SetDrawContext(nullptr);
    // Exactly two calls: the pill first, then the label.
    ASSERT_EQ(recorder.Calls().size(), 2u);
    const iplug::DrawCall& pill = recorder.Calls()[0];
    EXPECT_EQ(pill.op, c.pillOp);
    EXPECT_EQ(pill.color.A, c.pillAlpha);
    EXPECT_EQ(pill.color.R, row.ink.R);
    // Only the outline is drawn 0.75 px inside the rect; the filled pill covers the whole rect.
    const float inset = c.on ? 0.f : 0.75f;
    EXPECT_FLOAT_EQ(pill.args[0], r.L + inset);
    EXPECT_FLOAT_EQ(pill.args[3], r.B - inset);
    const iplug::DrawCall& label = recorder.Calls()[1];
    EXPECT_EQ(label.text, "COMPACT");
    // Disabling fades to 102 of 255 (40%). When the chip is off, the outline drops to 89, or 35
    // when it is also disabled (89 * 0.4 = 35.6), while the label keeps full alpha.
    EXPECT_EQ(label.style.FGColor.A, c.labelAlpha);
    // When the chip is on, the label takes the background colour over the filled pill; when it is
    // off, the label uses the ink.
    EXPECT_EQ(label.style.FGColor.R, c.on ? row.background.R : row.ink.R);
    EXPECT_EQ(label.style.font, "Jost-Regular");
    EXPECT_FLOAT_EQ(label.style.size, 12.f);
  }
}

} // namespace
