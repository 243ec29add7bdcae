/*
 * Checks which control groups the editor shows for each combination of flavor, dual switches,
 * source and face. Flip sets the flip switch and calls OnFlipSwitch; Update calls
 * UpdateEditorForFlavor; either one brings the groups in line with the parameters. GroupsShown
 * then reads each listed group's hidden state. Further tests cover where the output knob moves on
 * the back face, the compact perform overlay and its chip, what the layout chips change, and the
 * perform section of the expanded layout.
 */
#include "editor_fixture.h"

#include "editor/editor_ids.h"
#include "editor/flavor_view.h"
#include "editor/perform/perform_controls.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// The groups whose visibility is checked; the "perform" group and ungrouped controls are left out.
const char* const kViewGroups[] = {"front",     "simple", "twin",     "scream",      "twinMode", "screamMode",
                                   "gateFront", "back",   "dualBack", "chaosBack",   "twinBack", "gateBack",
                                   "keytrack",  "sense",  "quality",  "chaosQuality"};

// A group counts as shown when all its controls are, hidden when none is.
std::map<std::string, bool> GroupsShown(iplug::IGraphics& g) {
  std::map<std::string, bool> shown;
  for (const char* group : kViewGroups) {
    int visible = 0;
    int total = 0;
    g.ForControlInGroup(group, [&](iplug::IControl& c) {
      ++total;
      visible += c.IsHidden() ? 0 : 1;
    });
    // A group with mixed visibility fails here; a group with no controls counts as hidden.
    EXPECT_TRUE(visible == 0 || visible == total) << group;
    shown[group] = visible > 0;
  }
  return shown;
}

void ExpectShownExactly(iplug::IGraphics& g, std::vector<std::string> expected) {
  // Each checked group must be shown if, and only if, it is listed.
  for (const auto& [group, shown] : GroupsShown(g)) {
    const bool wanted = std::find(expected.begin(), expected.end(), group) != expected.end();
    EXPECT_EQ(shown, wanted) << group;
  }
}

class FlavorView : public OpenEditor {
protected:
  void Flip(bool back) {
    iplug::IControl* flip = G().GetControlWithTag(kTagFlipSwitch);
    flip->SetValue(back ? 1.0 : 0.0);
    OnFlipSwitch(G(), plugin);
  }
  void Update() { UpdateEditorForFlavor(G(), plugin); }
};

TEST_F(FlavorView, GroupsFollowFlavorModeSourceAndFace) {
  // TWIN DUAL counts from 0.5: the 0.5 case shows "twin" and the 0.49 case shows "simple".
  const struct {
    const char* name;
    int flavor;
    double twinDual;
    double screamDual;
    int source;
    bool back;
    std::vector<std::string> shown;
  } cases[] = {
      {"cream front", 0, 0, 0, 0, false, {"front", "simple"}},
      {"twin dual", 7, 0.5, 0, 0, false, {"front", "twin", "twinMode"}},
      {"twin just below dual", 7, 0.49, 0, 0, false, {"front", "simple", "twinMode"}},
      {"scream dual", 3, 0, 1, 0, false, {"front", "scream", "screamMode"}},
      {"scream dual switch on another flavor", 0, 0, 1, 0, false, {"front", "simple"}},
      {"gate front", 6, 0, 0, 0, false, {"front", "simple", "gateFront"}},
      {"gate back, follow", 6, 0, 0, 0, true, {"back", "gateBack", "sense", "quality"}},
      {"gate back, play", 6, 0, 0, 2, true, {"back", "gateBack", "keytrack", "quality"}},
      {"chaos back", 5, 0, 0, 1, true, {"back", "chaosBack", "chaosQuality"}},
      {"twin dual back", 7, 1, 0, 1, true, {"back", "dualBack", "twinBack", "quality"}},
      {"scream dual back", 3, 0, 1, 1, true, {"back", "dualBack", "quality"}},
  };
  Open();
  // All cases run on one editor, so each sets all four parameters and the face, and nothing
  // carries over from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetPlain(fe::kParamFlavor, c.flavor);
    SetPlain(fe::kParamTwinDual, c.twinDual);
    SetPlain(fe::kParamScreamDual, c.screamDual);
    SetPlain(fe::kParamSource, c.source);
    // No other update runs here, so OnFlipSwitch also applies the parameters just set.
    Flip(c.back);
    ExpectShownExactly(G(), c.shown);
    EXPECT_EQ(plugin.backFaceShown, c.back);
  }
}

// The output knob's target changes with flavor and dual mode; its drawn rectangle reaches 26 px
// higher, as for every knob.
TEST_F(FlavorView, OutputKnobMovesBesideTheOtherBackFaceKnobs) {
  const struct {
    int flavor;
    double twinDual;
    double screamDual;
    iplug::IRECT target;
  } cases[] = {
      {0, 0, 0, {160, 152, 292, 294}}, {5, 0, 0, {160, 152, 292, 294}}, {6, 0, 0, {302, 152, 434, 294}},
      {3, 0, 1, {302, 152, 434, 294}}, {7, 1, 0, {302, 294, 434, 436}},
  };
  Open();
  // Turns to the back face once; each case then calls Update.
  Flip(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flavor);
    SetPlain(fe::kParamFlavor, c.flavor);
    SetPlain(fe::kParamTwinDual, c.twinDual);
    SetPlain(fe::kParamScreamDual, c.screamDual);
    Update();
    const iplug::IControl& knob = *G().GetControlWithTag(kTagOutputKnob);
    EXPECT_EQ(knob.GetTargetRECT(), c.target);
    EXPECT_EQ(knob.GetRECT(), (iplug::IRECT{c.target.L, c.target.T - 26, c.target.R, c.target.B}));
  }
}

TEST_F(FlavorView, PerformOverlayOfTheCompactLayout) {
  plugin.expandedLayout = false;
  Open();
  auto& chip = dynamic_cast<PerfChip&>(*G().GetControlWithTag(kTagPerformChip));
  iplug::IControl& source = *G().GetControlWithTag(kTagSourceButtons);
  const auto performShown = [&] {
    bool any = false;
    G().ForControlInGroup("perform", [&](iplug::IControl& c) { any = any || !c.IsHidden(); });
    return any;
  };
  EXPECT_FALSE(performShown());
  EXPECT_FALSE(chip.IsOn());

  // Opening the overlay hides every checked group and the source buttons.
  OnPerformChip(G(), plugin);
  EXPECT_TRUE(plugin.performOverlayOpen);
  EXPECT_TRUE(chip.IsOn());
  EXPECT_TRUE(performShown());
  EXPECT_TRUE(source.IsHidden());
  ExpectShownExactly(G(), {});

  // Turning to the back face closes the overlay and hides the chip; for CREAM only "back" and
  // "quality" show.
  Flip(true);
  EXPECT_FALSE(plugin.performOverlayOpen);
  EXPECT_TRUE(chip.IsHidden());
  EXPECT_FALSE(performShown());
  ExpectShownExactly(G(), {"back", "quality"});

  // Coming back to the front shows the chip again, still off, and the overlay stays closed.
  Flip(false);
  EXPECT_FALSE(chip.IsHidden());
  EXPECT_FALSE(chip.IsOn());
  EXPECT_FALSE(source.IsHidden());
  ExpectShownExactly(G(), {"front", "simple"});
}

// The chips only set flags: the width stays 869 and no control is added or removed.
TEST_F(FlavorView, LayoutChipsOnlyRequestTheSwitch) {
  Open();
  const int controls = G().NControls();
  OnCompactChip(G(), plugin);
  EXPECT_FALSE(plugin.expandedLayout);
  EXPECT_TRUE(plugin.resizePending);
  EXPECT_EQ(G().Width(), 869);
  EXPECT_EQ(G().NControls(), controls);
  OnExpandChip(G(), plugin);
  EXPECT_TRUE(plugin.expandedLayout);
}

// Even on the back face no perform control is hidden in the expanded layout.
TEST_F(FlavorView, ExpandedLayoutAlwaysShowsThePerformSection) {
  Open();
  Flip(true);
  int hidden = 0;
  G().ForControlInGroup("perform", [&](iplug::IControl& c) { hidden += c.IsHidden() ? 1 : 0; });
  EXPECT_EQ(hidden, 0);
}

} // namespace
