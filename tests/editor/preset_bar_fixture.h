#pragma once

// The preset bar's fixture: the editor open headless with a host that records its edits, a fresh user
// preset folder, and a window around the editor when a test needs the file prompts.

#include "editor/factory_preset_navigation.h"
#include "editor/preset_bar.h"
#include "editor/user_preset_files.h"
#include "editor_fixture.h"
#include "framework/core/ihost.h"
#include "framework/graphics/editor_window.h"
#include "framework/platform/headless.h"
#include "plugin/factory_presets.h"
#include "temp_folder.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace presetbartest {

using iplug::EMouseAction;
using iplug::IMouseMod;

// The host's side of the edits: every begin, edit and end the plug-in sends it.
struct RecordingHost final : iplug::IHost {
  int begins = 0;
  int ends = 0;
  std::vector<std::pair<int, double>> edits;
  void BeginEdit(int) override { ++begins; }
  void PerformEdit(int paramIdx, double normalized) override { edits.emplace_back(paramIdx, normalized); }
  void EndEdit(int) override { ++ends; }
  void LatencyChanged(int) override {}
};

inline const char* FactoryName(int index) {
  return GetFactoryPresets()[index].name;
}

class PresetBarTest : public OpenEditor {
protected:
  void SetUp() override {
    OpenEditor::SetUp();
    dataHome.Set(presetsHome.Root().c_str());
    plugin.SetHost(&host);
  }
  void TearDown() override {
    window.reset();
    OpenEditor::TearDown();
  }

  PresetBar& Bar() {
    for (int i = 0; i < G().NControls(); ++i) {
      if (auto* bar = dynamic_cast<PresetBar*>(G().GetControl(i))) {
        return *bar;
      }
    }
    throw std::logic_error("no preset bar");
  }

  // Presses come a second apart, so none of them counts as a double click.
  void Press(float x, float y, bool left = true) {
    now += std::chrono::seconds(1);
    G().SetClock([this] { return now; });
    IMouseMod mod;
    mod.L = left;
    mod.R = !left;
    G().InjectMouse(EMouseAction::Down, x, y, mod);
    G().InjectMouse(EMouseAction::Up, x, y, mod);
  }
  void PressPrevious() { Press(Bar().GetRECT().L + 1.f, Bar().GetRECT().MH()); }
  void PressNext() { Press(Bar().GetRECT().R - 1.f, Bar().GetRECT().MH()); }
  void PressName() { Press(Bar().GetRECT().MW(), Bar().GetRECT().MH()); }
  // Keys reach the control under the pointer.
  bool Key(int virtualKey) {
    G().InjectMouse(EMouseAction::Move, Bar().GetRECT().MW(), Bar().GetRECT().MH(), IMouseMod{});
    return G().InjectKey(iplug::IKeyPress("", virtualKey));
  }

  // Opens the menu and clicks the item with that text (nothing when it is not listed); the prompts the
  // item opens answer from the loop, which then runs until they are all closed.
  void ChooseFromMenu(const std::string& text) {
    PressName();
    ASSERT_TRUE(G().IsPopupMenuOpen());
    for (const auto& [itemText, rect] : G().PopupMenuItemRects()) {
      if (itemText == text) {
        Press(rect.MW(), rect.MH());
        FinishPrompts();
        return;
      }
    }
    ADD_FAILURE() << "no menu item " << text;
    DismissMenu();
  }
  // A click outside the open menu closes it, and its release ends the press that opened the menu.
  void DismissMenu() {
    Press(2.f, static_cast<float>(G().Height()) - 2.f);
    EXPECT_FALSE(G().IsPopupMenuOpen());
  }

  void SetValues(const ParamValues& values) {
    for (int id = 0; id < fe::kParamCount; ++id) {
      SetPlain(id, values[static_cast<std::size_t>(id)]);
    }
  }

  // The host gets every value as it now stands, in id order, with no gesture around them.
  void ExpectAllValuesSentSince(std::size_t firstEdit, int sendsBefore, const std::string& label) {
    ASSERT_EQ(host.edits.size(), firstEdit + fe::kParamCount) << label;
    for (int id = 0; id < fe::kParamCount; ++id) {
      const auto& [param, normalized] = host.edits[firstEdit + static_cast<std::size_t>(id)];
      EXPECT_EQ(param, id) << label;
      EXPECT_DOUBLE_EQ(normalized, plugin.GetParam(id)->GetNormalized()) << label << " param " << id;
    }
    EXPECT_EQ(plugin.gestureLog.sends, sendsBefore + fe::kParamCount) << label;
    EXPECT_EQ(plugin.gestureLog.begins, 0) << label;
    EXPECT_EQ(plugin.gestureLog.ends, 0) << label;
    EXPECT_EQ(host.begins, 0) << label;
    EXPECT_EQ(host.ends, 0) << label;
  }

  // A window around the editor, so the file prompts run a chooser; the chooser prints `answer` (empty:
  // it is cancelled) and the request is kept.
  void AnswerFilePrompts(const std::string& answer) {
    UseChooser(answer.empty() ? std::vector<std::string>{"false"}
                              : std::vector<std::string>{"printf", "%s\n", answer});
  }
  // The file prompts run `command` as their chooser (in a window around the editor); requests are kept.
  void UseChooser(const std::vector<std::string>& command) {
    OpenWindow();
    G().SetFileChooser([this, command](const platform::FilePromptRequest& request) {
      prompts.push_back(request);
      return command;
    });
  }
  // Message windows are answered yes (or OK) or no; requests are kept.
  void AnswerMessages(bool yes) {
    OpenWindow();
    G().SetMessageBoxCommand([this, yes](const platform::MessageRequest& request) {
      messages.push_back(request);
      return std::vector<std::string>{yes ? "true" : "false"};
    });
  }
  static bool PromptOpen() {
    for (const platform::TopLevel* t : platform::WindowRegistry::Instance().List()) {
      if (t->Kind() == platform::WindowKind::Dialog) {
        return true;
      }
    }
    return false;
  }
  void FinishPrompts() {
    if (PromptOpen()) {
      EXPECT_TRUE(windows.Loop().RunModal([] { return !PromptOpen(); }));
    }
  }
  void OpenWindow() {
    if (!window) {
      window = iplug::igraphics::EditorWindow::Open(G(), windows, {});
      ASSERT_NE(window, nullptr);
    }
  }

  std::string PresetFolder() const { return presetsHome.Root() + "/Marble Works/Tilted Rake/Presets"; }

  RecordingHost host;
  iplug::IGraphics::TimePoint now{};
  TempFolder presetsHome;
  ScopedEnv dataHome{"XDG_DATA_HOME"};
  platform::HeadlessSystem windows;
  std::unique_ptr<iplug::igraphics::EditorWindow> window;
  std::vector<platform::FilePromptRequest> prompts;
  std::vector<platform::MessageRequest> messages;
};

} // namespace presetbartest
