/*
 * Checks the editor that the plug-in builds, as it stands after Open and after later rebuilds with
 * BuildEditorLayout. The parameterised tests run once with the expanded window (869 px wide) and
 * once with the compact one (460 px). The first walks kPanelRows against the controls that follow
 * the flavor panel and the illustration, comparing class, parameter, group, tag, target and drawn
 * rectangles. The second collects the "perform" group, the chips and the preset bar. The plain
 * fixture tests resize the window to odd sizes to check the centring offset, and check that a
 * rebuild keeps the back face and replaces the reset callback.
 */
#include "editor_fixture.h"

#include "editor/editor_ids.h"
#include "editor/editor_layout.h"
#include "editor/flavor_panel.h"
#include "editor/lit_buttons.h"
#include "editor/modular_knob.h"
#include "editor/perform/perform_controls.h"
#include "editor/personality_illustration.h"
#include "editor/personality_selector.h"
#include "editor/preset_bar.h"
#include "framework/graphics/stock_controls.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using iplug::IRECT;

// Each kind names the control class that a row expects; IsKind turns it into a dynamic_cast.
enum class Kind { Selector, Knob, Buttons, Text, Slider };

// One expected panel control; row i is compared with control i + 2, after the panel and the
// illustration.
struct Row {
  Kind kind;
  int param; // -1: none
  // An empty string means the control belongs to no group.
  const char* group;
  // -1 when the control carries no tag; any other value is compared as it stands.
  int tag;
  IRECT final; // for a knob its target rectangle; the drawing rectangle reaches 26 px higher
};

// The panel rows in creation order, where they stand in a 460 or 869 wide window.
const std::vector<Row> kPanelRows = {
    {Kind::Selector, 0, "front", -1, {294, 108, 426, 146}},
    {Kind::Knob, 1, "simple", -1, {14, 87, 234, 302}},
    {Kind::Knob, 2, "simple", -1, {18, 292, 150, 434}},
    {Kind::Knob, 3, "simple", -1, {160, 270, 292, 434}},
    {Kind::Knob, 4, "simple", -1, {302, 292, 434, 434}},
    {Kind::Knob, 6, "simple", -1, {18, 408, 150, 572}},
    {Kind::Knob, 7, "simple", -1, {160, 430, 292, 572}},
    {Kind::Knob, 8, "simple", -1, {302, 430, 434, 572}},
    {Kind::Knob, 14, "twin", -1, {27, 173, 215, 305}},
    {Kind::Knob, 15, "twin", -1, {243, 173, 431, 305}},
    {Kind::Knob, 16, "twin", -1, {27, 305, 215, 437}},
    {Kind::Knob, 17, "twin", -1, {243, 305, 431, 437}},
    {Kind::Knob, 18, "twin", -1, {27, 437, 215, 569}},
    {Kind::Knob, 19, "twin", -1, {243, 437, 431, 569}},
    {Kind::Buttons, 21, "twin", -1, {26, 120, 130, 156}},
    {Kind::Knob, 24, "scream", -1, {27, 173, 215, 305}},
    {Kind::Knob, 23, "scream", -1, {243, 173, 431, 305}},
    {Kind::Knob, 26, "scream", -1, {27, 305, 215, 437}},
    {Kind::Knob, 25, "scream", -1, {243, 305, 431, 437}},
    {Kind::Knob, 4, "scream", -1, {27, 437, 215, 569}},
    {Kind::Knob, 8, "scream", -1, {243, 437, 431, 569}},
    {Kind::Buttons, 13, "twinMode", -1, {228, 577, 327, 628}},
    {Kind::Buttons, 22, "screamMode", -1, {228, 577, 327, 628}},
    {Kind::Buttons, 9, "gateFront", -1, {228, 577, 327, 628}},
    {Kind::Knob, 27, "gateFront", -1, {302, 175, 424, 301}},
    {Kind::Text, -1, "back", -1, {30, 92, 265, 128}},
    {Kind::Knob, 6, "dualBack", -1, {18, 130, 150, 294}},
    {Kind::Knob, 7, "dualBack", -1, {160, 152, 292, 294}},
    {Kind::Knob, 4, "twinBack", -1, {302, 152, 434, 294}},
    {Kind::Knob, 8, "twinBack", -1, {18, 294, 150, 436}},
    {Kind::Knob, 20, "twinBack", -1, {160, 294, 292, 436}},
    // OUTPUT: the flavor view moves it beside the other back-face knobs; CREAM puts it here.
    {Kind::Knob, 29, "back", 902, {160, 152, 292, 294}},
    {Kind::Knob, 31, "gateBack", -1, {18, 152, 150, 294}},
    {Kind::Knob, 28, "gateBack", -1, {160, 152, 292, 294}},
    {Kind::Knob, 32, "chaosBack", -1, {18, 152, 150, 294}},
    {Kind::Knob, 30, "twinBack", -1, {18, 432, 224, 569}},
    {Kind::Knob, 11, "keytrack", -1, {244, 432, 432, 569}},
    {Kind::Slider, 12, "sense", -1, {246, 447, 432, 500}},
    {Kind::Buttons, 10, "quality", -1, {228, 577, 337, 628}},
    {Kind::Text, -1, "chaosQuality", -1, {228, 577, 337, 597}},
    {Kind::Text, -1, "chaosQuality", -1, {228, 598, 337, 628}},
    {Kind::Buttons, 5, "", 904, {24, 577, 211, 628}},
    {Kind::Buttons, -1, "", 900, {350, 598, 432, 628}},
};

// A dynamic_cast also accepts subclasses, so a control of a derived class still matches its kind.
bool IsKind(iplug::IControl& c, Kind kind) {
  switch (kind) {
  case Kind::Selector:
    return dynamic_cast<PersonalitySelector*>(&c) != nullptr;
  case Kind::Knob:
    return dynamic_cast<ModularKnob*>(&c) != nullptr;
  case Kind::Buttons:
    return dynamic_cast<LitButtons*>(&c) != nullptr;
  case Kind::Text:
    return dynamic_cast<iplug::ITextControl*>(&c) != nullptr;
  case Kind::Slider:
    return dynamic_cast<iplug::IVSliderControl*>(&c) != nullptr;
  }
  // Reached only for a value outside the enumerators, since every listed case returns.
  return false;
}

// A stream, not a chain of string additions: g++ 12 at -O3 sees a false overlap in the inlined copies of
// such a chain (-Wrestrict).
std::string Describe(const IRECT& r) {
  // std::fixed prints each coordinate with six decimals, e.g. "(14.000000, 87.000000, 234.000000,
  // 302.000000)", so a fractional drift shows in the failure message.
  std::ostringstream text;
  text << std::fixed << "(" << r.L << ", " << r.T << ", " << r.R << ", " << r.B << ")";
  return text.str();
}

// The bool parameter is the layout: true is the 869 px expanded window, false the 460 px compact
// one.
class EditorLayout : public OpenEditor, public ::testing::WithParamInterface<bool> {};

TEST_P(EditorLayout, EveryPanelControlStandsAtItsPlaceWithItsTagAndGroup) {
  // Set before Open, because the layout is read when the editor is built.
  plugin.expandedLayout = GetParam();
  Open();
  ASSERT_EQ(G().Width(), GetParam() ? 869 : 460);
  ASSERT_EQ(G().Height(), 652);

  // Control 0 is the flavor panel and fills the whole window; control 1 is the illustration;
  // neither takes mouse input.
  ASSERT_NE(dynamic_cast<FlavorPanel*>(G().GetControl(0)), nullptr);
  EXPECT_EQ(G().GetControl(0)->GetRECT(), (IRECT{0, 0, static_cast<float>(G().Width()), 652}));
  EXPECT_EQ(G().GetControl(0)->GetGroup(), "");
  ASSERT_NE(dynamic_cast<PersonalityIllustration*>(G().GetControl(1)), nullptr);
  EXPECT_EQ(G().GetControl(1)->GetGroup(), "front");
  EXPECT_TRUE(G().GetControl(0)->GetIgnoreMouse());
  EXPECT_TRUE(G().GetControl(1)->GetIgnoreMouse());

  // At least the panel, the illustration and one control per row, so index i + 2 stays in range;
  // more controls may follow.
  ASSERT_GE(G().NControls(), 2 + static_cast<int>(kPanelRows.size()));
  for (std::size_t i = 0; i < kPanelRows.size(); ++i) {
    const Row& row = kPanelRows[i];
    iplug::IControl& c = *G().GetControl(static_cast<int>(i) + 2);
    // The trace shows the control's 1-based position: row 0 is the third control.
    SCOPED_TRACE("row " + std::to_string(i + 3));
    EXPECT_TRUE(IsKind(c, row.kind));
    EXPECT_EQ(c.GetParamIdx(), row.param);
    EXPECT_EQ(c.GetGroup(), row.group);
    EXPECT_EQ(c.GetTag(), row.tag);
    // A button row's caption stands above its target; a knob's readout room above its target.
    const auto* buttons = dynamic_cast<LitButtons*>(&c);
    // A null caption and an empty caption both count as uncaptioned.
    const bool captioned =
        buttons != nullptr && buttons->Caption() != nullptr && buttons->Caption()[0] != '\0';
    // Example: the "twinMode" row at {228, 577, 327, 628} has a caption, so its target is {228,
    // 598, 327, 628}, 21 px below its drawn top.
    const IRECT expectedTarget =
        captioned ? IRECT{row.final.L, row.final.T + 21, row.final.R, row.final.B} : row.final;
    EXPECT_EQ(c.GetTargetRECT(), expectedTarget) << Describe(c.GetTargetRECT());
    // Example: the CUTOFF knob with target {14, 87, 234, 302} is drawn in {14, 61, 234, 302}.
    const IRECT expectedDrawn =
        row.kind == Kind::Knob ? IRECT{row.final.L, row.final.T - 26, row.final.R, row.final.B} : row.final;
    EXPECT_EQ(c.GetRECT(), expectedDrawn) << Describe(c.GetRECT());
  }
  // Control 2 is the personality selector, the first row.
  const auto* selector = G().GetControl(2);
  EXPECT_FALSE(selector->GetPromptDisabled());
  EXPECT_EQ(selector->GetTooltip(), "Choose filter personality");
  // The first knob row (parameter 1) is the big knob; the next (parameter 2) is a small one.
  EXPECT_TRUE(dynamic_cast<ModularKnob&>(*G().GetControl(3)).IsBig());
  EXPECT_FALSE(dynamic_cast<ModularKnob&>(*G().GetControl(4)).IsBig());
}

TEST_P(EditorLayout, PerformSectionChipsAndPresetBarFollowTheWindowWidth) {
  const bool expanded = GetParam();
  plugin.expandedLayout = expanded;
  Open();

  std::vector<iplug::IControl*> perform;
  // The indexes below take the perform controls in the order this visit yields them.
  G().ForControlInGroup("perform", [&](iplug::IControl& c) { perform.push_back(&c); });
  ASSERT_EQ(perform.size(), 10u);
  EXPECT_NE(dynamic_cast<PerfXYPad*>(perform[0]), nullptr);
  EXPECT_NE(dynamic_cast<PerfWahStrip*>(perform[1]), nullptr);
  for (int i : {2, 3, 4, 9}) {
    EXPECT_NE(dynamic_cast<PerfChip*>(perform[static_cast<std::size_t>(i)]), nullptr) << i;
  }
  // GetParamIdx(n) reads the n-th parameter linked to the control: the pad's first is 33 and its
  // third is 35.
  EXPECT_EQ(perform[0]->GetParamIdx(0), 33);
  EXPECT_EQ(perform[0]->GetParamIdx(2), 35);
  EXPECT_EQ(perform[1]->GetParamIdx(1), 37);
  // Hold buttons 5 to 7 are linked to parameters 38 to 40, that is 33 + i.
  for (int i = 5; i <= 7; ++i) {
    ASSERT_NE(dynamic_cast<PerfHoldButton*>(perform[static_cast<std::size_t>(i)]), nullptr);
    EXPECT_EQ(perform[static_cast<std::size_t>(i)]->GetParamIdx(), 33 + i);
  }
  EXPECT_NE(dynamic_cast<PerfStrikePad*>(perform[8]), nullptr);
  auto* layoutChip = dynamic_cast<PerfChip*>(perform[9]);
  ASSERT_NE(layoutChip, nullptr);

  // Expanded: the perform section stands to the right of the 460 px panel and there is no PERFORM
  // chip.
  if (expanded) {
    EXPECT_EQ(perform[0]->GetRECT(), (IRECT{470, 48, 765, 462}));
    EXPECT_EQ(perform[8]->GetRECT(), (IRECT{470, 554, 859, 638}));
    EXPECT_STREQ(layoutChip->Label(), "COMPACT");
    EXPECT_EQ(layoutChip->GetRECT(), (IRECT{612, 14, 696, 40}));
    EXPECT_EQ(G().GetControlWithTag(kTagPerformChip), nullptr);
  } else {
    // Compact: the perform section lies over the panel area.
    EXPECT_EQ(perform[0]->GetRECT().L, 16.f);
    EXPECT_EQ(perform[0]->GetRECT().T, 92.f);
    EXPECT_EQ(perform[8]->GetRECT().R, 342.f); // 8 px short of the flip switch
    EXPECT_EQ(perform[8]->GetRECT().B, 626.f);
    EXPECT_STREQ(layoutChip->Label(), "EXPAND");
    EXPECT_EQ(layoutChip->GetRECT(), (IRECT{158, 58, 242, 84}));
    auto* performChip = dynamic_cast<PerfChip*>(G().GetControlWithTag(kTagPerformChip));
    ASSERT_NE(performChip, nullptr);
    EXPECT_STREQ(performChip->Label(), "PERFORM");
    EXPECT_EQ(performChip->GetRECT(), (IRECT{374, 5, 458, 31}));
    EXPECT_EQ(performChip->GetGroup(), "");
  }
  // The preset bar is the last control, at the same place in both widths.
  auto* bar = dynamic_cast<PresetBar*>(G().GetControl(G().NControls() - 1));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetRECT(), (IRECT{90, 5, 370, 31}));
  EXPECT_EQ(bar->GetGroup(), "");
}

// Runs each test twice; the name generator makes the suffixes "Expanded" and "Compact" instead of
// 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothLayouts, EditorLayout, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Expanded" : "Compact";
                         });

// Odd window sizes: the layout decides by width alone and centres everything but the plate pictures.
TEST_F(OpenEditor, AWindowJustTooNarrowIsCompactAndCentred) {
  // Opens in the default expanded layout, then resizes and rebuilds in place.
  Open();
  // 699 px is one short of the 700 at which the second rebuild below no longer makes a PERFORM
  // chip.
  G().Resize(699, 700);
  BuildEditorLayout(G(), plugin);
  ASSERT_NE(G().GetControlWithTag(kTagPerformChip), nullptr);
  // c = 119 across, floor(48 / 2) = 24 down.
  EXPECT_EQ(G().GetControlWithTag(kTagPerformChip)->GetRECT(),
            (IRECT{374 + 119, 5 + 24, 458 + 119, 31 + 24}));
  // The flip switch moves by the same offset: (350, 598) becomes (469, 622).
  EXPECT_EQ(G().GetControlWithTag(kTagFlipSwitch)->GetTargetRECT(),
            (IRECT{350 + 119, 598 + 24, 432 + 119, 628 + 24}));
  // The panel and the illustration stretch over the whole window instead of moving.
  EXPECT_EQ(G().GetControl(0)->GetRECT(), (IRECT{0, 0, 699, 700}));
  EXPECT_EQ(G().GetControl(1)->GetRECT(), (IRECT{0, 0, 699, 700}));
  std::vector<iplug::IControl*> perform;
  G().ForControlInGroup("perform", [&](iplug::IControl& c) { perform.push_back(&c); });
  ASSERT_EQ(perform.size(), 10u);
  // Area (2, 58, 458, 626) before centring; the strike pad stops 8 px short of the unshifted flip switch.
  EXPECT_EQ(perform[0]->GetRECT().L, 2.f + 119.f);
  EXPECT_EQ(perform[8]->GetRECT().R, 342.f + 119.f);

  // At 700 px the layout is expanded: no PERFORM chip, and the flip switch stays at its unshifted
  // place.
  G().Resize(700, 652);
  BuildEditorLayout(G(), plugin);
  EXPECT_EQ(G().GetControlWithTag(kTagPerformChip), nullptr);
  EXPECT_EQ(G().GetControlWithTag(kTagFlipSwitch)->GetTargetRECT(), (IRECT{350, 598, 432, 628}));
}

TEST_F(OpenEditor, RebuildKeepsTheBackFaceAndReplacesTheResetCallback) {
  Open();
  int oldCallbackRuns = 0;
  // Installed before the rebuild; the counter shows the rebuild replaces it without calling it.
  plugin.performResetCallback = [&] { ++oldCallbackRuns; };
  plugin.backFaceShown = true;
  BuildEditorLayout(G(), plugin);
  EXPECT_EQ(oldCallbackRuns, 0);
  EXPECT_TRUE(static_cast<bool>(plugin.performResetCallback));
  // A value of 1.0 on the flip switch stands for the back face.
  EXPECT_EQ(G().GetControlWithTag(kTagFlipSwitch)->GetValue(), 1.0);
  EXPECT_FALSE(G().GetControlWithTag(kTagOutputKnob)->IsHidden());
  EXPECT_TRUE(G().GetControl(1)->IsHidden()); // the illustration belongs to the front face
}

} // namespace
