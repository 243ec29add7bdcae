/*
 * Tests the preset bar through the PresetBarTest fixture: stepping factory presets by arrows and
 * keys, the menu's layout and check mark, saving and loading user preset files through scripted
 * file prompts, click counting on the arrows, scrolling a long menu, and cutting a long name to
 * fit. Every recall is checked with ExpectAllValuesSentSince, which requires each parameter to
 * reach the host in id order with no gesture around it. Host edits are compared by index before
 * and after each action, so earlier edits in a test do not matter.
 */
#include "framework/graphics/recording_draw_context.h"
#include "framework/platform/click_count.h"
#include "framework/platform/headless.h"
#include "plugin/factory_presets.h"
#include "plugin/state_chunk.h"
#include "preset_bar_fixture.h"
#include "temp_folder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace presetbartest;

// A walk through the factory presets by arrows and keys: what the bar names after each step and which
// preset the next step recalls.
TEST_F(PresetBarTest, ArrowsAndKeysStepThroughTheFactoryPresetsFromWhatTheBarNames) {
  Open();
  const FactoryPreset* presets = GetFactoryPresets();
  // PING and PERF X differ from preset 5, but matching ignores them, so the bar still names preset
  // 5 in the SetFive step.
  ParamValues almostFive = presets[5].values;
  almostFive[fe::kParamPing] = 1.0; // PING and the perform controls never count
  almostFive[fe::kParamPerfX] = 0.9;
  // Preset 3 with CUTOFF moved matches no factory preset, so after HostLoad the bar shows "Current
  // settings".
  ParamValues hostProject = presets[3].values;
  hostProject[fe::kParamCutoff] = 777.0;

  // The walk shows that an edited preset still steps from its own index (edited 6 goes to 7,
  // edited 7 back to 6), that both arrows wrap (0 back to 22, 22 on to 0), and that from "Current
  // settings" both Next and Previous recall preset 0.
  enum class Act { None, SetFive, Previous, Next, KeyLeft, KeyRight, MoveCutoff, HostLoad };
  const struct {
    Act act;
    int recalled; // -1: this step recalls nothing
    std::string shown;
  } steps[] = {
      {Act::None, -1, FactoryName(0)},    {Act::SetFive, -1, FactoryName(5)},
      {Act::Next, 6, FactoryName(6)},     {Act::MoveCutoff, -1, std::string("Edited: ") + FactoryName(6)},
      {Act::Next, 7, FactoryName(7)},     {Act::MoveCutoff, -1, std::string("Edited: ") + FactoryName(7)},
      {Act::KeyLeft, 6, FactoryName(6)},  {Act::HostLoad, -1, "Current settings"},
      {Act::Next, 0, FactoryName(0)},     {Act::Previous, 22, FactoryName(22)},
      {Act::KeyRight, 0, FactoryName(0)}, {Act::HostLoad, -1, "Current settings"},
      {Act::Previous, 0, FactoryName(0)}, {Act::KeyLeft, 22, FactoryName(22)},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    const std::string label = "step " + std::to_string(i);
    // Running a frame clears the redraw flag, so the NeedsRedraw check after the step belongs to
    // that step alone.
    G().RunFrame();
    ASSERT_FALSE(Bar().NeedsRedraw()) << label;
    const std::size_t editsBefore = host.edits.size();
    const int sendsBefore = plugin.gestureLog.sends;
    switch (step.act) {
    case Act::None:
      break;
    case Act::SetFive:
      SetValues(almostFive);
      break;
    case Act::Previous:
      PressPrevious();
      break;
    case Act::Next:
      PressNext();
      break;
    case Act::KeyLeft:
      EXPECT_TRUE(Key(iplug::vk::kLeft)) << label;
      break;
    case Act::KeyRight:
      EXPECT_TRUE(Key(iplug::vk::kRight)) << label;
      break;
    case Act::MoveCutoff:
      SetPlain(fe::kParamCutoff, 4321.0);
      break;
    case Act::HostLoad: {
      iplug::IByteChunk chunk;
      AppendStateChunk(chunk, hostProject);
      // A negative read result fails the step.
      ASSERT_GE(plugin.ReadStateChunk(chunk, 0), 0);
      break;
    }
    }
    // Only recalls reach the host; SetPlain and a host state load add no host edits.
    if (step.recalled >= 0) {
      ExpectAllValuesSentSince(editsBefore, sendsBefore, label);
      EXPECT_EQ(plugin.lastRecalledPreset, step.recalled) << label;
      EXPECT_EQ(FindMatchingFactoryPreset(plugin), step.recalled) << label;
    } else {
      EXPECT_EQ(host.edits.size(), editsBefore) << label;
    }
    EXPECT_EQ(Bar().PresetDisplayName(), step.shown) << label;
    // The None step changes no name, so it is the one step allowed to leave the bar clean.
    EXPECT_TRUE(Bar().NeedsRedraw() || step.act == Act::None) << label << ": a new name repaints the bar";
    // The log is cleared so ExpectAllValuesSentSince's zero begin and end counts apply to each
    // step alone.
    plugin.gestureLog = {};
  }

  // Other keys and other buttons are not the bar's.
  EXPECT_FALSE(Key('A'));
  const std::size_t editsBefore = host.edits.size();
  // A right-button press on the previous arrow recalls nothing.
  Press(Bar().GetRECT().L + 1.f, Bar().GetRECT().MH(), false);
  EXPECT_EQ(host.edits.size(), editsBefore);
  // Indices outside 0 to 22 are ignored, leaving the last recall from the walk, 22.
  Bar().RecallFactoryPreset(23);
  Bar().RecallFactoryPreset(-1);
  EXPECT_EQ(host.edits.size(), editsBefore);
  EXPECT_EQ(plugin.lastRecalledPreset, 22);
}

// PING is changed, which matching ignores, so preset 5 is the checked entry.
TEST_F(PresetBarTest, MenuListsTheFactoryPresetsInPairsAndChecksTheCurrentOne) {
  ParamValues almostFive = GetFactoryPresets()[5].values;
  almostFive[fe::kParamPing] = 1.0;
  SetValues(almostFive);
  Open();
  PressName();
  ASSERT_TRUE(G().IsPopupMenuOpen());
  const iplug::IPopupMenu& menu = Bar().PresetMenu();

  std::vector<std::string> shape; // "-" separator, "#" title, "~" disabled, "*" checked
  for (int i = 0; i < menu.NItems(); ++i) {
    const auto* item = menu.GetItem(i);
    if (item->GetIsSeparator()) {
      shape.push_back("-");
      continue;
    }
    // A title mark wins over disabled, and disabled over checked.
    const std::string mark = item->GetIsTitle()    ? "#"
                             : !item->GetEnabled() ? "~"
                             : item->GetChecked()  ? "*"
                                                   : "";
    shape.push_back(mark + item->GetText() + "@" + std::to_string(item->GetTag()));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    // A separator goes before every odd index, so preset 0 stands alone and the rest come in pairs
    // (1, 2), (3, 4) and so on.
    if (i % 2 == 1) {
      expected.push_back("-");
    }
    expected.push_back((i == 5 ? "*" : "") + std::string(FactoryName(i)) + "@" + std::to_string(i));
  }
  for (const char* tail :
       {"-", "#USER@-1", "~(none saved yet)@-1", "-", "Save preset...@23", "Load preset...@24"}) {
    expected.push_back(tail);
  }
  EXPECT_EQ(shape, expected);

  // A disabled entry and a dismissal change nothing; a factory entry recalls its preset.
  const std::size_t editsBefore = host.edits.size();
  // Pressing the disabled placeholder leaves the menu open for DismissMenu to close.
  for (const auto& [text, rect] : G().PopupMenuItemRects()) {
    if (text == "(none saved yet)") {
      Press(rect.MW(), rect.MH());
    }
  }
  DismissMenu();
  EXPECT_EQ(host.edits.size(), editsBefore);
  EXPECT_EQ(Bar().PresetDisplayName(), FactoryName(5));
  ChooseFromMenu(FactoryName(12));
  // The disabled press and the dismissal sent nothing, so the recall's edits start at the same
  // index.
  ExpectAllValuesSentSince(editsBefore, 0, "menu recall");
  EXPECT_EQ(Bar().PresetDisplayName(), FactoryName(12));
}

// The proposed file name follows the bar's name; compared with the bar's "Edited: " prefix, the
// colon appears as '-' in the proposed name.
TEST_F(PresetBarTest, SavedPresetIsProposedByNameWrittenAndNamedByTheBar) {
  Open();
  const struct {
    int recall; // factory preset recalled first, -1 none
    bool edit;  // CUTOFF moved afterwards
    const char* proposed;
  } cases[] = {
      {-1, true, "Current settings.trpreset"},
      {1, true, "Edited- CREAM - Velvet Ladder.trpreset"},
      {4, false, "ACID - Silver Wire.trpreset"},
  };
  // One chooser answer serves all cases, so every save writes the same file, replacing the
  // previous one.
  const std::string target = PresetFolder() + "/Pad.trpreset";
  AnswerFilePrompts(target);
  for (const auto& c : cases) {
    if (c.recall >= 0) {
      Bar().RecallFactoryPreset(c.recall);
    }
    if (c.edit) {
      SetPlain(fe::kParamCutoff, 1234.5);
    }
    // The file must still hold default perform values, which is why the expected chunk goes
    // through ResetPerformValues.
    SetPlain(fe::kParamPerfWah, 0.8); // perform controls are not saved
    prompts.clear();
    plugin.gestureLog = {};
    ChooseFromMenu("Save preset...");
    ASSERT_EQ(prompts.size(), 1u) << c.proposed;
    EXPECT_EQ(prompts[0].mode, platform::FilePromptRequest::Mode::Save);
    EXPECT_EQ(prompts[0].folder, PresetFolder());
    EXPECT_EQ(prompts[0].defaultName, c.proposed);
    EXPECT_EQ(prompts[0].extension, "trpreset");
    EXPECT_EQ(plugin.gestureLog.sends, 0) << "saving tells the host nothing";

    ParamValues saved{};
    for (int id = 0; id < fe::kParamCount; ++id) {
      saved[static_cast<std::size_t>(id)] = plugin.GetParam(id)->Value();
    }
    ResetPerformValues(saved);
    iplug::IByteChunk expected;
    AppendStateChunk(expected, saved);
    const std::optional<iplug::IByteChunk> written = ReadUserPresetBytes(target);
    ASSERT_TRUE(written) << c.proposed;
    // The file is compared byte for byte with the expected chunk over its full 340 bytes.
    ASSERT_EQ(written->Size(), 340);
    EXPECT_EQ(std::memcmp(written->GetData(), expected.GetData(), 340), 0) << c.proposed;
    EXPECT_FALSE(std::filesystem::exists(target + ".writing"));
    // The bar adopts the chosen file's stem and clears the factory recall index to -1.
    EXPECT_EQ(Bar().PresetDisplayName(), "Pad");
    EXPECT_EQ(plugin.lastRecalledPreset, -1);
  }
}

// Growl is preset 14 with CUTOFF moved and PING on. The short file holds only its first 12 bytes
// and still loads, leaving later parameters at their defaults; the 341-byte file of zeros is
// rejected.
TEST_F(PresetBarTest, LoadedUserPresetSetsTheSoundTellsTheHostAndKeepsItsNameWhileUnchanged) {
  Open();
  TempFolder files;
  ParamValues sound = GetFactoryPresets()[14].values;
  sound[fe::kParamCutoff] = 3210.0;
  sound[fe::kParamPing] = 1.0;
  iplug::IByteChunk chunk;
  AppendStateChunk(chunk, sound);
  std::filesystem::create_directories(PresetFolder());
  {
    std::ofstream out(PresetFolder() + "/Growl.trpreset", std::ios::binary);
    out.write(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  }
  std::string oneValue(12, '\0');
  std::memcpy(oneValue.data(), chunk.GetData(), 12); // the magic and FLAVOR
  const std::string shortFile = files.Write("Short.trpreset", oneValue);
  const std::string badFile = files.Write("Bad.trpreset", std::string(341, '\0'));

  SetPlain(fe::kParamPerfKill, 1.0);
  ChooseFromMenu("Growl");
  ExpectAllValuesSentSince(0, 0, "load from the menu");
  for (int id = 0; id < fe::kParamCount; ++id) {
    // After a load PING and every perform parameter are at their defaults, whatever the file or
    // the earlier PERF KILL held.
    const double want = id == fe::kParamPing || id >= fe::kParamPerfXy
                            ? fe::kParamSpecs[static_cast<std::size_t>(id)].defaultValue
                            : sound[static_cast<std::size_t>(id)];
    EXPECT_TRUE(PresetValueMatches(plugin.GetParam(id)->Value(), want)) << "param " << id;
  }
  EXPECT_EQ(Bar().PresetDisplayName(), "Growl");
  EXPECT_EQ(plugin.lastRecalledPreset, -1);

  // The name and the check mark follow the sound: off when CUTOFF moves, back within the tolerance.
  const struct {
    double cutoff;
    const char* shown;
    bool checked;
  } edits[] = {
      {3300.0, "Current settings", false},
      {3210.0 * (1.0 + 0.9e-6), "Growl", true},
      {GetFactoryPresets()[14].values[fe::kParamCutoff], FactoryName(14), false},
      {3210.0, "Growl", true},
  };
  for (const auto& e : edits) {
    SetPlain(fe::kParamCutoff, e.cutoff);
    EXPECT_EQ(Bar().PresetDisplayName(), e.shown) << e.cutoff;
    PressName();
    const iplug::IPopupMenu& menu = Bar().PresetMenu();
    bool growlChecked = false;
    for (int i = 0; i < menu.NItems(); ++i) {
      if (menu.GetItem(i)->GetText() == "Growl") {
        // Growl is the only user file, so it carries the first user tag.
        EXPECT_EQ(menu.GetItem(i)->GetTag(), PresetBar::kTagFirstUserPreset);
        growlChecked = menu.GetItem(i)->GetChecked();
      }
    }
    EXPECT_EQ(growlChecked, e.checked) << e.cutoff;
    DismissMenu();
  }

  // The load prompt: a short valid file loads; a cancelled prompt and a rejected file change nothing.
  const struct {
    std::string answer;
    bool loads;
    const char* shown;
  } loads[] = {{"", false, "Growl"}, {badFile, false, "Growl"}, {shortFile, true, "Short"}};
  for (const auto& l : loads) {
    // Each answer installs a new chooser; the window opens only once.
    AnswerFilePrompts(l.answer);
    prompts.clear();
    plugin.gestureLog = {};
    const std::size_t editsBefore = host.edits.size();
    ChooseFromMenu("Load preset...");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].mode, platform::FilePromptRequest::Mode::Open);
    EXPECT_EQ(prompts[0].folder, PresetFolder());
    if (l.loads) {
      ExpectAllValuesSentSince(editsBefore, 0, l.answer);
    } else {
      EXPECT_EQ(host.edits.size(), editsBefore) << l.answer;
      EXPECT_EQ(plugin.gestureLog.sends, 0) << l.answer;
    }
    EXPECT_EQ(Bar().PresetDisplayName(), l.shown) << l.answer;
  }
  // The short file kept the sound's FLAVOR but supplied no CUTOFF, which went to its default.
  EXPECT_EQ(plugin.GetParam(fe::kParamFlavor)->Value(), sound[fe::kParamFlavor]);
  EXPECT_EQ(plugin.GetParam(fe::kParamCutoff)->Value(), fe::kParamSpecs[fe::kParamCutoff].defaultValue);

  // A factory recall ends the user preset.
  Bar().RecallFactoryPreset(2);
  EXPECT_FALSE(Bar().IsUserPresetActive());
  EXPECT_EQ(Bar().PresetDisplayName(), FactoryName(2));
}

// Quick clicks on an arrow, as the window counts them (every second press of a pair is a double click's):
// each click steps once, on both arrows.
TEST_F(PresetBarTest, EveryQuickClickOnAnArrowStepsOnce) {
  // Presses 120 ms apart through a ClickCounter give real click counts; four clicks from preset 10
  // must land on 14 forward and 6 backward.
  Open();
  OpenWindow();
  for (const int direction : {+1, -1}) {
    Bar().RecallFactoryPreset(10);
    const iplug::IRECT r = Bar().GetRECT();
    const float x = direction > 0 ? r.R - 5.f : r.L + 5.f;
    platform::ClickCounter counter;
    for (int click = 0; click < 4; ++click) {
      platform::Event e;
      e.type = platform::EventType::MouseDown;
      e.button = platform::MouseButton::Left;
      e.x = x;
      e.y = r.MH();
      e.clicks = counter.Press(1, e.button, e.x, e.y, static_cast<std::uint32_t>(1000 + 120 * click));
      window->GetWindow().Send(e);
      e.type = platform::EventType::MouseUp;
      window->GetWindow().Send(e);
    }
    EXPECT_EQ(plugin.lastRecalledPreset, 10 + 4 * direction) << "direction " << direction;
  }
}

// With many user presets the menu is taller than the editor: every entry, down to "Load preset...", is
// reached with the mouse alone (the wheel over the menu) and chosen by a click, in both layouts.
TEST_F(PresetBarTest, EveryEntryOfALongPresetMenuIsReachedByMouseInBothLayouts) {
  // Forty files, names zero-padded to two digits, make the menu taller than the editor.
  iplug::IByteChunk chunk;
  AppendStateChunk(chunk, GetFactoryPresets()[3].values);
  std::filesystem::create_directories(PresetFolder());
  for (int i = 0; i < 40; ++i) {
    std::ofstream out(PresetFolder() + "/User " + (i < 10 ? "0" : "") + std::to_string(i) + ".trpreset",
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  }
  // Each layout opens a fresh editor; the editor is detached and graphics reset before the next
  // Open.
  for (const bool expanded : {false, true}) {
    plugin.expandedLayout = expanded;
    Open();
    const iplug::IRECT editor{0.f, 0.f, static_cast<float>(G().Width()), static_cast<float>(G().Height())};
    for (const char* entry : {FactoryName(0), "User 00", "User 39", "Save preset...", "Load preset..."}) {
      const std::string label = std::string(entry) + (expanded ? " expanded" : " compact");
      PressName();
      ASSERT_TRUE(G().IsPopupMenuOpen()) << label;
      bool chosen = false;
      for (int wheel = 0; wheel < 60 && !chosen; ++wheel) {
        for (const auto& [text, rect] : G().PopupMenuItemRects()) {
          // An entry counts only when wholly inside the editor at the full 20 px height, so a
          // clipped row is not clicked.
          if (text == entry && editor.Contains(rect) && rect.H() == 20.f) {
            Press(rect.MW(), rect.MH());
            chosen = true;
          }
        }
        if (!chosen) {
          // The menu opens at the name zone's left edge.
          G().InjectWheel(Bar().GetRECT().L + 40.f, editor.MH(), IMouseMod{}, -1.f);
        }
      }
      ASSERT_TRUE(chosen) << label << ": never came into view";
      EXPECT_FALSE(G().IsPopupMenuOpen()) << label;
      const iplug::IPopupMenu::Item* item = Bar().PresetMenu().GetChosenItem();
      ASSERT_NE(item, nullptr) << label;
      EXPECT_EQ(item->GetText(), entry) << label;
    }
    // User 39 was the last user preset chosen, and choosing Save or Load left the name unchanged.
    EXPECT_EQ(Bar().PresetDisplayName(), "User 39");
    plugin.DetachEditor();
    graphics.reset();
  }
}

TEST_F(PresetBarTest, NameTooWideForItsZoneIsCutWithDots) {
  Open();
  iplug::RecordingDrawContext recorder(&G().Fonts());
  const iplug::IRECT r = Bar().GetRECT();
  // The name zone is the bar minus 36 px at each end.
  const iplug::IRECT zone{r.L + 36.f, r.T, r.R - 36.f, r.B};
  const struct {
    std::string name;
    bool whole;
  } cases[] = {
      {"Pad", true},
      {"A user preset name far too long to stand in the bar whole", false},
      {std::string(60, 'W'), false},
      {[] {
         std::string s;
         for (int i = 0; i < 40; ++i) {
           s += "\xC3\xA9"; // é
         }
         return s;
       }(),
       false},
  };
  for (const auto& c : cases) {
    Bar().AdoptUserPreset(c.name);
    recorder.Clear();
    G().SetDrawContext(&recorder);
    Bar().Paint(G());
    G().SetDrawContext(nullptr);
    const std::vector<iplug::DrawCall> texts = recorder.CallsNamed("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    const std::string& drawn = texts[0].text;
    EXPECT_EQ(texts[0].args, (std::vector<float>{zone.L, zone.T, zone.R, zone.B}));
    EXPECT_EQ(texts[0].style.font, "Jost-Regular");
    EXPECT_FLOAT_EQ(texts[0].style.size, 13.f);
    if (c.whole) {
      EXPECT_EQ(drawn, c.name);
      continue;
    }
    ASSERT_GT(drawn.size(), 3u) << c.name;
    ASSERT_EQ(drawn.substr(drawn.size() - 3), "...") << c.name;
    const std::string kept = drawn.substr(0, drawn.size() - 3);
    // The kept text must be a prefix of the full name.
    EXPECT_EQ(c.name.compare(0, kept.size(), kept), 0) << c.name;
    iplug::IRECT box;
    EXPECT_LE(G().MeasureText(texts[0].style, drawn.c_str(), box), zone.W()) << c.name;
    // The longest cut that fits: one more character would not.
    std::size_t next = kept.size() + 1;
    // Skips UTF-8 continuation bytes (10xxxxxx), so the longer candidate ends on a whole
    // character.
    while (next < c.name.size() && (static_cast<unsigned char>(c.name[next]) & 0xC0) == 0x80) {
      ++next; // whole characters only
    }
    const std::string longer = c.name.substr(0, next) + "...";
    EXPECT_GT(G().MeasureText(texts[0].style, longer.c_str(), box), zone.W()) << c.name;
    EXPECT_NE(static_cast<unsigned char>(c.name[kept.size()]) & 0xC0, 0x80)
        << "a character was split: " << drawn;
  }
}

} // namespace
