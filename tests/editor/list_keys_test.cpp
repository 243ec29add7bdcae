// The arrow keys in the editor's lists that check the present choice (the flavor list, the preset menu):
// the first Up or Down moves from the checked entry, and from the top or the bottom when none is checked.
#include "editor/personality_selector.h"
#include "plugin/factory_presets.h"
#include "preset_bar_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace presetbartest;
using iplug::vk::kDown;
using iplug::vk::kUp;

TEST_F(PresetBarTest, FirstArrowKeyInAListMovesFromTheCheckedEntry) {
  const auto openFlavors = [this] {
    auto& selector = dynamic_cast<PersonalitySelector&>(*G().GetControl(2));
    Press(selector.GetTargetRECT().MW(), selector.GetTargetRECT().MH());
  };
  const auto openPresets = [this] { PressName(); };
  const auto flavor = [this] {
    return std::to_string(static_cast<int>(plugin.GetParam(fe::kParamFlavor)->Value()));
  };
  const auto preset = [this] { return Bar().PresetDisplayName(); };
  constexpr int kNoPreset = -1; // the sound of factory preset 5 with its cutoff moved, none recalled
  const struct {
    const char* name;
    int soundOf; // the factory preset whose sound is set before, or kNoPreset
    std::function<void()> open;
    std::vector<int> keys;
    std::function<std::string()> result;
    std::string expected;
  } cases[] = {
      {"flavor list, Down",
       5,
       openFlavors,
       {kDown},
       flavor,
       std::to_string(static_cast<int>(GetFactoryPresets()[5].values[fe::kParamFlavor]) + 1)},
      {"flavor list, Up",
       5,
       openFlavors,
       {kUp},
       flavor,
       std::to_string(static_cast<int>(GetFactoryPresets()[5].values[fe::kParamFlavor]) - 1)},
      {"flavor list, Down Down Down",
       5,
       openFlavors,
       {kDown, kDown, kDown},
       flavor,
       std::to_string(static_cast<int>(GetFactoryPresets()[5].values[fe::kParamFlavor]) + 3)},
      {"preset menu, Down", 5, openPresets, {kDown}, preset, FactoryName(6)},
      {"preset menu, Up", 5, openPresets, {kUp}, preset, FactoryName(4)},
      {"preset menu with none checked, Down", kNoPreset, openPresets, {kDown}, preset, FactoryName(0)},
      // From the bottom: Load, Save, then over the separator, the disabled entry and the title.
      {"preset menu with none checked, Up Up Up",
       kNoPreset,
       openPresets,
       {kUp, kUp, kUp},
       preset,
       FactoryName(kFactoryPresetCount - 1)},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParamValues sound = GetFactoryPresets()[c.soundOf == kNoPreset ? 5 : c.soundOf].values;
    if (c.soundOf == kNoPreset) {
      sound[fe::kParamCutoff] *= 0.5;
      plugin.lastRecalledPreset = -1;
    }
    SetValues(sound);
    c.open();
    ASSERT_TRUE(G().IsPopupMenuOpen());
    for (const int key : c.keys) {
      G().InjectKey(iplug::IKeyPress("", key));
    }
    G().InjectKey(iplug::IKeyPress("", iplug::vk::kReturn));
    EXPECT_FALSE(G().IsPopupMenuOpen());
    EXPECT_EQ(c.result(), c.expected);
  }
}

} // namespace
